// AnimationPlayerController.h: AnimationPlayerController, the global animation clock's shared
// values, each behind its own mutex.
#pragma once

#include <QMutex>

namespace Plastivox {

// Every access locks the value's mutex around a single read or write: the clock thread writes
// CurrentFrame and FrameChanged while playing.
class AnimationPlayerController {
public:
    int GetCurrentFrame() {
        QMutexLocker lock{&mCurrentFrameMutex};
        return CurrentFrame;
    }
    void SetCurrentFrame(int frame) {
        QMutexLocker lock{&mCurrentFrameMutex};
        CurrentFrame = frame;
    }
    bool GetFrameChanged() {
        QMutexLocker lock{&mFrameChangedMutex};
        return FrameChanged;
    }
    void SetFrameChanged(bool changed) {
        QMutexLocker lock{&mFrameChangedMutex};
        FrameChanged = changed;
    }
    int GetStartFrame() {
        QMutexLocker lock{&mFrameRangeMutex};
        return StartFrame;
    }
    int GetEndFrame() {
        QMutexLocker lock{&mFrameRangeMutex};
        return EndFrame;
    }
    void SetFrameRange(int start, int end) {
        QMutexLocker lock{&mFrameRangeMutex};
        StartFrame = start;
        EndFrame = end;
    }
    int GetPlaybackFps() {
        QMutexLocker lock{&mPlaybackFpsMutex};
        return PlaybackFps;
    }
    void SetPlaybackFps(int fps) {
        QMutexLocker lock{&mPlaybackFpsMutex};
        PlaybackFps = fps;
    }
    bool GetPlaying() {
        QMutexLocker lock{&mPlayingMutex};
        return Playing;
    }
    void SetPlaying(bool playing) {
        QMutexLocker lock{&mPlayingMutex};
        Playing = playing;
    }

    int CurrentFrame = 0;
    bool FrameChanged = false;
    int StartFrame = 0;
    int EndFrame = 120;
    int PlaybackFps = 30;
    bool Playing = false;

    QMutex mCurrentFrameMutex;
    QMutex mFrameChangedMutex;
    QMutex mFrameRangeMutex;
    QMutex mPlaybackFpsMutex;
    QMutex mPlayingMutex;
};

// The global clock. The clock thread belongs to the animation code.
AnimationPlayerController& GetAnimationPlayerController();

}  // namespace Plastivox
