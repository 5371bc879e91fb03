/*
 * Edits the frame values on a plain copy: Read takes a snapshot of the clock and the visible
 * globals, the setters change the copy, and Write publishes it. A setter tests the limits on the
 * 64-bit value before narrowing it to int, so a refusal leaves the copy untouched. The setters of
 * the frame range also pull the visible range and the current frame along.
 */
#include "Animation/FrameRanges.h"

#include <algorithm>

#include "Animation/AnimationPlayerController.h"
#include "Animation/VisibleFrames.h"

namespace Plastivox {

FrameRanges FrameRanges::Read() {
    AnimationPlayerController& player = GetAnimationPlayerController();
    FrameRanges ranges;
    const auto [start, end] = player.GetFrameRange();
    ranges.StartFrame = start;
    ranges.EndFrame = end;
    ranges.StartVisibleFrame = ::Plastivox::StartVisibleFrame;
    ranges.EndVisibleFrame = ::Plastivox::EndVisibleFrame;
    ranges.CurrentFrame = player.GetCurrentFrame();
    return ranges;
}

void FrameRanges::Write(const FrameRanges& before) const {
    AnimationPlayerController& player = GetAnimationPlayerController();
    if (StartFrame != before.StartFrame || EndFrame != before.EndFrame) player.SetFrameRange(StartFrame, EndFrame);
    ::Plastivox::StartVisibleFrame = StartVisibleFrame;
    ::Plastivox::EndVisibleFrame = EndVisibleFrame;
    // Comparing with the snapshot keeps an edit of another field from putting back a frame the
    // clock has since moved past.
    if (CurrentFrame != before.CurrentFrame) {
        player.SetCurrentFrame(CurrentFrame);
        player.SetFrameChanged(true);
    }
}

bool FrameRanges::SetStartFrame(std::int64_t value) {
    if (!IsFrameInLimits(value) || value >= EndFrame) return false;
    const int v = static_cast<int>(value);
    StartFrame = v;
    StartVisibleFrame = std::max(StartVisibleFrame, v);
    // With 0..120 visible, a start of 200 gives 200..210. A start of 115 leaves only 5 frames,
    // which KeepVisibleWidth widens to 115..125, even past EndFrame.
    if (v > EndVisibleFrame) EndVisibleFrame = StartVisibleFrame + MinVisibleWidth;
    if (v > CurrentFrame) CurrentFrame = v;
    KeepVisibleWidth();
    return true;
}

bool FrameRanges::SetEndFrame(std::int64_t value) {
    if (!IsFrameInLimits(value) || value < 1 || value <= StartFrame) return false;
    const int v = static_cast<int>(value);
    EndFrame = v;
    EndVisibleFrame = std::min(EndVisibleFrame, v);
    if (v < StartVisibleFrame) StartVisibleFrame = EndVisibleFrame - MinVisibleWidth;
    if (v < CurrentFrame) CurrentFrame = v;
    // Moves the start, because the end was just placed at the limit; SetStartFrame calls
    // KeepVisibleWidth for the opposite reason.
    FitVisibleStart();
    return true;
}

bool FrameRanges::SetStartVisibleFrame(std::int64_t value) {
    if (!IsFrameInLimits(value)) return false;
    // The width bound is applied last and so wins over StartFrame: with the visible end at 120,
    // 115 becomes 110.
    StartVisibleFrame = std::min(std::max(static_cast<int>(value), StartFrame), EndVisibleFrame - MinVisibleWidth);
    return true;
}

bool FrameRanges::SetEndVisibleFrame(std::int64_t value) {
    if (!IsFrameInLimits(value)) return false;
    EndVisibleFrame = std::max(std::min(static_cast<int>(value), EndFrame), StartVisibleFrame + MinVisibleWidth);
    return true;
}

void FrameRanges::FitVisibleStart() {
    EndVisibleFrame = std::clamp(EndVisibleFrame, -FrameLimit, FrameLimit);
    if (EndVisibleFrame - StartVisibleFrame < MinVisibleWidth) StartVisibleFrame = EndVisibleFrame - MinVisibleWidth;
}

void FrameRanges::KeepVisibleWidth() {
    StartVisibleFrame = std::clamp(StartVisibleFrame, -FrameLimit, FrameLimit);
    if (EndVisibleFrame - StartVisibleFrame < MinVisibleWidth) EndVisibleFrame = StartVisibleFrame + MinVisibleWidth;
}

bool SetPlaybackFpsChecked(std::int64_t fps) {
    if (!FrameRanges::IsFpsPlayable(fps)) return false;
    GetAnimationPlayerController().SetPlaybackFps(static_cast<int>(fps));
    return true;
}

}  // namespace Plastivox
