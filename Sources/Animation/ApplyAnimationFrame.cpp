#include "Animation/ApplyAnimationFrame.h"

#include "Animation/AnimationPlayerController.h"
#include "Animation/AnimationTracks.h"
#include "Animation/FrameDependentItems.h"

namespace Plastivox {

void ApplyAnimationFrame() {
    AnimationPlayerController& player = GetAnimationPlayerController();
    if (!player.GetFrameChanged()) return;
    SetFrameDependentItemsDirty();
    // The clock thread may move the frame meanwhile: it is read afresh for each track.
    for (auto& [key, track] : AnimationTracks) track->Evaluate(player.GetCurrentFrame());
    player.SetFrameChanged(false);
}

}  // namespace Plastivox
