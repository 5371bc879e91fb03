// PlaybackControl.h: PlaybackControl, the "Animation Playback Control" window: first, previous,
// play/pause, next and last frame, and the automatic-keying switch.
#pragma once

namespace Plastivox {

class PlaybackControl {
public:
    // Inside an ImGui frame, once per frame.
    static void Draw();
};

}  // namespace Plastivox
