// AttributeWidgets.h: AttributeWidgets, the rows of the attribute editor, one per attribute value
// kind, and InputTextStringResize, the text-field callback that keeps a std::string as the
// field's buffer.
#pragma once

#include <string>

#include <imgui.h>

#include "Items/Attribute.h"

namespace Plastivox {

// ImGui's resize event: grows or shrinks the std::string in UserData to the new length and hands
// ImGui its storage. Other events go to nobody (our fields chain no callback).
int InputTextStringResize(ImGuiInputTextCallbackData* data);

// Every row is one frame height tall. Values are written through the record: the payload, then
// Changed and Registry::SetDirty on the owner. Undo is recorded only by Reset, a dropped item id
// and the scalar rows (checkbox, committed text, start of a drag).
class AttributeWidgets {
public:
    // Colour (3, 4) and owned Vector3 property (6) rows; scalars (0 to 2) go to AddScalar; the
    // view kinds draw nothing.
    static void AddAttribute(Attribute& attribute);
    static void AddScalar(Attribute& attribute);
    static void AddFile(Attribute& attribute);
    static void AddItemId(Attribute& attribute);
    static void AddChoice(Attribute& attribute);

private:
    static void mAddBoolean(Attribute& attribute);
    template <typename K>
    static void mAddNumber(Attribute& attribute);
    static void mAddColor(Attribute& attribute);
    static void mAddVertexCount(Attribute& attribute);
};

}  // namespace Plastivox
