#include "Animation/StepAnimationFrames.h"

#include "Animation/AnimationPlayerController.h"
#include "Animation/ApplyAnimationFrame.h"
#include "Animation/PlaybackPause.h"
#include "Items/Registry.h"
#include "Viewport.h"

namespace Plastivox {

namespace {

// Puts the frame back however the stepping ends.
class RestoreFrame {
public:
    explicit RestoreFrame(AnimationPlayerController& player) : mPlayer{player}, mFrame{player.GetCurrentFrame()} {}
    RestoreFrame(const RestoreFrame&) = delete;
    RestoreFrame& operator=(const RestoreFrame&) = delete;
    ~RestoreFrame() {
        mPlayer.SetCurrentFrame(mFrame);
        mPlayer.SetFrameChanged(true);
    }

private:
    AnimationPlayerController& mPlayer;
    int mFrame;
};

}  // namespace

void StepAnimationFrames(const std::function<bool(int frame)>& body) {
    // The clock must not overwrite the frames stepped here; playback resumes afterwards. The pause
    // outlives the restore, so the clock starts again from the restored frame.
    const PlaybackPause pause;
    AnimationPlayerController& player = GetAnimationPlayerController();
    const RestoreFrame restore{player};
    for (int frame = player.GetStartFrame(); frame <= player.GetEndFrame(); ++frame) {
        player.SetCurrentFrame(frame);
        player.SetFrameChanged(true);
        ApplyAnimationFrame();
        if (SceneChanged) {
            Registry::ProcessChanges();
            if (MainViewport) MainViewport->Draw();
            SceneChanged = false;
        }
        if (!body(frame)) break;
    }
}

}  // namespace Plastivox
