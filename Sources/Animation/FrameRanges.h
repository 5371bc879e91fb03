// FrameRanges.h: FrameRanges, the frame range, the visible range and the current frame as one set
// of values, and the rules by which every writer of them (the editor's fields and range slider, a
// vertex-cache load) changes them.
#pragma once

#include <cstdint>

namespace Plastivox {

// Whatever the user types or a file holds, the rules keep: every frame within +-FrameLimit;
// StartFrame < EndFrame and EndFrame >= 1 (so the clock can wrap and the slider divide);
// EndVisibleFrame - StartVisibleFrame >= MinVisibleWidth (so the ruler can divide); the playback
// rate within 1..1000. A refused value changes nothing and the setter returns false. All
// arithmetic stays far from the int range.
struct FrameRanges {
    static constexpr int FrameLimit = 1'000'000;
    static constexpr int MinVisibleWidth = 10;
    static constexpr int MinFps = 1;
    static constexpr int MaxFps = 1000;

    int StartFrame = 0;
    int EndFrame = 120;
    int StartVisibleFrame = 0;
    int EndVisibleFrame = 120;
    int CurrentFrame = 0;

    // The clock's values and the visible globals as they are now (GUI thread).
    static FrameRanges Read();
    // Writes the frame range (one locked write), the visible globals and, when it changed, the
    // current frame with FrameChanged raised.
    void Write(const FrameRanges& before) const;

    // The start field: refused outside the limits or at or above EndFrame. The visible start
    // moves up to it, the visible end follows when passed, the current frame moves up to it.
    bool SetStartFrame(std::int64_t value);
    // The end field: refused outside the limits, below 1 or at or below StartFrame. The visible
    // end moves down to it, the visible start follows when passed, the current frame moves down
    // to it.
    bool SetEndFrame(std::int64_t value);
    // The visible start field: kept within StartFrame .. EndVisibleFrame - MinVisibleWidth.
    bool SetStartVisibleFrame(std::int64_t value);
    // The visible end field: kept within StartVisibleFrame + MinVisibleWidth .. EndFrame.
    bool SetEndVisibleFrame(std::int64_t value);
    // After something set EndVisibleFrame directly (a vertex cache showing its range): the
    // visible start moves down when the width would fall under MinVisibleWidth.
    void FitVisibleStart();
    // Restores the width rule after any write, moving the visible end.
    void KeepVisibleWidth();

    static bool IsFrameInLimits(std::int64_t value) { return value >= -FrameLimit && value <= FrameLimit; }
    static bool IsFpsPlayable(std::int64_t fps) { return fps >= MinFps && fps <= MaxFps; }
};

// The "FPS" field: stores a playable rate and returns true; refuses any other value.
bool SetPlaybackFpsChecked(std::int64_t fps);

}  // namespace Plastivox
