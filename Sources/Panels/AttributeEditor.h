// AttributeEditor.h: AttributeEditor, the content of the "Attribute Editor" window: one section
// per selected scene item, one row per visible attribute.
#pragma once

namespace Plastivox {

class AttributeEditor {
public:
    // Draws inside the window the caller has begun.
    static void Draw();
};

}  // namespace Plastivox
