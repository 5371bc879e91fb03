// PlaybackFrame.h: PlaybackFrame, the frame the playback clock shows after some time of playing.
#pragma once

#include <cstdint>

namespace Plastivox {

// The frame reached elapsedMs milliseconds after playback started at `start`: one frame per
// 1000 / fps milliseconds (truncated, so 30 fps steps every 33 ms), wrapped by the remainder of
// endFrame with the sign of the dividend (so playback wraps to 0, never to the start frame, and
// a negative start counts up through the negative frames). Exact over the whole 64-bit range of
// elapsedMs. Returns `start` unchanged when fps lies outside 1..1000 or endFrame <= 0, and treats
// a negative elapsed time as 0: the clock then does not advance.
int PlaybackFrame(int start, std::int64_t elapsedMs, int fps, int endFrame);

// 1000 / fps for a playable rate, 0 otherwise.
std::int64_t PlaybackMsPerFrame(int fps);

}  // namespace Plastivox
