/*
 * Lays out one attribute's row when constructed and draws its shared parts around a widget that
 * the caller submits in between. Popup tests the last ImGui item, so it has to follow that widget
 * and come before KeyToggle, whose button becomes the last item. Track and key state is looked up
 * on each call, so a track added or removed by a click shows at the next lookup. The row holds a
 * reference and must not outlive its attribute.
 */
#include "Panels/AttributeRow.h"

#include <algorithm>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "Animation/AnimationTrack.h"
#include "Animation/AnimationTracks.h"
#include "Animation/AutoKey.h"
#include "Animation/Keyframing.h"
#include "Items/Registry.h"
#include "Items/Undo.h"
#include "IconTable.h"
#include "Panels/AttributeLabel.h"
#include "UiFontSet.h"

namespace Plastivox {

AttributeRow::AttributeRow(Attribute& attribute) : mAttribute{attribute} {
    const float avail = ImGui::GetContentRegionAvail().x;
    // With the cursor at 8, 300 pixels available and a frame of 23 with spacing, mX0 is 108 and
    // the widget is 200 - 46 = 154 wide. The part held back leaves space for the key toggle.
    mX0 = RoundLayout(ImGui::GetCursorPosX() + avail / 3.0f);
    mWidgetWidth = RoundLayout(2.0f * avail / 3.0f) - 2.0f * ImGui::GetFrameHeightWithSpacing();
    mWidgetId = fmt::format("##{}##{:X}", attribute.Name, attribute.Owner ? *attribute.Owner : 0);
}

const std::string& AttributeRow::Label() const { return CachedAttributeLabel(mAttribute.Name); }

void AttributeRow::DrawLabel() const {
    const std::string& label = Label();
    const float width = RoundLayout(ImGui::CalcTextSize(label.c_str()).x);
    // Subtracting the text width makes labels of different lengths end at the same x, one inner
    // spacing before mX0.
    ImGui::SetCursorPosX(mX0 - width - ImGui::GetStyle().ItemInnerSpacing.x);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label.c_str());
    ImGui::SameLine();
}

bool AttributeRow::HasTrack() const { return FindAnimationTrack(TrackKeyOf(mAttribute)) != nullptr; }

bool AttributeRow::Keyed() const { return HasTrack() && HasKeyframeAtCurrentFrame(TrackKeyOf(mAttribute)); }

void AttributeRow::Reset(Attribute& attribute) {
    // Comes before the branches below, while the attribute still holds the value that an undo has
    // to bring back.
    RecordUndo(&attribute);
    if (auto* property = attribute.Value.GetIf<MeshProperty3>()) {
        // The default of a per-vertex property may be empty or of another vertex count; the
        // array must keep one entry per vertex of its mesh.
        const std::size_t count = property->Data.Size();
        const auto* fallback = attribute.Default.GetIf<MeshProperty3>();
        // An empty default against a count of 8 fails this test, so the new array is built from
        // the count instead of copied from the default.
        if (fallback && fallback->Data.Size() == count) {
            attribute.Value = attribute.Default;
        } else {
            attribute.Value = AttributeValue{MeshProperty3{count}};
        }
    } else if (TChoice* choice = attribute.GetIf<Choice>()) {
        // Only the index: the record keeps its own option list (a volume's "Grids" lists the
        // grids of its file, its default only "none").
        const auto* fallback = attribute.Default.GetIf<Choice>();
        // Without options this is -1, and std::clamp must not get an upper bound below its lower
        // one, so the index becomes 0. With three options, a default index of 5 is clamped to 2.
        const auto last = static_cast<std::int32_t>(choice->Options.size()) - 1;
        choice->Selected = last < 0 || !fallback ? 0 : std::clamp(fallback->Data.Selected, 0, last);
    } else if (!attribute.Value.IsView()) {
        attribute.Value = attribute.Default;
    }
    attribute.MarkChanged();
}

bool AttributeRow::Popup(bool keyframes) {
    const std::string popup = fmt::format("AttributePopup{}", mWidgetId);
    if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) ImGui::OpenPopup(popup.c_str());
    bool reset = false;
    if (ImGui::BeginPopup(popup.c_str())) {
        if (ImGui::MenuItem("Reset")) {
            // The value is replaced right here; the result tells the caller not to store its own
            // edit over the default.
            Reset(mAttribute);
            reset = true;
        }
        if (keyframes) {
            ImGui::Separator();
            const bool animated = HasTrack();
            if (ImGui::MenuItem("Create Keyframe", nullptr, false, animated)) ReplaceKeyframe(mAttribute);
            if (ImGui::MenuItem("Delete Keyframe", nullptr, false, animated)) DeleteKeyframe(mAttribute);
        }
        ImGui::EndPopup();
    }
    return reset;
}

void AttributeRow::KeyToggle() {
    ImGui::SameLine();
    const float side = ImGui::GetFrameHeight();
    const std::string id = fmt::format("Animable{}", mWidgetId);
    ImGui::InvisibleButton(id.c_str(), ImVec2{side, side});
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const bool animated = HasTrack();
    // Reacts to the press, not the release. IsItemHovered is false for a disabled item, so the
    // toggle does nothing inside a disabled group.
    const bool clicked = ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, max, ImGui::GetColorU32(animated ? ImGuiCol_ButtonActive : ImGuiCol_Button),
                        ImGui::GetStyle().FrameRounding);
    if (UiFonts.IconRegular17) ImGui::PushFont(UiFonts.IconRegular17);
    const std::string key = IconTable::Utf8(U'\uF899');  // the key, remapped where the free font lacks it
    const char* glyph = key.c_str();
    const ImVec2 size = ImGui::CalcTextSize(glyph);
    // CalcTextSize must run while the icon font is pushed, or the glyph would be centred by
    // another font's width.
    const ImVec2 at{min.x + (max.x - min.x - size.x) * 0.5f, min.y + (max.y - min.y - ImGui::GetFontSize()) * 0.5f};
    draw->PushClipRect(min, max, true);
    draw->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), glyph);
    draw->PopClipRect();
    if (UiFonts.IconRegular17) ImGui::PopFont();
    if (!clicked) return;
    if (animated) {
        RemoveAnimationTrack(TrackKeyOf(mAttribute));
    } else {
        CreateAnimationTrack(mAttribute);
    }
}

void AttributeRow::AutoKeyAfterChange() {
    // Needs an existing track, so an edit alone does not make an attribute animated.
    if (AutoKey && HasTrack()) ReplaceKeyframe(mAttribute);
}

}  // namespace Plastivox
