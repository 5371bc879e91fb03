// AttributeRow.h: AttributeRow, what every attribute editor row shares: the layout (label at a
// third of the width, the widget after it), the widget id, the row popup with Reset and the
// keyframe entries, the key toggle, the keyed highlight and the re-keying after an edit.
#pragma once

#include <cmath>
#include <string>

#include <imgui.h>

#include "Items/Attribute.h"

namespace Plastivox {

class AttributeRow {
public:
    // Starts a row: computes x0, the widget width and the widget id "##{name}##{owner:X}". The
    // row's other ids append the widget id to their text directly ("Animable##Size##1F"): with
    // another "##" in between, ImGui would read "###" and hash only what follows it, giving the
    // handle, the key toggle and the popup of a row one id.
    explicit AttributeRow(Attribute& attribute);

    Attribute& Record() { return mAttribute; }
    const std::string& Label() const;
    const char* WidgetId() const { return mWidgetId.c_str(); }
    float X0() const { return mX0; }
    float WidgetWidth() const { return mWidgetWidth; }

    // The label, right-aligned against x0, on the line of the framed widget that follows.
    void DrawLabel() const;
    // Opens the popup when the last item was right-clicked, and draws it while open. The
    // keyframe entries come with `keyframes`. Returns true when Reset ran (the value is the
    // default then, with its undo entry, changed flag and owner queued).
    bool Popup(bool keyframes);
    // The key toggle on the same line; a click adds or removes the attribute's track.
    void KeyToggle();
    bool HasTrack() const;
    // Whether the row's main widget is drawn in the Header colour (track with a key here).
    bool Keyed() const;
    // After a change of an animated attribute: re-key it at the current frame when AutoKey is on.
    void AutoKeyAfterChange();

    // Reset: the default value, for an owned per-vertex property at the present element count.
    static void Reset(Attribute& attribute);

private:
    Attribute& mAttribute;
    std::string mWidgetId;
    float mX0 = 0.0f;
    float mWidgetWidth = 0.0f;
};

// Rounds halves away from zero, as the layout needs.
inline float RoundLayout(float value) { return std::round(value); }

}  // namespace Plastivox
