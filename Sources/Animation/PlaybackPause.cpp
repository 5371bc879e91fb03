#include "Animation/PlaybackPause.h"

#include "Animation/AnimationPlayerController.h"

namespace Plastivox {

PlaybackPause::PlaybackPause() {
    AnimationPlayerController& player = GetAnimationPlayerController();
    mWasPlaying = player.GetPlaying();
    if (!mWasPlaying) return;
    player.SetPlaying(false);
    // Returns once a frame computed before the pause can no longer be written.
    player.Thread.Wake(true);
    mFrame = player.GetCurrentFrame();
}

PlaybackPause::~PlaybackPause() {
    if (!mWasPlaying) return;
    AnimationPlayerController& player = GetAnimationPlayerController();
    player.SetCurrentFrame(mFrame);
    player.SetFrameChanged(true);
    player.SetPlaying(true);
    player.Thread.Wake(false);
}

}  // namespace Plastivox
