// FrameGrid.h: FrameGrid, which frames of the visible range the animation editor's ruler and grid
// draw at a given spacing, and in which class.
#pragma once

#include <cmath>
#include <cstdint>

namespace Plastivox {

// Frames fall into classes by the largest of 100, 10, 5 and 1 that divides them (negative
// multiples count). A class is drawn only when its spacing is wide enough, so the loops visit
// only multiples of the smallest drawn class; where frames of the coarsest class lie closer than
// a pixel, the frames that share a pixel column are visited once (frame 0 always), so a range of
// two million frames costs what a hundred do.
struct FrameGrid {
    int StartVisibleFrame = 0;
    int EndVisibleFrame = 120;
    float Left = 0.0f;  // x of StartVisibleFrame
    float Ppf = 1.0f;   // pixels per visible frame, > 0

    static int ClassOf(int frame) {
        if (frame % 100 == 0) return 100;
        if (frame % 10 == 0) return 10;
        if (frame % 5 == 0) return 5;
        return 1;
    }

    // The ruler's rules: tens when round(10 ppf) >= 8, fives when round(5 ppf) >= 8, every frame
    // when ppf >= 8; hundreds always.
    int RulerStep() const {
        if (Ppf >= 8.0f) return 1;
        if (std::round(5.0f * Ppf) >= 8.0f) return 5;
        if (std::round(10.0f * Ppf) >= 8.0f) return 10;
        return 100;
    }
    // The grid's: tens when 10 ppf >= 8, fives when 5 ppf >= 8, no other single frames.
    int GridStep() const {
        if (5.0f * Ppf >= 8.0f) return 5;
        if (10.0f * Ppf >= 8.0f) return 10;
        return 100;
    }
    // x of a frame on the ruler, round(left + round(i ppf)), and in the grid, round(left + i ppf).
    float RulerX(std::int64_t frame) const {
        return std::round(Left + std::round(static_cast<float>(frame - StartVisibleFrame) * Ppf));
    }
    float GridX(std::int64_t frame) const { return std::round(Left + static_cast<float>(frame - StartVisibleFrame) * Ppf); }

    // Calls visit(frame, x) for the multiples of step in the visible range, in frame order, x by
    // the given function.
    template <typename X, typename Visit>
    void ForEach(int step, X&& xOf, Visit&& visit) const {
        const std::int64_t first = mCeilToMultiple(StartVisibleFrame, step);
        float lastX = -INFINITY;
        for (std::int64_t f = first; f <= EndVisibleFrame;) {
            const float x = xOf(f);
            if (x != lastX || f == 0) {
                visit(static_cast<int>(f), x);
                lastX = x;
            }
            std::int64_t next = f + step;
            if (static_cast<float>(step) * Ppf < 1.0f) {
                // Several multiples per pixel: jump near the first one of the next column.
                const double ahead = std::floor((static_cast<double>(lastX) + 0.5 - Left) / Ppf) - 1.0;
                const std::int64_t column = mCeilToMultiple(StartVisibleFrame + static_cast<std::int64_t>(ahead), step);
                if (column > next) next = column;
                if (f < 0 && next > 0) next = 0;
            }
            f = next;
        }
    }

private:
    static std::int64_t mCeilToMultiple(std::int64_t value, std::int64_t step) {
        const std::int64_t down = value / step * step;
        return down < value ? down + step : down;
    }
};

}  // namespace Plastivox
