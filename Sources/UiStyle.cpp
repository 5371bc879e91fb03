/*
 * Gives ImGui a flat, dark grey look. Apply resets the whole style, sets the shape values, then
 * overwrites colours from a constant table that Colors also exposes for reading. Because of the
 * reset, anything a caller changes in the style, such as a size scale, has to be applied after
 * Apply and again after each further call.
 */
#include "UiStyle.h"

#include <imgui.h>

namespace Plastivox {

namespace {

// A grey palette with one blue-grey accent (0.39, 0.5, 0.62) for pressed buttons, headers and
// text selection. Set by name: ImGui's numbering differs between its branches.
#define PLASTIVOX_COLOR(name, r, g, b, a) {ImGuiCol_##name, #name, {r, g, b, a}}
constexpr UiStyle::ColorEntry ColorTable[] = {
    PLASTIVOX_COLOR(Text, 0.9f, 0.9f, 0.9f, 0.88f),
    PLASTIVOX_COLOR(TextDisabled, 0.9f, 0.9f, 0.9f, 0.31f),
    PLASTIVOX_COLOR(WindowBg, 0.27f, 0.27f, 0.27f, 0.75f),
    PLASTIVOX_COLOR(ChildBg, 0.0f, 0.0f, 0.0f, 0.0f),
    PLASTIVOX_COLOR(PopupBg, 0.15f, 0.15f, 0.15f, 0.94f),
    PLASTIVOX_COLOR(Border, 0.0f, 0.0f, 0.0f, 0.44f),
    PLASTIVOX_COLOR(BorderShadow, 0.0f, 0.0f, 0.0f, 0.0f),
    PLASTIVOX_COLOR(FrameBg, 0.09f, 0.09f, 0.09f, 0.63f),
    PLASTIVOX_COLOR(FrameBgHovered, 0.15f, 0.15f, 0.15f, 0.63f),
    PLASTIVOX_COLOR(FrameBgActive, 0.22f, 0.22f, 0.22f, 0.63f),
    PLASTIVOX_COLOR(TitleBg, 0.27f, 0.27f, 0.27f, 0.94f),
    PLASTIVOX_COLOR(TitleBgActive, 0.15f, 0.15f, 0.15f, 0.94f),
    PLASTIVOX_COLOR(TitleBgCollapsed, 0.15f, 0.15f, 0.15f, 0.63f),
    PLASTIVOX_COLOR(MenuBarBg, 0.06f, 0.06f, 0.06f, 0.94f),
    PLASTIVOX_COLOR(ScrollbarBg, 0.15f, 0.15f, 0.15f, 0.63f),
    PLASTIVOX_COLOR(ScrollbarGrab, 0.39f, 0.39f, 0.39f, 0.63f),
    PLASTIVOX_COLOR(ScrollbarGrabHovered, 0.39f, 0.39f, 0.39f, 0.94f),
    PLASTIVOX_COLOR(ScrollbarGrabActive, 0.39f, 0.39f, 0.39f, 0.94f),
    PLASTIVOX_COLOR(CheckMark, 0.9f, 0.9f, 0.9f, 0.88f),
    PLASTIVOX_COLOR(SliderGrab, 0.39f, 0.39f, 0.39f, 0.63f),
    PLASTIVOX_COLOR(SliderGrabActive, 0.39f, 0.39f, 0.39f, 0.94f),
    PLASTIVOX_COLOR(Button, 0.15f, 0.15f, 0.15f, 0.63f),
    PLASTIVOX_COLOR(ButtonHovered, 0.22f, 0.22f, 0.22f, 0.63f),
    PLASTIVOX_COLOR(ButtonActive, 0.39f, 0.5f, 0.62f, 0.31f),
    PLASTIVOX_COLOR(Header, 0.39f, 0.5f, 0.62f, 0.31f),
    PLASTIVOX_COLOR(HeaderHovered, 0.39f, 0.5f, 0.62f, 0.63f),
    PLASTIVOX_COLOR(HeaderActive, 0.39f, 0.5f, 0.62f, 0.94f),
    PLASTIVOX_COLOR(Separator, 0.9f, 0.9f, 0.9f, 0.19f),
    PLASTIVOX_COLOR(SeparatorHovered, 0.9f, 0.9f, 0.9f, 0.31f),
    PLASTIVOX_COLOR(SeparatorActive, 0.9f, 0.9f, 0.9f, 0.31f),
    PLASTIVOX_COLOR(ResizeGrip, 0.9f, 0.9f, 0.9f, 0.19f),
    PLASTIVOX_COLOR(ResizeGripHovered, 0.9f, 0.9f, 0.9f, 0.31f),
    PLASTIVOX_COLOR(ResizeGripActive, 0.9f, 0.9f, 0.9f, 0.31f),
    PLASTIVOX_COLOR(Tab, 0.44f, 0.44f, 0.44f, 0.94f),
    PLASTIVOX_COLOR(TabHovered, 0.27f, 0.27f, 0.27f, 0.94f),
    PLASTIVOX_COLOR(TabActive, 0.27f, 0.27f, 0.27f, 0.94f),
    PLASTIVOX_COLOR(TabUnfocused, 0.44f, 0.44f, 0.44f, 0.94f),
    PLASTIVOX_COLOR(TabUnfocusedActive, 0.27f, 0.27f, 0.27f, 0.94f),
    PLASTIVOX_COLOR(PlotLines, 0.61f, 0.61f, 0.61f, 1.0f),
    PLASTIVOX_COLOR(PlotLinesHovered, 1.0f, 0.43f, 0.35f, 1.0f),
    PLASTIVOX_COLOR(PlotHistogram, 0.9f, 0.7f, 0.0f, 1.0f),
    PLASTIVOX_COLOR(PlotHistogramHovered, 1.0f, 0.6f, 0.0f, 1.0f),
    PLASTIVOX_COLOR(TextSelectedBg, 0.39f, 0.5f, 0.62f, 0.31f),
    PLASTIVOX_COLOR(DragDropTarget, 1.0f, 1.0f, 0.0f, 0.9f),
    PLASTIVOX_COLOR(NavHighlight, 0.26f, 0.59f, 0.98f, 1.0f),
    PLASTIVOX_COLOR(NavWindowingHighlight, 1.0f, 1.0f, 1.0f, 0.7f),
    PLASTIVOX_COLOR(NavWindowingDimBg, 0.8f, 0.8f, 0.8f, 0.2f),
    PLASTIVOX_COLOR(ModalWindowDimBg, 0.8f, 0.8f, 0.8f, 0.35f),
};
#undef PLASTIVOX_COLOR

}  // namespace

// The span refers to the constant table, which has static lifetime, so it stays valid for the
// whole run and nothing has to be freed.
std::span<const UiStyle::ColorEntry> UiStyle::Colors() { return ColorTable; }

void UiStyle::Apply(ImGuiStyle& style) {
    // Discards whatever the style held, so applying it twice gives the same result as applying it
    // once.
    style = ImGuiStyle{};
    ImGui::StyleColorsDark(&style);
    style.WindowRounding = style.ChildRounding = style.PopupRounding = style.FrameRounding = 3.0f;
    style.ScrollbarRounding = style.GrabRounding = style.TabRounding = 3.0f;
    style.WindowBorderSize = style.ChildBorderSize = style.PopupBorderSize = style.FrameBorderSize = 0.0f;
    style.TabBorderSize = 0.0f;
    // Only the horizontal spacing is changed; the vertical one keeps the default restored above.
    style.ItemSpacing.x = 4.0f;
    // Must follow StyleColorsDark, which writes the full colour array and would otherwise undo
    // these entries. Colours the table does not name keep their dark defaults.
    for (const ColorEntry& entry : ColorTable)
        style.Colors[entry.Index] = ImVec4{entry.Rgba[0], entry.Rgba[1], entry.Rgba[2], entry.Rgba[3]};
}

}  // namespace Plastivox
