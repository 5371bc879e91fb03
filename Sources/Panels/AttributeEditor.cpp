#include "Panels/AttributeEditor.h"

#include <string>
#include <unordered_map>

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

const std::string DisabledKey{"disabled"};
const std::string SeparatorKey{"separator"};

bool MetaFlag(const Attribute& attribute, const std::string& key) {
    if (attribute.Meta.empty()) return false;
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

// The height a section of `item` takes below its header: one row per attribute that has one
// (every row is one frame high), plus the separators, as the drawn rows would lay it out.
float SectionBodyHeight(SceneItem& item, float rowStep, float separatorStep) {
    float height = 0.0f;
    for (const Attribute& attribute : item.Attributes()) {
        if (attribute.Hidden) continue;
        if (HasRow(attribute)) height += rowStep;
        if (MetaFlag(attribute, SeparatorKey)) height += separatorStep;
    }
    return height;
}

// The label "{name}##{id:X}" of each section header and its ImGui id in the window, kept per
// item while its name and the window's id scope stay the same: formatting and hashing the label
// of every selected item in every frame cost more than laying out a skipped section.
struct SectionHeader {
    std::string Name;
    ImGuiID Scope = 0;
    std::string Label;
    ImGuiID Id = 0;
};

const SectionHeader& HeaderOf(ImGuiWindow* window, const SceneItem& item) {
    static std::unordered_map<std::uint64_t, SectionHeader> headers;
    // Items come and go; the cache never holds many more than are selected at once.
    if (headers.size() > 4 * Registry::Selection.size() + 64) headers.clear();
    SectionHeader& header = headers[item.Id];
    const ImGuiID scope = window->IDStack.back();
    if (header.Id == 0 || header.Scope != scope || header.Name != item.Name) {
        header.Name = item.Name;
        header.Scope = scope;
        header.Label = fmt::format("{}##{:X}", item.Name, item.Id);
        header.Id = window->GetID(header.Label.c_str());
    }
    return header;
}

}  // namespace

void AttributeEditor::Draw() {
    // A release ends any drag, also one whose row is not drawn in this frame (collapsed section,
    // deselected item), so a later drag elsewhere can't move that attribute.
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) DraggedAttribute.Clear();

    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float rowHeight = ImGui::GetFrameHeight();
    const float rowStep = rowHeight + style.ItemSpacing.y;
    // A separator takes no height of its own in a vertical layout, only the spacing.
    const float separatorStep = style.ItemSpacing.y;
    // While a field of this window is being typed into, every section is laid out for real, so
    // that the field's row is drawn wherever it is.
    const bool typing = ImGui::GetActiveID() != 0 && GImGui->ActiveIdWindow == window;
    // Sections entirely below the visible region are not drawn: only their height is added, in
    // one step, so a long selection costs what its visible part costs (and the scroll range
    // stays the same).
    float hidden = 0.0f;
    for (const std::uint64_t id : Registry::Selection) {
        if (id == 0) continue;
        SceneItem* item = Registry::FindSceneItem(id);
        if (!item) continue;
        const SectionHeader& header = HeaderOf(window, *item);
        const bool below = window->DC.CursorPos.y + hidden > window->ClipRect.Max.y;
        if (below && !typing && !(DraggedAttribute.Active && DraggedAttribute.ItemId == id)) {
            hidden += rowStep;
            if (window->DC.StateStorage->GetInt(header.Id, 1) != 0) hidden += SectionBodyHeight(*item, rowStep, separatorStep);
            continue;
        }
        if (hidden > 0.0f) {
            ImGui::Dummy(ImVec2{0.0f, hidden - style.ItemSpacing.y});
            hidden = 0.0f;
        }
        if (!ImGui::CollapsingHeader(header.Label.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) continue;
        for (Attribute& attribute : item->Attributes()) {
            if (attribute.Hidden) continue;
            if (HasRow(attribute)) {
                if (RowVisible(attribute, rowHeight)) {
                    DisabledGroup disabled{MetaFlag(attribute, DisabledKey)};
                    DrawRow(attribute);
                } else {
                    ImGui::Dummy(ImVec2{0.0f, rowHeight});
                }
            }
            if (MetaFlag(attribute, SeparatorKey)) ImGui::Separator();
        }
    }
    if (hidden > 0.0f) ImGui::Dummy(ImVec2{0.0f, hidden - style.ItemSpacing.y});
}

}  // namespace Plastivox
