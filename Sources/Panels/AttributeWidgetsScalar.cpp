// The Boolean, Integer and Float rows of AttributeWidgets: a checkbox, or a text field that shows
// and reads the value in its unit plus a drag handle.
#include <cmath>
#include <cstdlib>
#include <string>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "IconTable.h"
#include "Items/Registry.h"
#include "Items/Undo.h"
#include "Items/Units.h"
#include "Panels/AttributeDragState.h"
#include "Panels/AttributeRow.h"
#include "Panels/AttributeWidgets.h"
#include "UiFontSet.h"

namespace Plastivox {

namespace {

// The primary template has no body, so a row or drag handle instantiated for a kind other than the
// two specialised below fails to compile.
template <typename K>
struct NumberTraits;

template <>
struct NumberTraits<Integer> {
    using T = std::int32_t;
    static std::string Format(T value, const int* units) { return Units::FormatInteger(value, units); }
    static T Parse(const std::string& text, const int* units, const T* min, const T* max) {
        return Units::ParseInteger(text, units, min, max);
    }
};

template <>
struct NumberTraits<Float> {
    using T = float;
    static std::string Format(T value, const int* units) { return Units::FormatFloat(value, units); }
    static T Parse(const std::string& text, const int* units, const T* min, const T* max) {
        return Units::ParseFloat(text, units, min, max);
    }
};

// A null bound means no limit on that side. The lower bound is applied first, so with min 5 and
// max 3 a value of 4 becomes 5 and then 3: the upper bound wins.
template <typename T>
T Clamp(T value, const T* min, const T* max) {
    if (min && value < *min) value = *min;
    if (max && value > *max) value = *max;
    return value;
}

std::string TypedText(const ImGuiInputTextState& state) {
    // Four bytes per wide character is the longest UTF-8 form, and one more byte holds the
    // terminator: 3 characters reserve 13 bytes. The conversion returns the bytes written without
    // the terminator, and the resize below cuts the string to that.
    std::string typed(static_cast<std::size_t>(state.CurLenW) * 4 + 1, '\0');
    const int length = ImTextStrToUtf8(typed.data(), static_cast<int>(typed.size()), state.TextW.Data,
                                       state.TextW.Data + state.CurLenW);
    typed.resize(static_cast<std::size_t>(length));
    return typed;
}

// Float pixels turned into steps of the value; the unit sets the size of one step.
float FloatStepPerPixel(const int* units) {
    float step = 0.001f;
    // This is the smallest float above 0.005f, not 0.005f itself.
    if (units && *units == Units::Distance) step = std::nextafter(0.005f, 1.0f);
    if (units && *units == Units::Degrees) step = 0.05f;
    const ImGuiIO& io = ImGui::GetIO();
    // The two keys multiply rather than exclude each other: for degrees, Shift gives 0.25 per
    // pixel, Alt 0.0125, and both together 0.0625.
    if (io.KeyShift) step *= 5.0f;
    if (io.KeyAlt) step *= 0.25f;
    return step;
}

// The input of a drag in this frame along its dominant axis (upward positive), 0 when neither
// axis dominates.
float DragInput() {
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 drag = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left);
    const float dx = std::fabs(io.MouseDelta.x);
    const float dy = std::fabs(io.MouseDelta.y);
    // The axis is chosen by this frame's movement, but the amount returned is the drag gathered
    // since the last reset. DragHandle resets it after each call, so no distance is counted twice.
    // Screen y grows downward, hence the minus sign below.
    if (dx > dy) return drag.x;
    if (dy > dx) return -drag.y;
    return 0.0f;
}

// Draws the drag handle and applies this frame's drag to `value`; true when the value moved.
template <typename K>
bool DragHandle(Attribute& attribute, const char* widgetId, typename NumberTraits<K>::T& value, const int* units,
                const typename NumberTraits<K>::T* min, const typename NumberTraits<K>::T* max) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float frame = ImGui::GetFrameHeight();
    ImGui::SameLine();
    // Cursor plus available width is the right edge of the row. With the edge at 300, a frame of
    // 20 and a spacing of 8, the handle starts at 252 and ends at 272, which leaves one more
    // square from 280 to 300.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - 2.0f * frame - style.ItemSpacing.x);
    const std::string id = fmt::format("Drag Control{}", widgetId);
    ImGui::InvisibleButton(id.c_str(), ImVec2{frame, frame});
    const ImVec2 boxMin = ImGui::GetItemRectMin();
    const ImVec2 boxMax = ImGui::GetItemRectMax();
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(boxMin, boxMax, ImGui::GetColorU32(ImGuiCol_Button), style.FrameRounding);
    if (UiFonts.IconRegular17) ImGui::PushFont(UiFonts.IconRegular17);
    const std::string arrows = IconTable::Utf8(U'\uF047');  // four arrows, remapped for the free font
    const char* glyph = arrows.c_str();
    const ImVec2 size = ImGui::CalcTextSize(glyph);
    draw->PushClipRect(boxMin, boxMax, true);
    draw->AddText(ImVec2{boxMin.x + (boxMax.x - boxMin.x - size.x) * 0.5f, boxMin.y + (boxMax.y - boxMin.y - ImGui::GetFontSize()) * 0.5f},
                  ImGui::GetColorU32(ImGuiCol_Text), glyph);
    draw->PopClipRect();
    if (UiFonts.IconRegular17) ImGui::PopFont();

    const std::uint64_t owner = attribute.Owner ? *attribute.Owner : 0;
    // A press claims the shared drag state for this owner and attribute. Undo is recorded here,
    // before any movement changes the value, so the frames of the drag that follow add no undo
    // steps of their own.
    if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        DraggedAttribute.Clear();
        DraggedAttribute.Active = true;
        DraggedAttribute.ItemId = owner;
        DraggedAttribute.AttributeId = attribute.Id;
        ImGui::ResetMouseDragDelta(ImGuiMouseButton_Left);
        RecordUndo(&attribute);
    }
    // Ownership is tested by id and not by hovering, so the drag goes on after the pointer leaves
    // the handle. ImGui reports dragging only once the pointer has passed its drag threshold with
    // the button held.
    if (!DraggedAttribute.Is(owner, attribute.Id) || !ImGui::IsMouseDragging(ImGuiMouseButton_Left)) return false;
    const ImVec2 delta = ImGui::GetIO().MouseDelta;
    // A frame without movement leaves before the reset below, so the distance gathered so far is
    // kept for the next moving frame.
    if (delta.x * delta.x + delta.y * delta.y < 1e-5f) return false;
    const float t = DragInput();
    ImGui::ResetMouseDragDelta(ImGuiMouseButton_Left);
    // Only the distance is accumulated; the direction comes from this frame's sign. Parts too
    // small for a step wait here, so slow drags still add up. For a Float, 0.3 left over plus 2.6
    // pixels gives 2 steps and leaves 0.9.
    DraggedAttribute.Remainder += std::fabs(t);
    bool moved = false;
    if constexpr (std::is_same_v<K, Float>) {
        if (DraggedAttribute.Remainder >= 1.0f) {
            const float steps = std::floor(DraggedAttribute.Remainder);
            DraggedAttribute.Remainder -= steps;
            const float change = steps * FloatStepPerPixel(units);
            const float next = value + (t > 0.0f ? change : -change);
            // A sum that overflows to infinity is dropped and the old value stays.
            if (std::isfinite(next)) value = next;
            moved = true;
        }
    } else {
        const ImGuiIO& io = ImGui::GetIO();
        // Integers need several pixels per step: 10 normally, 5 with Shift, 50 with Alt, and Alt
        // wins when both are held. At 10, a remainder of 27 gives 2 steps and leaves 7.
        const float pixels = io.KeyAlt ? 50.0f : (io.KeyShift ? 5.0f : 10.0f);
        if (DraggedAttribute.Remainder >= pixels) {
            const float steps = std::floor(DraggedAttribute.Remainder / pixels);
            DraggedAttribute.Remainder -= steps * pixels;
            // The sum is made in double, which holds every 32-bit integer exactly, and is limited
            // to that range before the cast, since an out-of-range cast is undefined.
            const double next = static_cast<double>(value) + (t > 0.0f ? steps : -steps);
            value = static_cast<std::int32_t>(std::clamp(std::trunc(next), -2147483648.0, 2147483647.0));
            moved = true;
        }
    }
    if (!moved) return false;
    value = Clamp(value, min, max);
    return true;
}

}  // namespace

void AttributeWidgets::AddScalar(Attribute& attribute) {
    switch (static_cast<ValueIndex>(attribute.Kind())) {
        case ValueIndex::Boolean: mAddBoolean(attribute); return;
        case ValueIndex::Integer: mAddNumber<Integer>(attribute); return;
        case ValueIndex::Float: mAddNumber<Float>(attribute); return;
        default: return;
    }
}

void AttributeWidgets::mAddBoolean(Attribute& attribute) {
    AttributeRow row{attribute};
    ImGui::SetCursorPosX(row.X0());
    bool value = attribute.Get<Boolean>();
    const bool toggled = ImGui::Checkbox(row.WidgetId(), &value);
    // The attribute still holds the old value here; the new one is in the local copy until the end
    // of the function.
    if (toggled) RecordUndo(&attribute);
    const bool reset = row.Popup(false);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(row.Label().c_str());
    // A reset in the same frame takes precedence: storing the copy read before it would overwrite
    // the reset value.
    if (!toggled || reset) return;
    attribute.Get<Boolean>() = value;
    attribute.MarkChanged();
}

template <typename K>
void AttributeWidgets::mAddNumber(Attribute& attribute) {
    using T = typename NumberTraits<K>::T;
    constexpr bool isFloat = std::is_same_v<K, Float>;
    AttributeRow row{attribute};
    row.DrawLabel();
    const int* units = attribute.GetMeta<int>("units");
    // Both bounds stay null when the attribute has no such metadata, which Parse and Clamp take as
    // pointers. Otherwise they point into the metadata itself, not at copies.
    const T* min = nullptr;
    const T* max = nullptr;
    if (const K* bound = attribute.GetMeta<K>("min")) min = &bound->Data;
    if (const K* bound = attribute.GetMeta<K>("max")) max = &bound->Data;

    T value = attribute.Get<K>();
    bool changed = false;
    const bool keyed = isFloat && row.Keyed();
    if (keyed) ImGui::PushStyleColor(ImGuiCol_FrameBg, ImGui::GetStyleColorVec4(ImGuiCol_Header));
    // The text is rebuilt from the value in each frame. Typing survives this because ImGui edits
    // its own buffer while the field is active.
    std::string text = NumberTraits<K>::Format(value, units);
    ImGui::SetNextItemWidth(row.WidgetWidth());
    const ImGuiInputTextFlags flags =
        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_CallbackResize;
    bool commit = ImGui::InputText(row.WidgetId(), text.data(), text.capacity() + 1, flags, InputTextStringResize, &text);
    if (!commit && ImGui::IsItemActive() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab), false)) {
        // With EnterReturnsTrue the typed text reaches our string only on Enter: take it from the
        // field's own edit buffer.
        if (ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetItemID())) text = TypedText(*state);
        commit = true;
    }
    if (keyed) ImGui::PopStyleColor();
    if (commit) {
        value = NumberTraits<K>::Parse(text, units, min, max);
        changed = true;
        RecordUndo(&attribute);
    }
    const bool reset = row.Popup(isFloat);
    // The handle works on the same local value, so a drag builds on text committed in this frame.
    // It and the key toggle run before the returns below, so they are drawn whatever happened to
    // the value.
    if (DragHandle<K>(attribute, row.WidgetId(), value, units, min, max)) changed = true;
    if constexpr (isFloat) row.KeyToggle();
    if (reset) {
        if constexpr (isFloat) row.AutoKeyAfterChange();
        return;
    }
    if (!changed) return;
    // Typed text and drags share this single write. Auto-keying comes after it, so that it finds
    // the new value in the attribute.
    attribute.Get<K>() = value;
    attribute.MarkChanged();
    if constexpr (isFloat) row.AutoKeyAfterChange();
}

}  // namespace Plastivox
