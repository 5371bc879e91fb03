// TogglePlayback.h: TogglePlayback, which starts and stops the animation and hands deraro mode
// over with it.
#pragma once

namespace Plastivox {

// Negates Playing and wakes the clock. Starting clears DeraroModeActive. Stopping returns once
// the clock has stopped writing frames, so the frame reached stays current; when the active tool
// is the deraro tool it then sets DeraroModeActive and raises FrameChanged, so the mesh is
// refitted at the frame shown. Stopping with any other tool active raises nothing.
// GUI thread (the playback panel's button, the Space key).
void TogglePlayback();

}  // namespace Plastivox
