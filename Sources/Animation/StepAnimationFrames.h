// StepAnimationFrames.h: StepAnimationFrames, the frame stepping of the exports that write one
// result per frame of the animation range (OBJ and VDB sequences, MDD caches).
#pragma once

#include <functional>

namespace Plastivox {

// With playback paused, sets every frame from the start to the end frame in turn, applies it and
// processes the changes as the frame loop does (redrawing the main viewport when there is one),
// then calls body(frame); a body that returns false ends the stepping. Afterwards, also when
// body throws, the current frame of the start is put back with FrameChanged raised, and playback
// resumes if it was running. The end frame is read afresh for every frame.
void StepAnimationFrames(const std::function<bool(int frame)>& body);

}  // namespace Plastivox
