#include "Panels/AttributeEditor.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "Items/Registry.h"
#include "Items/SceneItem.h"
#include "Panels/AttributeDragState.h"
#include "Panels/AttributeWidgets.h"
#include "Panels/PanelWidgets.h"

namespace Plastivox {

namespace {

bool MetaFlag(const Attribute& attribute, const char* key) {
    const bool* flag = attribute.GetMeta<bool>(key);
    return flag && *flag;
}

// Rows scrolled out of sight only take their place: their widgets would be clipped anyway, and
// a long item list would otherwise format every value in every frame. The dragged row and the
// row being typed into are always drawn so that their gesture goes on.
bool RowVisible(const Attribute& attribute, float height) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float top = window->DC.CursorPos.y;
    if (top + height >= window->ClipRect.Min.y && top <= window->ClipRect.Max.y) return true;
    const std::uint64_t owner = attribute.Owner ? *attribute.Owner : 0;
    if (DraggedAttribute.Is(owner, attribute.Id)) return true;
    return ImGui::GetActiveID() != 0 && ImGui::GetActiveID() == ImGui::GetID(fmt::format("##{}##{:X}", attribute.Name, owner).c_str());
}

void DrawRow(Attribute& attribute) {
    switch (static_cast<ValueIndex>(attribute.Kind())) {
        case ValueIndex::File: AttributeWidgets::AddFile(attribute); break;
        case ValueIndex::ItemId: AttributeWidgets::AddItemId(attribute); break;
        case ValueIndex::Choice: AttributeWidgets::AddChoice(attribute); break;
        case ValueIndex::MeshPropertyView3:
        case ValueIndex::MeshPropertyView2:
        case ValueIndex::MeshProperty2: break;
        default: AttributeWidgets::AddAttribute(attribute); break;
    }
}

bool HasRow(const Attribute& attribute) {
    const auto kind = static_cast<ValueIndex>(attribute.Kind());
    return kind != ValueIndex::MeshPropertyView3 && kind != ValueIndex::MeshPropertyView2 && kind != ValueIndex::MeshProperty2;
}

}  // namespace

void AttributeEditor::Draw() {
    // A release ends any drag, also one whose row is not drawn in this frame (collapsed section,
    // deselected item), so a later drag elsewhere can't move that attribute.
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) DraggedAttribute.Clear();

    const float rowHeight = ImGui::GetFrameHeight();
    for (const std::uint64_t id : Registry::Selection) {
        if (id == 0) continue;
        SceneItem* item = Registry::FindSceneItem(id);
        if (!item) continue;
        const std::string header = fmt::format("{}##{:X}", item->Name, id);
        if (!ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) continue;
        for (Attribute& attribute : item->Attributes()) {
            if (attribute.Hidden) continue;
            if (HasRow(attribute)) {
                if (RowVisible(attribute, rowHeight)) {
                    DisabledGroup disabled{MetaFlag(attribute, "disabled")};
                    DrawRow(attribute);
                } else {
                    ImGui::Dummy(ImVec2{0.0f, rowHeight});
                }
            }
            if (MetaFlag(attribute, "separator")) ImGui::Separator();
        }
    }
}

}  // namespace Plastivox
