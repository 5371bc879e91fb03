#include "Animation/ApplyAnimationFrame.h"

#include "Animation/AnimationPlayerController.h"
#include "Animation/FrameDependentItems.h"

namespace Plastivox {

void ApplyAnimationFrame() {
    AnimationPlayerController& player = GetAnimationPlayerController();
    if (!player.GetFrameChanged()) return;
    SetFrameDependentItemsDirty();
    // The tracks are evaluated here once the track classes can evaluate themselves at a frame.
    player.SetFrameChanged(false);
}

}  // namespace Plastivox
