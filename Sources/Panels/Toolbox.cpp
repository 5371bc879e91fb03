/*
 * Shows one icon button per entry of ToolMap and switches the active tool by click or key. Draw
 * sizes the window from the number of tools, then handles each tool's key just before drawing its
 * button. Both routes go through Activate, so the extra condition on the deraro tool holds for
 * either.
 */
#include "Panels/Toolbox.h"

#include <string_view>

#include <fmt/format.h>
#include <imgui.h>

#include "IconTable.h"
#include "InputState.h"
#include "Tools/AbstractTool.h"
#include "Tools/ToolManager.h"
#include "UiFontSet.h"

namespace Plastivox {

namespace {

// The key that activates the tool of that name; 0 for none.
int KeyOfTool(std::string_view name) {
    // Names are compared exactly, case included, so a renamed tool loses its key until this table
    // follows.
    if (name == "Select") return Qt::Key_Q;
    if (name == "Move") return Qt::Key_W;
    if (name == "Rotate") return Qt::Key_E;
    if (name == "Scale") return Qt::Key_R;
    if (name == "Deraro") return Qt::Key_S;
    return 0;
}

}  // namespace

float Toolbox::ButtonSide() {
    // Without the icon font the side falls back to the current font's frame height, so buttons
    // still get a usable size.
    if (!UiFonts.IconLight34) return ImGui::GetFrameHeight();
    ImGui::PushFont(UiFonts.IconLight34);
    const float side = ImGui::GetFrameHeight();
    ImGui::PopFont();
    return side;
}

void Toolbox::SetNextWindowSizeFor(int count, float side) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // There is one gap fewer than buttons, so one spacing is taken off: 5 buttons of side 40,
    // padding 8 and spacing 8 give 16 + 48 * 5 - 8 = 248.
    const float width = 2.0f * style.WindowPadding.x + (side + style.ItemSpacing.x) * float(count) - style.ItemSpacing.x;
    const float height = side + ImGui::GetFrameHeight() + 2.0f * style.WindowPadding.y;
    ImGui::SetNextWindowSize(ImVec2{width, height}, ImGuiCond_Always);
}

void Toolbox::Activate(AbstractTool& tool) {
    // A refused deraro tool leaves the active tool as it was.
    if (tool.Name == "Deraro" && !tool.CanActivate()) return;
    SetActiveTool(tool.Id);
}

void Toolbox::Draw() {
    const float side = ButtonSide();
    SetNextWindowSizeFor(int(ToolMap.size()), side);
    if (ImGui::Begin("Toolbox", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar)) {
        // The content edge is relative to the window, so the window position is added to compare
        // it with item rectangles, which are in screen coordinates.
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        std::size_t index = 0;
        for (const auto& [id, tool] : ToolMap) {
            // A key typed into a field belongs to the field, not to the tools.
            if (LastKeyPress && !ImGui::IsAnyItemActive() && tool->Enabled && LastKeyPress->key() == KeyOfTool(tool->Name)) {
                Activate(*tool);
            }
            ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2{0.5f, 0.5f});
            if (UiFonts.IconLight34) ImGui::PushFont(UiFonts.IconLight34);
            // The tool's id makes the label unique even when two tools share an icon.
            const std::string label = fmt::format("{}##{:X}", IconTable::Utf8(tool->Icon), id);
            const ImGuiSelectableFlags flags = tool->Enabled ? 0 : ImGuiSelectableFlags_Disabled;
            if (ImGui::Selectable(label.c_str(), ActiveToolId == id, flags, ImVec2{side, side})) Activate(*tool);
            if (UiFonts.IconLight34) ImGui::PopFont();
            ImGui::PopStyleVar();
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tool->Name.c_str());
            // The next button stays on this row only if it still fits: with the right edge at 248,
            // a button ending at 200 and side 40 continue the row, while one ending at 210 wraps.
            // The count test avoids a dangling SameLine after the last button.
            if (++index < ToolMap.size() && ImGui::GetItemRectMax().x + side < right) ImGui::SameLine();
        }
    }
    ImGui::End();
}

}  // namespace Plastivox
