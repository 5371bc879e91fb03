// UiStyle.h: UiStyle, the interface's rounding, borders, spacing and colours.
#pragma once

#include <span>

struct ImGuiStyle;

namespace Plastivox {

class UiStyle {
public:
    struct ColorEntry {
        int Index;  // an ImGuiCol_ value
        const char* Name;
        float Rgba[4];
    };

    // The colours set, by ImGuiCol_ name; every other colour keeps the dark defaults.
    static std::span<const ColorEntry> Colors();

    // Starts from ImGui's dark defaults and applies rounding 3, no borders, horizontal item
    // spacing 4 and the colour table.
    static void Apply(ImGuiStyle& style);
};

}  // namespace Plastivox
