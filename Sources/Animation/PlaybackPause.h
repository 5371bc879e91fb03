// PlaybackPause.h: PlaybackPause, which holds the playback clock still for the length of a scope.
#pragma once

namespace Plastivox {

// For code that steps CurrentFrame itself (the OBJ-sequence, MDD and VDB-sequence exports): while
// the pause lives the clock writes no frame, so none of the stepped frames is overwritten. When
// playback was running, the destructor puts back the frame of the construction and then resumes
// playing from it. Nothing changes when playback was stopped. Deraro mode is left alone: the
// pause is not a stop. Pauses nest; only the outermost one acts. GUI thread.
class PlaybackPause {
public:
    PlaybackPause();
    ~PlaybackPause();
    PlaybackPause(const PlaybackPause&) = delete;
    PlaybackPause& operator=(const PlaybackPause&) = delete;

private:
    bool mWasPlaying = false;
    int mFrame = 0;
};

}  // namespace Plastivox
