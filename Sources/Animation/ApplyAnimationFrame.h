// ApplyAnimationFrame.h: ApplyAnimationFrame, which brings the scene to the animation player's
// current frame.
#pragma once

namespace Plastivox {

// When the player's FrameChanged is raised: lowers it (in the same locked access, so a raise
// that comes in meanwhile, from the clock or from an evaluated item, applies on the next call),
// queues the frame-dependent items and evaluates every track, in AnimationTracks order, at the
// CurrentFrame read once for all of them. Otherwise does nothing. Called by the frame loop and by
// the exporters that step through frames.
void ApplyAnimationFrame();

}  // namespace Plastivox
