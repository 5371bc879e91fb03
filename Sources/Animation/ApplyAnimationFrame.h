// ApplyAnimationFrame.h: ApplyAnimationFrame, which brings the scene to the animation player's
// current frame.
#pragma once

namespace Plastivox {

// When the player's FrameChanged is raised: queues the frame-dependent items, evaluates the
// animation tracks at CurrentFrame, then lowers FrameChanged. Otherwise does nothing. Called by
// the frame loop and by the exporters that step through frames.
void ApplyAnimationFrame();

}  // namespace Plastivox
