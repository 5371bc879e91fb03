/*
 * Picks a widget by the kind of value an attribute holds and runs it as one ImGui row. The row
 * functions here create an AttributeRow, submit the widget, let the row handle its popup, and only
 * then store an edit, so that a Reset from the popup is not overwritten by the widget's older
 * value. Colour and vertex count rows also get the key toggle and are keyed again after a change.
 * A file choice is the exception in timing: it is stored from the dialog's callback, which looks
 * the record up again.
 */
#include "Panels/AttributeWidgets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QString>
#include <fmt/format.h>
#include <imgui_internal.h>

#include "Items/Registry.h"
#include "Items/SceneItem.h"
#include "Items/Undo.h"
#include "Panels/AttributeRow.h"
#include "Panels/FileDialogs.h"
#include "UiFontSet.h"
#include "UserMessages.h"

namespace Plastivox {

// ImGui calls this when the text needs another buffer size. UserData has to be the same string
// whose data() was given to InputText.
int InputTextStringResize(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        // The resize may have moved the characters, and ImGui would go on writing to the old
        // memory without the new pointer.
        data->Buf = text->data();
    }
    return 0;
}

namespace {

// The text can still be selected and copied. CallbackResize is what makes ImGui call the resize
// function.
constexpr ImGuiInputTextFlags ReadOnlyFieldFlags = ImGuiInputTextFlags_ReadOnly | ImGuiInputTextFlags_EnterReturnsTrue |
                                                   ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_CallbackResize;

bool RowDisabled() { return (ImGui::GetItemFlags() & ImGuiItemFlags_Disabled) != 0; }

void ReadOnlyField(const char* id, std::string& text, float width) {
    ImGui::SetNextItemWidth(width);
    // ImGui counts the terminating zero in the buffer size, which capacity() leaves out: a
    // capacity of 15 is passed as 16.
    ImGui::InputText(id, text.data(), text.capacity() + 1, ReadOnlyFieldFlags, InputTextStringResize, &text);
}

}  // namespace

void AttributeWidgets::AddAttribute(Attribute& attribute) {
    switch (static_cast<ValueIndex>(attribute.Kind())) {
        case ValueIndex::Boolean:
        case ValueIndex::Integer:
        case ValueIndex::Float: AddScalar(attribute); return;
        case ValueIndex::ColorRgb:
        case ValueIndex::ColorRgba: mAddColor(attribute); return;
        case ValueIndex::MeshProperty3: mAddVertexCount(attribute); return;
        case ValueIndex::File: AddFile(attribute); return;
        case ValueIndex::ItemId: AddItemId(attribute); return;
        case ValueIndex::Choice: AddChoice(attribute); return;
        default: return;
    }
}

void AttributeWidgets::mAddColor(Attribute& attribute) {
    AttributeRow row{attribute};
    row.DrawLabel();
    // Read once, so that the push and the pop of the style colour below depend on the same answer.
    const bool keyed = row.Keyed();
    if (keyed) ImGui::PushStyleColor(ImGuiCol_FrameBg, ImGui::GetStyleColorVec4(ImGuiCol_Header));
    ImGui::SetNextItemWidth(row.WidgetWidth());
    // The widget edits a copy: a value typed half-way is stored only once the field is left.
    bool edited = false;
    float components[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const bool rgba = attribute.Holds<ColorRgba>();
    if (rgba) {
        const Color4& color = attribute.Get<ColorRgba>();
        for (int i = 0; i < 4; ++i) components[i] = color[i];
        edited = ImGui::ColorEdit4(row.WidgetId(), components);
    } else {
        const Color3& color = attribute.Get<ColorRgb>();
        for (int i = 0; i < 3; ++i) components[i] = color[i];
        edited = ImGui::ColorEdit3(row.WidgetId(), components);
    }
    const bool typing = ImGui::GetIO().WantTextInput;
    // While a text field is active, the edit waits until the widget is left; a drag or a pick in
    // the colour popup counts in the same frame.
    const bool changed = typing ? ImGui::IsItemDeactivatedAfterEdit() : edited;
    if (keyed) ImGui::PopStyleColor();
    const bool reset = row.Popup(true);
    row.KeyToggle();
    if (reset) {
        // Reset has already stored the default and marked the change, so only the keyframe is left
        // to update.
        row.AutoKeyAfterChange();
        return;
    }
    if (!changed) return;
    // Infinities and NaN are replaced before anything is stored: (0.2, NaN, 0.5) becomes (0.2, 0,
    // 0.5).
    for (float& component : components)
        if (!std::isfinite(component)) component = 0.0f;
    if (rgba) {
        Color4& color = attribute.Get<ColorRgba>();
        for (int i = 0; i < 4; ++i) color[i] = components[i];
    } else {
        Color3& color = attribute.Get<ColorRgb>();
        for (int i = 0; i < 3; ++i) color[i] = components[i];
    }
    attribute.MarkChanged();
    row.AutoKeyAfterChange();
}

void AttributeWidgets::mAddVertexCount(Attribute& attribute) {
    AttributeRow row{attribute};
    // There is no separate label: the name is painted inside the field, which starts where other
    // rows place their widgets.
    ImGui::SetCursorPosX(row.X0());
    const ImGuiStyle& style = ImGui::GetStyle();
    const float frame = ImGui::GetFrameHeight();
    // With 246 pixels left, a frame of 19 and a spacing of 8, the width is 246 - 38 - 16 = 192.
    // The lower bound of 1 matters in a narrow window, because InvisibleButton does not accept a
    // zero width and reads a negative one as a distance from the right edge.
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x - 2.0f * frame - 2.0f * style.ItemSpacing.x);
    ImGui::InvisibleButton(row.WidgetId(), ImVec2{width, frame});
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, max, ImGui::GetColorU32(row.Keyed() ? ImGuiCol_Header : ImGuiCol_FrameBg), style.FrameRounding);
    const std::string text = fmt::format("{}: {} vertices", row.Label(), attribute.Get<MeshProperty3>().Size());
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    draw->PushClipRect(min, max, true);
    // Text wider than the field gets a negative offset and sticks out equally on both sides; the
    // clip rectangle cuts it there.
    draw->AddText(ImVec2{min.x + (max.x - min.x - size.x) * 0.5f, min.y + (max.y - min.y - size.y) * 0.5f},
                  ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
    draw->PopClipRect();
    const bool reset = row.Popup(true);
    row.KeyToggle();
    // Reset is the only way this row changes the value itself.
    if (reset) row.AutoKeyAfterChange();
}

void AttributeWidgets::AddFile(Attribute& attribute) {
    AttributeRow row{attribute};
    row.DrawLabel();
    // A copy, because InputText wants a writable buffer; the stored path is not touched by the
    // field.
    std::string path = attribute.Get<File>().Path;
    const float frame = ImGui::GetFrameHeight();
    // The field gives up one frame width to the folder button, which follows without a gap, so
    // both together fill WidgetWidth.
    ReadOnlyField(row.WidgetId(), path, row.WidgetWidth() - frame);
    ImGui::SameLine(0.0f, 0.0f);
    if (UiFonts.IconRegular17) ImGui::PushFont(UiFonts.IconRegular17);
    ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2{0.5f, 0.5f});
    // ImGui hides the text from "##" on but hashes the whole label, so the button gets an id
    // different from the field's and from those of other rows.
    const std::string button = fmt::format("\xEF\x81\xBC{}", row.WidgetId());  // U+F07C, the open folder
    const bool pressed = ImGui::Button(button.c_str(), ImVec2{frame, frame});
    ImGui::PopStyleVar();
    if (UiFonts.IconRegular17) ImGui::PopFont();
    if (row.Popup(false)) return;
    if (!pressed) return;

    const TFile& payload = attribute.Get<File>();
    std::string patterns;
    for (const char* extension : payload.Extensions) patterns += fmt::format("*.{} ", extension);
    // Extensions obj and ply with the filter name Meshes give "Meshes (*.obj *.ply)". The check is
    // needed because pop_back on an empty string is undefined.
    if (!patterns.empty()) patterns.pop_back();
    const std::string filter = fmt::format("{} ({})", payload.FilterName, patterns);
    // The dialog answers after this frame: find the record again by ids, it may be gone by then.
    const std::uint64_t owner = attribute.Owner ? *attribute.Owner : 0;
    const std::uint64_t id = attribute.Id;
    OpenFileDialog(
        [owner, id](const char* chosen) {
            SceneItem* item = Registry::FindSceneItem(owner);
            Attribute* record = item ? item->Attributes().Find(id) : nullptr;
            // The kind is tested as well as the record's existence, since Get<File> below relies
            // on it.
            if (!record || !record->Holds<File>()) {
                UserMessages::Report("The item whose file was being chosen no longer exists");
                return;
            }
            // Starting from a copy keeps the caption, filter name and extensions; only the path is
            // replaced.
            TFile updated = record->Get<File>();
            updated.Path = chosen;
            record->SetValue(File{std::move(updated)});
        },
        QString::fromStdString(payload.Caption), QString::fromStdString(filter));
}

void AttributeWidgets::AddItemId(Attribute& attribute) {
    AttributeRow row{attribute};
    row.DrawLabel();
    const std::uint64_t current = attribute.Get<ItemId>();
    // An id of 0 means no target and skips the lookup. An id that is no longer found also shows as
    // "(none)".
    SceneItem* target = current ? Registry::FindSceneItem(current) : nullptr;
    std::string name = target ? target->Name : std::string{"(none)"};
    ReadOnlyField(row.WidgetId(), name, row.WidgetWidth());
    const bool disabled = RowDisabled();
    std::uint64_t dropped = 0;
    if (!disabled && ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload("Item ID")) {
            // The size is checked before copying, so a payload of another length leaves dropped at
            // 0, which counts as no drop.
            if (payload->DataSize == sizeof(std::uint64_t)) std::memcpy(&dropped, payload->Data, sizeof dropped);
        }
        ImGui::EndDragDropTarget();
    }
    const bool reset = row.Popup(false);
    // Only a registered scene item can be referenced; the record's other bindings stay as they
    // are, and so do other records bound to the dropped item.
    if (dropped == 0 || !Registry::FindSceneItem(dropped)) return;
    // The binding to the current target stays: referrers are looked up by the record's value, so
    // it is inert meanwhile, and an undo that puts the old target back needs it again.
    Registry::AddReference(dropped, &attribute);
    RecordUndo(&attribute);
    if (reset) return;
    attribute.Get<ItemId>() = dropped;
    attribute.MarkChanged();
}

void AttributeWidgets::AddChoice(Attribute& attribute) {
    AttributeRow row{attribute};
    row.DrawLabel();
    TChoice& choice = attribute.Get<Choice>();
    int selected = choice.Selected;
    const int count = static_cast<int>(choice.Options.size());
    ImGui::SetNextItemWidth(row.WidgetWidth());
    // An index outside the list, such as 3 with three options, shows an empty preview instead of
    // reading past the end.
    const char* preview = selected >= 0 && selected < count ? choice.Options[static_cast<std::size_t>(selected)] : "";
    bool changed = false;
    if (ImGui::BeginCombo(row.WidgetId(), preview, ImGuiComboFlags_HeightLargest)) {
        for (int i = 0; i < count; ++i) {
            if (ImGui::Selectable(choice.Options[static_cast<std::size_t>(i)], i == selected)) {
                // Picking the entry that is already selected is not a change, so the attribute is
                // not marked for it.
                changed = i != selected || changed;
                selected = i;
            }
        }
        ImGui::EndCombo();
    }
    // The choice made in the combo is held in a local until here, so a Reset in the same frame
    // keeps its default index.
    if (row.Popup(false) || !changed) return;
    choice.Selected = selected;
    attribute.MarkChanged();
}

}  // namespace Plastivox
