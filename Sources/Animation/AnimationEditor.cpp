/*
 * Draws the animation editor anew in each Draw: menus, number fields, the frame ruler, the
 * visible-range slider and the rows of keys. The tracks of the selected items are collected first,
 * then the layout is computed, and the controls and rows draw from it. The pixel scales in mLayout
 * tie frames to screen positions for every part, so they are refreshed after the controls may have
 * changed a range. Drawing the rows records which keys are hovered and where they lie. Menu
 * choices pass through one gate that postpones them while the dope sheet is pressed.
 */
#include "Animation/AnimationEditor.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Animation/AnimationPlayerController.h"
#include "Animation/AnimationTracks.h"
#include "Animation/FrameGrid.h"
#include "Animation/FrameRanges.h"
#include "Animation/Keyframing.h"
#include "Animation/VisibleFrames.h"
#include "Items/Registry.h"
#include "Items/SceneItem.h"
#include "Tools/DeraroTool.h"
#include "Tools/DeraroToolState.h"
#include "Tools/ToolManager.h"
#include "UiFontSet.h"

namespace Plastivox {

namespace {

float Round(float v) { return std::round(v); }  // halves away from zero

// A float frame count made safe for int: truncated, saturated.
std::int64_t TruncateToInt64(double v) {
    // NaN is the one value unequal to itself. std::clamp would pass it on, and converting it to an
    // integer is undefined.
    if (!(v == v)) return 0;
    // The limit is exact in a double and far inside 64 bits, so a caller can still add a frame
    // number to the result without overflow.
    return static_cast<std::int64_t>(std::clamp(v, -4.0e15, 4.0e15));
}

int ClampToInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

ImFont* SmallFont() { return UiFonts.Regular15; }

void PushSmallFont() {
    // Push and pop test the same pointer, so a font that was not loaded leaves the font stack
    // balanced and the current font in use.
    if (ImFont* font = SmallFont()) ImGui::PushFont(font);
}
void PopSmallFont() {
    if (SmallFont()) ImGui::PopFont();
}

// Text centred horizontally on x and vertically between y0 and y1.
void CenteredText(ImDrawList* list, float x, float y0, float y1, ImU32 colour, const std::string& text) {
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    list->AddText(ImVec2{Round(x - size.x * 0.5f), Round((y0 + y1 - size.y) * 0.5f)}, colour, text.c_str());
}

}  // namespace

// Forgets presses, hover marks and drags. The visible range stays where it is, even if a slider
// drag was under way.
void AnimationEditor::ResetSharedState() {
    sDopeSheetPressed = false;
    sContextMenuId = 0;
    sRangeOverBar = sRangeOverStart = sRangeOverEnd = false;
    sRangeGrabStart = sRangeGrabEnd = false;
    sRangeDragging = false;
    sRangeDragOrigin = {0, 0};
}

// The style is taken again in every Draw; an editor may be made before the interface context.
AnimationEditor::AnimationEditor() : mStyle{ImGui::GetCurrentContext() ? &ImGui::GetStyle() : nullptr} {}

AnimationEditor::~AnimationEditor() {
    // Keys held by a drag go back where the last step put them, or are destroyed.
    mDraggedKeys.clear();
}

// --- Labels and quantities -------------------------------------------------------------------------

std::string AnimationEditor::mLabel(const char* text) const { return fmt::format("{}##{:X}", text, mWindowId); }

// ImGui shows the text before "##" and hashes the whole string, so this label is invisible. The
// window id, as in "##StartFrame##1F", keeps the widgets of two editors apart.
std::string AnimationEditor::mHidden(const char* name) const { return fmt::format("##{}##{:X}", name, mWindowId); }

// The frame nearest to screen position x, held within the visible range. With the ruler starting
// at x = 100, 10 pixels per frame and first frame 5, x = 134 is 3.4 steps, rounded to 3, so frame
// 8. A position left of the ruler gives the first visible frame.
int AnimationEditor::mFrameAt(float x) const {
    if (!(mLayout.Ppf > 0.0f)) return StartVisibleFrame;
    const std::int64_t steps = TruncateToInt64(std::round((static_cast<double>(x) - mLayout.RulerLeft) / mLayout.Ppf));
    return ClampToInt(std::min<std::int64_t>(StartVisibleFrame + std::max<std::int64_t>(0, steps), EndVisibleFrame));
}

// The reverse of mFrameAt: in its example frame 8 lies at x = 130. The subtraction is done in 64
// bits, as two int frames can lie further apart than an int holds. With a zero scale every frame
// falls on the ruler's left edge, so callers test Ppf before drawing with the result.
float AnimationEditor::mKeyX(int frame) const {
    return Round(mLayout.RulerLeft + mLayout.Ppf * static_cast<float>(static_cast<std::int64_t>(frame) - StartVisibleFrame));
}

ImU32 AnimationEditor::mTextAlpha(float alpha) const {
    ImVec4 colour = mStyle->Colors[ImGuiCol_Text];
    // The given alpha replaces the style's own text alpha; the two are not multiplied.
    colour.w = alpha;
    return ImGui::ColorConvertFloat4ToU32(colour);
}

// Compares item and attribute but not the frame, so every key reference of a track matches it.
bool AnimationEditor::mMatches(const KeyRef& key, const AbstractAnimationTrack& track) const {
    return key.ItemId == track.Key().ItemId && key.AttributeId == track.Key().AttributeId;
}

void AnimationEditor::mRaiseFrameChanged() { GetAnimationPlayerController().SetFrameChanged(true); }

// Called when a scrub or a range drag ends, both of which switch DeraroModeActive off. It is
// switched on again if playback is stopped and the active tool is a DeraroTool; with no active
// tool the cast yields null and nothing happens.
void AnimationEditor::mHandOverDeraro() {
    AnimationPlayerController& player = GetAnimationPlayerController();
    if (player.GetPlaying() || !dynamic_cast<DeraroTool*>(GetActiveTool())) return;
    DeraroModeActive = true;
    player.SetFrameChanged(true);
}

// Runs a menu command now or parks it. There is one slot, so a second command chosen during the
// same press replaces the first. Commands capture the editor itself, and must therefore look up
// selection and tracks when they run, not when they are chosen.
void AnimationEditor::mRunCommand(std::function<void()> command) {
    // A command chosen while a press is held (a key drag owns keys of the tracks) runs at the
    // release, once every key is back in a track.
    if (sDopeSheetPressed) {
        mPendingCommand = std::move(command);
        return;
    }
    // Tracks may have gone since the list was made (an item deleted earlier in the frame).
    mCollectShownTracks();
    command();
}

// --- Draw ------------------------------------------------------------------------------------------

void AnimationEditor::Draw(const ImGuiID& windowId, const ImVec2& size) {
    mWindowId = windowId;
    mStyle = &ImGui::GetStyle();
    const float fh = ImGui::GetFrameHeight();
    mFrameSize = ImVec2{fh, fh};
    mLayout.FrameHeight = fh;
    // The menus work on the tracks of this frame, never on pointers kept from the last one.
    mCollectShownTracks();
    // These lists refer to rows by their index in mShownTracks, so they are emptied whenever that
    // list is rebuilt; old indices could name another track or none.
    mRowDrawn.assign(mShownTracks.size(), false);
    mHoveredKeys.clear();
    mKeyPoints.clear();
    if (ImGui::BeginMenuBar()) {
        mDrawMenuEntries();
        ImGui::Separator();
        mDrawFpsMenu();
        ImGui::EndMenuBar();
    }
    if (!ImGui::BeginChild(mHidden("AnimationEditor").c_str(), size, false, 0)) {
        // ImGui requires EndChild even when BeginChild returns false. Nothing after this runs in
        // such a frame, so a collapsed or clipped editor handles no dope sheet input.
        ImGui::EndChild();
        return;
    }
    // The draw list and position belong to the current window, so they are fetched after
    // BeginChild.
    mDrawList = ImGui::GetWindowDrawList();
    mWindowPos = ImGui::GetWindowPos();
    // The layout must exist before the controls, which place their ruler, marker and bars by it.
    mReadFrame();
    mDrawTimeControls();
    // A command or field above may have changed which tracks exist, so the list is taken again
    // before any of its pointers is used for a row.
    mCollectShownTracks();
    // Rows not drawn in this frame (closed tree nodes) are neither hovered nor in the box.
    mRowDrawn.assign(mShownTracks.size(), false);
    mHoveredKeys.clear();
    mKeyPoints.clear();
    mDrawDopeSheet();
    mDopeSheetInput();
    if (sContextMenuId != 0 && ImGui::BeginPopup(mHidden("DopeSheetContextMenu").c_str())) {
        // The same entries as in the menu bar, so both ways to a command share its enabling rules
        // and its postponement.
        mDrawMenuEntries();
        ImGui::EndPopup();
    }
    // ImGui's draw lists are good for the current frame, so the pointer is not left behind for
    // code that runs outside Draw.
    mDrawList = nullptr;
    mWindowPos = ImVec2{0.0f, 0.0f};
    ImGui::EndChild();
}

// Takes over the player's frame and range, repairs the visible range and derives the layout from
// them. It reads the cursor position, so it has to run before the first control is placed.
void AnimationEditor::mReadFrame() {
    AnimationPlayerController& player = GetAnimationPlayerController();
    mCurrentFrame = player.GetCurrentFrame();
    std::tie(mStartFrame, mEndFrame) = player.GetFrameRange();
    // Whoever wrote the visible range, the ruler divides by its width and loops over it.
    FrameRanges visible;
    visible.StartFrame = mStartFrame;
    visible.EndFrame = mEndFrame;
    visible.StartVisibleFrame = StartVisibleFrame;
    visible.EndVisibleFrame = std::clamp(EndVisibleFrame, -FrameRanges::FrameLimit, FrameRanges::FrameLimit);
    visible.KeepVisibleWidth();
    StartVisibleFrame = visible.StartVisibleFrame;
    EndVisibleFrame = visible.EndVisibleFrame;

    const float fh = mLayout.FrameHeight;
    const float left0 = mWindowPos.x + ImGui::GetCursorPosX();
    const float right0 = mWindowPos.x + ImGui::GetContentRegionMax().x;
    // The insets leave room for the number fields and half of the playhead marker. With a frame
    // height of 20 the bar starts 60 pixels in and the ruler 82, so a marker reaching 20 pixels to
    // each side still fits at the first frame.
    mLayout.RulerLeft = left0 + 4.0f * fh + 2.0f;
    mLayout.RulerRight = right0 - 4.0f * fh - 2.0f;
    const float width = mLayout.RulerRight - mLayout.RulerLeft;
    // A window narrower than the ruler's insets draws no ruler, grid or keys rather than divide
    // by a width of zero or less.
    mLayout.Ppf = width > 0.0f ? width / static_cast<float>(EndVisibleFrame - StartVisibleFrame) : 0.0f;
    // Ppr lays the whole frame range over the same ruler width, for the range slider. Counting at
    // least one frame avoids a division by zero when start and end are equal: 800 pixels over
    // frames 0 to 100 give 8 pixels per frame.
    const std::int64_t range = std::max<std::int64_t>(1, static_cast<std::int64_t>(mEndFrame) - mStartFrame);
    mLayout.Ppr = width > 0.0f ? width / static_cast<float>(range) : 0.0f;
    mMouse = ImGui::GetMousePos();
}

// --- Menus -----------------------------------------------------------------------------------------

void AnimationEditor::mDrawMenuEntries() {
    if (ImGui::MenuItem(mLabel("Create Key").c_str(), nullptr, false, !mSelectedTracks.empty()))
        mRunCommand([this] {
            mCreateKey();
            mRaiseFrameChanged();
        });
    if (ImGui::MenuItem(mLabel("Reset Key(s)").c_str(), nullptr, false, !mSelectedKeys.empty()))
        mRunCommand([this] {
            mResetKeys();
            mRaiseFrameChanged();
        });
    if (ImGui::MenuItem(mLabel("Delete Key(s)").c_str(), nullptr, false, !mSelectedKeys.empty()))
        mRunCommand([this] {
            mDeleteKeys();
            mRaiseFrameChanged();
        });
    ImGui::Separator();
    if (ImGui::BeginMenu(mLabel("Key(s) Interpolation").c_str(), !mSelectedKeys.empty())) {
        // The choice is kept until the nested menus are closed, and the command runs after the
        // last EndMenu. An empty side in KeyModes stands for a side the user did not choose.
        std::optional<KeyModes> chosen;
        if (ImGui::BeginMenu(mLabel("Incoming").c_str())) {
            for (const int mode : {Interpolation::Smooth, Interpolation::Linear, Interpolation::Stepped})
                if (ImGui::MenuItem(mLabel(InterpolationNames[mode].c_str()).c_str())) chosen = KeyModes{mode, std::nullopt};
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu(mLabel("Outgoing").c_str())) {
            for (const int mode : {Interpolation::Smooth, Interpolation::Linear})
                if (ImGui::MenuItem(mLabel(InterpolationNames[mode].c_str()).c_str())) chosen = KeyModes{std::nullopt, mode};
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu(mLabel("Incoming and Outgoing").c_str())) {
            if (ImGui::MenuItem(mLabel("Smooth").c_str())) chosen = KeyModes{Interpolation::Smooth, Interpolation::Smooth};
            if (ImGui::MenuItem(mLabel("Linear").c_str())) chosen = KeyModes{Interpolation::Linear, Interpolation::Linear};
            // Stepped fills the incoming side alone, in keeping with the Outgoing menu, which
            // offers Smooth and Linear.
            if (ImGui::MenuItem(mLabel("Stepped").c_str())) chosen = KeyModes{Interpolation::Stepped, std::nullopt};
            ImGui::EndMenu();
        }
        ImGui::EndMenu();
        if (chosen)
            mRunCommand([this, modes = *chosen] {
                // The menu was enabled by an earlier look at the selection. A postponed command
                // may find it empty, so it is tested again.
                if (mSelectedKeys.empty()) return;
                mSetKeysInterpolation(modes);
                mRaiseFrameChanged();
            });
    }
    ImGui::Separator();
    // Selecting changes no key or value, so the frame-changed flag is not raised here.
    if (ImGui::MenuItem(mLabel("Select All Keys").c_str())) mRunCommand([this] { mSelectAllKeys(); });
}

void AnimationEditor::mDrawFpsMenu() {
    if (!ImGui::BeginMenu(mLabel("Playback FPS").c_str(), true)) return;
    // A fresh copy is read each frame, while ImGui keeps the text being typed. The number reaches
    // the player when Enter is pressed, not at every digit.
    int fps = GetAnimationPlayerController().GetPlaybackFps();
    ImGui::SetNextItemWidth(4.0f * mFrameSize.x);
    if (ImGui::InputInt(mLabel("FPS").c_str(), &fps, 0, 0, ImGuiInputTextFlags_EnterReturnsTrue))
        SetPlaybackFpsChecked(fps);  // a rate the clock cannot play keeps the old one
    ImGui::EndMenu();
}

// --- Time controls ---------------------------------------------------------------------------------

void AnimationEditor::mDrawTimeControls() {
    const float fh = mLayout.FrameHeight;
    const float sp = mStyle->ItemSpacing.x;
    // Draws one number field and notes its centre. The value is a copy, so typing leaves the real
    // range alone until Enter; then the ranges are read afresh, changed by `apply` and written
    // together with their former state.
    const auto field = [&](const char* name, int value, float width, ImVec2& centre, auto&& apply) {
        ImGui::PushItemWidth(width);
        if (ImGui::InputInt(mHidden(name).c_str(), &value, 0, 0, ImGuiInputTextFlags_EnterReturnsTrue)) {
            FrameRanges ranges = FrameRanges::Read();
            const FrameRanges before = ranges;
            if (apply(ranges, value)) ranges.Write(before);  // a refused value keeps the old one
        }
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        centre = ImVec2{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
        ImGui::PopItemWidth();
    };
    field("StartFrame", mStartFrame, 3.0f * fh - sp, mLayout.StartFieldCentre,
          [](FrameRanges& r, int v) { return r.SetStartFrame(v); });
    ImGui::SameLine(0.0f, sp);
    mDrawTrackBar();
    ImGui::SameLine(0.0f, sp);
    field("EndFrame", mEndFrame, ImGui::GetContentRegionAvail().x - 1.0f, mLayout.EndFieldCentre,
          [](FrameRanges& r, int v) { return r.SetEndFrame(v); });
    field("StartVisibleFrame", StartVisibleFrame, 3.0f * fh - sp, mLayout.StartVisibleFieldCentre,
          [](FrameRanges& r, int v) { return r.SetStartVisibleFrame(v); });
    ImGui::SameLine(0.0f, sp);
    mDrawRangeSlider();
    ImGui::SameLine(0.0f, sp);
    field("EndVisibleFrame", EndVisibleFrame, ImGui::GetContentRegionAvail().x - 1.0f, mLayout.EndVisibleFieldCentre,
          [](FrameRanges& r, int v) { return r.SetEndVisibleFrame(v); });
    // A field may have moved the range: the rest of this Draw uses the values now in force.
    AnimationPlayerController& player = GetAnimationPlayerController();
    mCurrentFrame = player.GetCurrentFrame();
    std::tie(mStartFrame, mEndFrame) = player.GetFrameRange();
    const float width = mLayout.RulerRight - mLayout.RulerLeft;
    mLayout.Ppf = width > 0.0f ? width / static_cast<float>(EndVisibleFrame - StartVisibleFrame) : 0.0f;
    const std::int64_t range = std::max<std::int64_t>(1, static_cast<std::int64_t>(mEndFrame) - mStartFrame);
    mLayout.Ppr = width > 0.0f ? width / static_cast<float>(range) : 0.0f;
}

void AnimationEditor::mDrawTrackBar() {
    const float fh = mLayout.FrameHeight;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // Leaves three frame heights for the end field. ImGui refuses an invisible button of zero
    // width, hence the minimum of one pixel in a very narrow window.
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x - 3.0f * fh);
    ImGui::InvisibleButton(mHidden("TrackBarRegion").c_str(), ImVec2{width, fh});
    // Item queries refer to the last widget submitted. The rest of this function draws through the
    // draw list and adds no widget, so the click and release tests below still mean this button.
    const bool active = ImGui::IsItemActive(), hovered = ImGui::IsItemHovered();
    const float top = origin.y, bottom = origin.y + fh;
    mLayout.TrackBarMin = origin;
    mLayout.TrackBarMax = ImVec2{origin.x + width, bottom};
    const ImGuiCol background = active ? ImGuiCol_FrameBgActive : hovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg;
    mDrawList->AddRectFilled(origin, mLayout.TrackBarMax, ImGui::GetColorU32(background), mStyle->FrameRounding);
    // The ruler comes before the playhead so that the marker covers the marks and numbers under
    // it.
    mDrawRuler(top, bottom);

    const float playheadX = mKeyX(mCurrentFrame);
    // One pixel of slack on each side keeps the marker visible when rounding puts it just outside
    // the ruler.
    if (mLayout.Ppf > 0.0f && playheadX >= mLayout.RulerLeft - 1.0f && playheadX < mLayout.RulerRight + 1.0f) {
        const ImU32 grab = ImGui::GetColorU32(active ? ImGuiCol_SliderGrabActive : ImGuiCol_SliderGrab);
        const float quarter = Round(fh / 4.0f);
        mDrawList->AddRectFilled(ImVec2{playheadX - fh, top + quarter}, ImVec2{playheadX + fh, bottom - 2.0f}, grab,
                                 mStyle->GrabRounding);
        // The pointer is an equilateral triangle, whose height is 0.866 of its side. With a frame
        // height of 20 the height is 5 and the side about 5.77.
        const float side = quarter / 0.8660255f;
        mDrawList->AddTriangleFilled(ImVec2{playheadX, top}, ImVec2{playheadX - side / 2.0f, top + quarter},
                                     ImVec2{playheadX + side / 2.0f, top + quarter}, grab);
        CenteredText(mDrawList, playheadX, top + quarter, bottom - 2.0f, ImGui::GetColorU32(ImGuiCol_Text),
                     fmt::format("{}", mCurrentFrame));
    }

    AnimationPlayerController& player = GetAnimationPlayerController();
    const ImVec2 delta = ImGui::GetIO().MouseDelta;
    const bool moved = delta.x * delta.x + delta.y * delta.y >= 1e-5f;
    // A click moves the playhead at once; after that it follows pointer movement alone, so holding
    // still does not set the frame again and again. The button stays active outside its rectangle,
    // and mFrameAt keeps such positions within the visible range.
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left) || (ImGui::IsMouseDown(ImGuiMouseButton_Left) && active && moved)) {
        DeraroModeActive = false;
        player.SetCurrentFrame(mFrameAt(mMouse.x));
        player.SetFrameChanged(true);
    }
    // Scrubbing switched the mode off, and the release is the moment to hand it back.
    if (ImGui::IsItemDeactivated()) mHandOverDeraro();
}

void AnimationEditor::mDrawRuler(float top, float bottom) {
    if (!(mLayout.Ppf > 0.0f)) return;
    const float fh = mLayout.FrameHeight;
    const float ppf = mLayout.Ppf;
    const FrameGrid grid{StartVisibleFrame, EndVisibleFrame, mLayout.RulerLeft, ppf};
    const float quarter = Round(fh / 4.0f);
    // A class of numbers appears when its neighbours are at least 32 pixels apart. At 4 pixels per
    // frame tens are 40 apart and shown, while fives are 20 apart and left out.
    const bool numbers100 = Round(100.0f * ppf) >= 32.0f, numbers10 = Round(10.0f * ppf) >= 32.0f,
               numbers5 = Round(5.0f * ppf) >= 32.0f;
    grid.ForEach(grid.RulerStep(), [&](std::int64_t f) { return grid.RulerX(f); }, [&](int f, float x) {
        const int kind = FrameGrid::ClassOf(f);
        float length = 0.1875f * fh, alpha = 0.125f;
        // Tens and hundreds share one mark; they differ in when their numbers appear.
        if (kind >= 10) length = 0.375f * fh, alpha = 0.375f;
        else if (kind == 5) length = 0.25f * fh, alpha = 0.25f;
        mDrawList->AddLine(ImVec2{x, top - 1.0f}, ImVec2{x, top - 1.0f + length}, mTextAlpha(alpha), 1.0f);
        // Frame 0 is not subject to the spacing test.
        const bool number = f == 0 || (kind == 100 && numbers100) || (kind == 10 && numbers10) || (kind == 5 && numbers5);
        if (!number || kind == 1) return;
        if (kind == 5) {
            PushSmallFont();
            CenteredText(mDrawList, x, top + quarter, bottom - 2.0f, mTextAlpha(0.5f), fmt::format("{}", f));
            PopSmallFont();
        } else {
            CenteredText(mDrawList, x, top + quarter, bottom - 2.0f, mTextAlpha(0.625f), fmt::format("{}", f));
        }
    });
}

void AnimationEditor::mDrawRangeSlider() {
    const float fh = mLayout.FrameHeight;
    const float sp = mStyle->ItemSpacing.x;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x - 3.0f * fh);
    ImGui::InvisibleButton(mHidden("RangeSliderRegion").c_str(), ImVec2{width, fh});
    const bool active = ImGui::IsItemActive(), hovered = ImGui::IsItemHovered();
    mLayout.SliderMin = origin;
    mLayout.SliderMax = ImVec2{origin.x + width, origin.y + fh};
    const float left = mLayout.RulerLeft, ppr = mLayout.Ppr;
    // Frames are placed relative to the start of the whole range. With the ruler at 100, Ppr 2 and
    // range start 0, a visible range of 10 to 60 gives a bar from 120 to 220.
    const float a = Round(left + Round(ppr * static_cast<float>(static_cast<std::int64_t>(StartVisibleFrame) - mStartFrame)));
    const float b = Round(left + Round(ppr * static_cast<float>(static_cast<std::int64_t>(EndVisibleFrame) - mStartFrame)));
    const float y0 = origin.y + 2.0f, y1 = origin.y + fh - 2.0f;
    const ImVec2 barMin{a, y0}, barMax{b, y1};
    // The grips lie outside the bar, so even a very short bar leaves both ends to take hold of.
    const ImVec2 startMin{a - 2.0f * sp, y0}, startMax{a, y1};
    const ImVec2 endMin{b, y0}, endMax{b + 2.0f * sp, y1};
    // The Over marks are renewed only while the button is not held. They freeze at the press and
    // tell the drag code below which part to move, wherever the pointer goes. The Grab marks
    // affect just the grips' colour.
    if (active && hovered) {
        sRangeGrabStart = ImGui::IsMouseHoveringRect(startMin, startMax);
        sRangeGrabEnd = ImGui::IsMouseHoveringRect(endMin, endMax);
    } else if (!active && hovered) {
        sRangeOverBar = ImGui::IsMouseHoveringRect(barMin, barMax);
        sRangeOverStart = ImGui::IsMouseHoveringRect(startMin, startMax);
        sRangeOverEnd = ImGui::IsMouseHoveringRect(endMin, endMax);
    } else if (!active) {
        sRangeOverBar = sRangeOverStart = sRangeOverEnd = false;
    }

    const ImGuiCol background = active ? ImGuiCol_FrameBgActive : hovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg;
    mDrawList->AddRectFilled(origin, mLayout.SliderMax, ImGui::GetColorU32(background), mStyle->FrameRounding);
    mDrawList->AddRectFilled(barMin, barMax, ImGui::GetColorU32(active ? ImGuiCol_SliderGrabActive : ImGuiCol_SliderGrab));
    const auto grip = [](bool grabbed, bool over) {
        return ImGui::GetColorU32(grabbed ? ImGuiCol_ResizeGripActive : over ? ImGuiCol_ResizeGripHovered : ImGuiCol_ResizeGrip);
    };
    mDrawList->AddRectFilled(startMin, startMax, grip(sRangeGrabStart, sRangeOverStart), mStyle->GrabRounding,
                             ImDrawFlags_RoundCornersTopLeft | ImDrawFlags_RoundCornersBottomLeft);
    mDrawList->AddRectFilled(endMin, endMax, grip(sRangeGrabEnd, sRangeOverEnd), mStyle->GrabRounding,
                             ImDrawFlags_RoundCornersTopRight | ImDrawFlags_RoundCornersBottomRight);
    PushSmallFont();
    const std::string startText = fmt::format("{}", StartVisibleFrame), endText = fmt::format("{}", EndVisibleFrame);
    const float textHeight = ImGui::CalcTextSize(startText.c_str()).y;
    mDrawList->AddText(ImVec2{a, Round((y0 + y1 - textHeight) * 0.5f)}, mTextAlpha(0.625f), startText.c_str());
    mDrawList->AddText(ImVec2{b - ImGui::CalcTextSize(endText.c_str()).x, Round((y0 + y1 - textHeight) * 0.5f)},
                       mTextAlpha(0.625f), endText.c_str());
    PopSmallFont();
    // Marks the current frame on the scale of the whole range, which differs from the ruler's
    // scale above.
    const float x2 = Round(left + Round(ppr * static_cast<float>(static_cast<std::int64_t>(mCurrentFrame) - mStartFrame)));
    if (x2 >= left - 1.0f && x2 < mLayout.RulerRight + 1.0f)
        mDrawList->AddLine(ImVec2{x2, origin.y - 1.0f}, ImVec2{x2, origin.y + fh - 1.0f}, ImGui::GetColorU32(ImGuiCol_HeaderActive), 1.0f);

    if (ImGui::IsMouseDown(ImGuiMouseButton_Left) && active && ppr > 0.0f) {
        DeraroModeActive = false;
        // The first held frame stores the range; later ones restore it and apply the whole drag
        // distance again. Steps therefore do not add up rounding errors, and dragging back to the
        // press point brings the old range back.
        if (!sRangeDragging) {
            sRangeDragging = true;
            sRangeDragOrigin = {StartVisibleFrame, EndVisibleFrame};
        } else {
            std::tie(StartVisibleFrame, EndVisibleFrame) = sRangeDragOrigin;
        }
        // The negative threshold selects ImGui's default, so the distance reads as zero until the
        // pointer has clearly moved.
        const float dx = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left, -1.0f).x;
        // The count of whole frames, without its sign: at Ppr 2, dx = -7 is 3.5, rounded to 4. The
        // direction is taken from dx below.
        const std::int64_t n = TruncateToInt64(std::round(std::fabs(dx) / ppr));
        if (n > 0) {
            // 64-bit steps, clamped to the range, so no drag can overflow or leave the limits.
            std::int64_t vs = StartVisibleFrame, ve = EndVisibleFrame;
            const std::int64_t start = mStartFrame, end = mEndFrame, minimum = FrameRanges::MinVisibleWidth;
            // Moving an end inwards stops at the minimum width, and moving it outwards stops at
            // the limit of the frame range.
            if (sRangeOverStart) vs = dx > 0 ? std::min(vs + n, ve - minimum) : std::max(vs - n, start);
            if (sRangeOverEnd) ve = dx > 0 ? std::min(ve + n, end) : std::max(ve - n, vs + minimum);
            if (sRangeOverBar) {
                const std::int64_t w = ve - vs;
                if (dx > 0) {
                    // The leading end is clamped first and the other follows at the old width. In
                    // a range of 0 to 100, moving 20 to 50 right by 70 gives 70 to 100. The outer
                    // max keeps an end already past the limit from jumping back against the drag.
                    ve = std::max(std::min(ve + n, end), ve);
                    vs = ve - w;
                } else {
                    vs = std::min(std::max(vs - n, start), vs);
                    ve = vs + w;
                }
            }
            FrameRanges ranges = FrameRanges::Read();
            ranges.StartVisibleFrame = static_cast<int>(std::clamp<std::int64_t>(vs, -FrameRanges::FrameLimit, FrameRanges::FrameLimit));
            ranges.EndVisibleFrame = static_cast<int>(std::clamp<std::int64_t>(ve, -FrameRanges::FrameLimit, FrameRanges::FrameLimit));
            ranges.KeepVisibleWidth();
            StartVisibleFrame = ranges.StartVisibleFrame;
            EndVisibleFrame = ranges.EndVisibleFrame;
        }
    }
    // Cleared after the drag has been applied, because the step above still needs the Over marks
    // in its last frame.
    if (ImGui::IsItemDeactivated()) {
        sRangeOverBar = sRangeOverStart = sRangeOverEnd = sRangeGrabStart = sRangeGrabEnd = false;
        sRangeDragging = false;
        mHandOverDeraro();
    }
}

// --- Dope sheet ------------------------------------------------------------------------------------

void AnimationEditor::mCollectShownTracks() {
    mShownTracks.clear();
    // Rows follow the order of the selection, then that of each item's attributes. Ids whose item
    // is gone, hidden attributes and attributes without a track give no row.
    for (const std::uint64_t id : Registry::Selection) {
        SceneItem* item = Registry::FindSceneItem(id);
        if (!item) continue;
        for (Attribute& record : item->Attributes()) {
            if (record.Hidden) continue;
            if (AbstractAnimationTrack* track = FindAnimationTrack(TrackKeyOf(record))) mShownTracks.push_back(track);
        }
    }
}

void AnimationEditor::mDrawDopeSheet() {
    const float fh = mLayout.FrameHeight;
    const float top = ImGui::GetCursorScreenPos().y;
    // The content region is relative to the window, so the window position is added and the scroll
    // taken off to get a screen coordinate.
    const float bottom = mWindowPos.y + ImGui::GetContentRegionMax().y - ImGui::GetScrollY();
    mLayout.DopeSheetTop = top;
    mLayout.DopeSheetBottom = bottom;
    // These three pushes are undone together by PopStyleVar(3) below, so a change in their number
    // has to be made in both places.
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2{0.0f, 0.0f});
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2{0.0f, 0.5f});
    const ImVec2 frameSize{ImGui::GetContentRegionAvail().x, std::max(1.0f, ImGui::GetContentRegionMax().y - ImGui::GetCursorPosY())};
    if (ImGui::BeginChildFrame(ImGui::GetID(mHidden("DopeSheet").c_str()), frameSize, 0)) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const bool ruler = mLayout.Ppf > 0.0f;
        if (ruler) {
            const FrameGrid grid{StartVisibleFrame, EndVisibleFrame, mLayout.RulerLeft, mLayout.Ppf};
            // Grid lines need 8 pixels between neighbours. At 1 pixel per frame tens are 10 apart
            // and drawn, fives are 5 apart and skipped.
            const bool tens = 10.0f * mLayout.Ppf >= 8.0f, fives = 5.0f * mLayout.Ppf >= 8.0f;
            grid.ForEach(grid.GridStep(), [&](std::int64_t f) { return grid.GridX(f); }, [&](int f, float x) {
                const int kind = FrameGrid::ClassOf(f);
                if (kind == 1 || (kind == 10 && !tens) || (kind == 5 && !fives)) return;
                list->AddLine(ImVec2{x, top - 1.0f}, ImVec2{x, bottom - 1.0f}, mTextAlpha(kind == 5 ? 0.125f : 0.25f), 1.0f);
            });
        }
        for (std::size_t row = 0; row != mShownTracks.size(); ++row) {
            AbstractAnimationTrack& track = *mShownTracks[row];
            SceneItem* item = Registry::FindSceneItem(track.Key().ItemId);
            const Attribute* attribute = track.GetAttribute();
            // ImGui hashes the full label, name included, so renaming an item gives its row a new
            // open state. The item id separates items of the same name, and the track's own name
            // steps in when the attribute is gone.
            const std::string label = fmt::format("{}/{}##{}##{:X}", item ? item->Name : std::string{},
                                                  attribute ? attribute->Name : track.mName, track.Key().ItemId, mWindowId);
            ImGui::SetNextItemOpen(true, ImGuiCond_FirstUseEver);
            // A closed row keeps its old mRowRect and mRowHovered; mRowDrawn stays false to tell
            // that they are out of date.
            if (!ImGui::TreeNode(label.c_str())) continue;
            // Takes back the tree's indent so the row spans the full width. It is matched by the
            // Indent before TreePop.
            ImGui::Unindent(mStyle->IndentSpacing);
            ImGui::Dummy(ImVec2{ImGui::GetContentRegionAvail().x, fh});
            const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
            track.mRowRect = {min.x, max.y, max.x, min.y};
            track.mRowHovered = ImGui::IsItemHovered();
            mRowDrawn[row] = true;
            const bool selected = mSelectedTracks.contains(track.Key());
            list->AddRectFilled(min, max, ImGui::GetColorU32(selected ? ImGuiCol_Header : ImGuiCol_FrameBg));
            // Keys have to go into the dope sheet's own list to be clipped with it and drawn over
            // the row's background. The editor's list is put back at the end.
            mDrawList = list;
            if (ruler) mDrawKeys(track, row);
            ImGui::Indent(mStyle->IndentSpacing);
            ImGui::TreePop();
        }
        // Drawn after the rows so that the line passes over backgrounds and keys.
        const float playheadX = mKeyX(mCurrentFrame);
        if (ruler && playheadX >= mLayout.RulerLeft - 1.0f && playheadX < mLayout.RulerRight + 1.0f)
            list->AddLine(ImVec2{playheadX, top - 1.0f}, ImVec2{playheadX, bottom - 1.0f}, ImGui::GetColorU32(ImGuiCol_HeaderActive), 1.0f);
        if (mBoxSelecting) {
            const ImVec2 boxMin{mSelectionBox.x, mSelectionBox.y}, boxMax{mSelectionBox.z, mSelectionBox.w};
            list->AddRectFilled(boxMin, boxMax, ImGui::GetColorU32(ImGuiCol_Header));
            list->AddRect(boxMin, boxMax, ImGui::GetColorU32(ImGuiCol_HeaderActive), 0.0f, 0, 1.0f);
        }
    }
    // Needed even when BeginChildFrame returned false, as with EndChild; the style variables are
    // popped in either case.
    ImGui::EndChildFrame();
    ImGui::PopStyleVar(3);
    mDrawList = ImGui::GetWindowDrawList();
}

void AnimationEditor::mDrawKeys(AbstractAnimationTrack& track, std::size_t row) {
    const float yc = (track.mRowRect[1] + track.mRowRect[3]) * 0.5f;
    // During a drag the hover marks stay frozen, so a key does not lose its mark when the pointer
    // runs ahead of it.
    const bool updateHover = !ImGui::IsMouseDragging(ImGuiMouseButton_Left, -1.0f) && ImGui::IsWindowHovered();
    // Only the keys within the visible range (and a frame beyond, for glyphs at the edges).
    const auto first = track.mKeys.lower_bound(StartVisibleFrame == INT32_MIN ? StartVisibleFrame : StartVisibleFrame - 1);
    // The map is ordered by frame, so the loop can stop at the first key past the range. The sum
    // is made in 64 bits because the last visible frame plus one could overflow an int.
    for (auto it = first; it != track.mKeys.end() && it->first <= static_cast<std::int64_t>(EndVisibleFrame) + 1; ++it) {
        AbstractKeyframe& key = *it->second;
        const float x = mKeyX(it->first);
        if (!(x >= mLayout.RulerLeft - 1.0f && x < mLayout.RulerRight + 1.0f)) continue;
        // The hit area is a square reaching 6 pixels from the centre, the same as the radius of a
        // hovered glyph.
        if (updateHover) key.mHovered = mMouse.x >= x - 6.0f && mMouse.x <= x + 6.0f && mMouse.y >= yc - 6.0f && mMouse.y <= yc + 6.0f;
        const KeyRef ref{track.Key().ItemId, track.Key().AttributeId, it->first};
        if (key.mHovered) mHoveredKeys.emplace_back(row, it->first);
        // Records drawn keys alone; a key outside the visible range or in a closed row has no
        // point in this frame.
        mKeyPoints.emplace(ref, ImVec2{x, yc});
        mDrawGlyph(x, yc, key, mSelectedKeys.contains(ref));
    }
}

// A glyph is built from two halves, one per interpolation mode, so any pair of modes can be
// combined. A curved half means Smooth, a pointed one Linear and a narrow bar Stepped.
void AnimationEditor::mDrawGlyph(float x, float yc, const AbstractKeyframe& key, bool selected) {
    const float r = key.mHovered ? 6.0f : 5.0f, w = key.mHovered ? 3.0f : 2.0f;
    const ImVec2 c{x, yc};
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_PlotHistogram);
    constexpr float pi = 3.14159265358979f;
    // Each half is a path of its own, and both calls empty the path for the next. An unselected
    // key is stroked open, so no line shows where the halves meet.
    const auto finish = [&] {
        if (selected) mDrawList->PathFillConvex(colour);
        else mDrawList->PathStroke(colour, 0, 1.0f);
    };
    // Left half: the incoming mode.
    switch (key.mEaseIn) {
        // Two segments turn the arc into three points: bottom, far left and top. That is half a
        // diamond.
        case Interpolation::Linear: mDrawList->PathArcTo(c, r, pi / 2.0f, 3.0f * pi / 2.0f, 2); break;
        case Interpolation::Stepped:
            for (const ImVec2& p : {ImVec2{x, yc + r}, ImVec2{x - w, yc + r}, ImVec2{x - w, yc - r}, ImVec2{x, yc - r}})
                mDrawList->PathLineTo(p);
            break;
        // ImGui's fast arcs count in twelfths of a circle, clockwise from the right: 3 is the
        // bottom, 9 the top. The outgoing side goes on from 9 to 15, through the right, back to
        // the bottom.
        default: mDrawList->PathArcToFast(c, r, 3, 9); break;
    }
    finish();
    // Right half: the outgoing mode. Negative radii collapse to a point in this ImGui, so the
    // mirror images are drawn with positive radii over the right-hand angles.
    switch (key.mEaseOut) {
        case Interpolation::Linear: mDrawList->PathArcTo(c, r, -pi / 2.0f, pi / 2.0f, 2); break;
        case Interpolation::Stepped:
            for (const ImVec2& p : {ImVec2{x, yc + r}, ImVec2{x + w, yc + r}, ImVec2{x + w, yc - r}, ImVec2{x, yc - r}})
                mDrawList->PathLineTo(p);
            break;
        default: mDrawList->PathArcToFast(c, r, 9, 15); break;
    }
    finish();
}

// Where the key was drawn by the latest Draw, in screen pixels. The result is empty for a key that
// was not drawn, so callers must be ready for an existing key without a point.
std::optional<ImVec2> AnimationEditor::KeyPoint(const KeyRef& key) const {
    const auto found = mKeyPoints.find(key);
    if (found == mKeyPoints.end()) return std::nullopt;
    return found->second;
}

}  // namespace Plastivox
