/*
 * Flips the playing state, wakes the clock, then updates deraro mode from the previous state.
 */
#include "Animation/TogglePlayback.h"

#include "Animation/AnimationPlayerController.h"
#include "Tools/DeraroTool.h"
#include "Tools/DeraroToolState.h"
#include "Tools/ToolManager.h"

namespace Plastivox {

void TogglePlayback() {
    AnimationPlayerController& player = GetAnimationPlayerController();
    const bool wasPlaying = player.TogglePlaying();
    // Waits only when stopping, so FrameChanged below is raised for the final frame.
    player.Thread.Wake(wasPlaying);
    if (!wasPlaying) {
        DeraroModeActive = false;
        return;
    }
    if (dynamic_cast<DeraroTool*>(GetActiveTool())) {
        DeraroModeActive = true;
        player.SetFrameChanged(true);
    }
}

}  // namespace Plastivox
