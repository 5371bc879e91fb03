#include "Animation/PlaybackFrame.h"

namespace Plastivox {

std::int64_t PlaybackMsPerFrame(int fps) { return fps >= 1 && fps <= 1000 ? 1000 / fps : 0; }

int PlaybackFrame(int start, std::int64_t elapsedMs, int fps, int endFrame) {
    const std::int64_t msPerFrame = PlaybackMsPerFrame(fps);
    if (msPerFrame == 0 || endFrame <= 0) return start;
    const std::int64_t steps = elapsedMs > 0 ? elapsedMs / msPerFrame : 0;
    // start + steps can exceed 64 bits after years of playing; 128 bits hold any sum exactly.
    const __int128 frame = (static_cast<__int128>(start) + steps) % endFrame;
    return static_cast<int>(frame);
}

}  // namespace Plastivox
