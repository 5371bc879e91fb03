#include "Animation/ApplyAnimationFrame.h"

#include "Animation/AnimationPlayerController.h"
#include "Animation/AnimationTracks.h"
#include "Animation/FrameDependentItems.h"

namespace Plastivox {

void ApplyAnimationFrame() {
    AnimationPlayerController& player = GetAnimationPlayerController();
    if (!player.TakeFrameChanged()) return;
    SetFrameDependentItemsDirty();
    // One frame for every track: a frame the clock reaches meanwhile raises the flag again.
    const float frame = static_cast<float>(player.GetCurrentFrame());
    for (const auto& [key, track] : AnimationTracks) track->Evaluate(frame);
}

}  // namespace Plastivox
