#include "Panels/DeraroToolbox.h"

#include <cstdint>

#include <fmt/format.h>
#include <imgui.h>

#include "Core/GLContext.h"
#include "Effects/VertexMorphEffect.h"
#include "Panels/CursorPositionStack.h"
#include "Panels/Toolbox.h"
#include "Tools/DeraroTool.h"
#include "Tools/ToolManager.h"
#include "UiFontSet.h"

namespace Plastivox {

void DeraroToolbox::Draw() {
    auto* tool = dynamic_cast<DeraroTool*>(GetActiveTool());
    if (!tool || tool->Name != "Deraro") return;
    // The icons are uploaded with the tool's other GL objects, which its overlay makes only once
    // the brush is over a mesh: until then the buttons would show no picture.
    if (GLContext::IsCurrent()) tool->CreateGpuObjects();
    const std::vector<DeraroBrush>& brushes = tool->Brushes();
    const float side = Toolbox::ButtonSide();
    Toolbox::SetNextWindowSizeFor(int(brushes.size()), side);
    if (ImGui::Begin("Deraro Toolbox", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar)) {
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        VertexMorphEffect* layer = tool->Layer();
        Attribute* brush = layer ? layer->Attributes().Find(VertexMorphEffect::BrushKey) : nullptr;
        const bool choice = brush && brush->Holds<Choice>();
        const std::int32_t selected = choice ? brush->Get<Choice>().Selected : tool->BrushType();
        for (std::size_t i = 0; i < brushes.size(); ++i) {
            const DeraroBrush& entry = brushes[i];
            CursorPositionStack::Push();
            ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2{0.5f, 0.5f});
            if (UiFonts.IconLight34) ImGui::PushFont(UiFonts.IconLight34);
            const std::string label = fmt::format("{}##{:X}", entry.IconName, tool->Id);
            // The label gives the button its id; its text (the icon's name, which the free icon font
            // has no glyphs for) would show through the icon's transparent parts.
            ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 0));
            const bool clicked = ImGui::Selectable(label.c_str(), selected == std::int32_t(i), 0, ImVec2{side, side});
            ImGui::PopStyleColor();
            if (clicked) {
                // Picking a brush is no edit of the scene: no undo step, no change flag.
                if (choice) brush->Get<Choice>().Selected = std::int32_t(i);
                tool->SetBrushType(std::int32_t(i));
            }
            if (UiFonts.IconLight34) ImGui::PopFont();
            ImGui::PopStyleVar();
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", entry.Label.c_str());
            const ImVec2 itemMax = ImGui::GetItemRectMax();
            CursorPositionStack::Pop();
            // The icon is stored bottom-up, so its texture coordinates run from the top. Without a
            // texture (no GL, a build without the icons) the button stays blank rather than black.
            if (entry.Icon.Id() != 0) {
                ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(entry.Icon.Id())), ImVec2{side, side},
                             ImVec2{0.0f, 1.0f}, ImVec2{1.0f, 0.0f});
            } else {
                ImGui::Dummy(ImVec2{side, side});
            }
            if (i + 1 < brushes.size() && itemMax.x + side < right) ImGui::SameLine();
        }
    }
    ImGui::End();
}

}  // namespace Plastivox
