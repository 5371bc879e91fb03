// AnimationPlayerController.h: AnimationPlayerController, the global animation clock: its shared
// values, each behind its own mutex, and the clock thread.
#pragma once

#include <mutex>
#include <utility>

#include "Animation/AnimationPlayerThread.h"

namespace Plastivox {

// Every access locks the value's mutex around a single read or write: the clock thread writes
// CurrentFrame and FrameChanged while playing. No two of these mutexes are ever held at once.
// StartFrame and EndFrame are one pair under one mutex.
class AnimationPlayerController {
public:
    AnimationPlayerController() : Thread{*this} {}
    AnimationPlayerController(const AnimationPlayerController&) = delete;
    AnimationPlayerController& operator=(const AnimationPlayerController&) = delete;
    // The thread reads the values until it has been joined.
    ~AnimationPlayerController() { Thread.Stop(); }

    int GetCurrentFrame() {
        std::lock_guard lock{mCurrentFrameMutex};
        return CurrentFrame;
    }
    void SetCurrentFrame(int frame) {
        std::lock_guard lock{mCurrentFrameMutex};
        CurrentFrame = frame;
    }
    bool GetFrameChanged() {
        std::lock_guard lock{mFrameChangedMutex};
        return FrameChanged;
    }
    void SetFrameChanged(bool changed) {
        std::lock_guard lock{mFrameChangedMutex};
        FrameChanged = changed;
    }
    // FrameChanged as it was, lowered in the same locked access, so a raise that comes in after
    // it is kept for the next reader.
    bool TakeFrameChanged() {
        std::lock_guard lock{mFrameChangedMutex};
        const bool changed = FrameChanged;
        FrameChanged = false;
        return changed;
    }
    int GetStartFrame() {
        std::lock_guard lock{mFrameRangeMutex};
        return StartFrame;
    }
    int GetEndFrame() {
        std::lock_guard lock{mFrameRangeMutex};
        return EndFrame;
    }
    // {StartFrame, EndFrame}, read together.
    std::pair<int, int> GetFrameRange() {
        std::lock_guard lock{mFrameRangeMutex};
        return {StartFrame, EndFrame};
    }
    // Stores the pair as given; values from the user or a file go through FrameRanges first,
    // so the clock never sees a range it cannot play.
    void SetFrameRange(int start, int end) {
        std::lock_guard lock{mFrameRangeMutex};
        StartFrame = start;
        EndFrame = end;
    }
    int GetPlaybackFps() {
        std::lock_guard lock{mPlaybackFpsMutex};
        return PlaybackFps;
    }
    void SetPlaybackFps(int fps) {
        std::lock_guard lock{mPlaybackFpsMutex};
        PlaybackFps = fps;
    }
    bool GetPlaying() {
        std::lock_guard lock{mPlayingMutex};
        return Playing;
    }
    // Only TogglePlayback and the playback pause write Playing; they wake the clock after it.
    void SetPlaying(bool playing) {
        std::lock_guard lock{mPlayingMutex};
        Playing = playing;
    }
    // Negates Playing in one locked access and returns the old value.
    bool TogglePlaying() {
        std::lock_guard lock{mPlayingMutex};
        const bool old = Playing;
        Playing = !old;
        return old;
    }

    // Started and stopped by the program; see AnimationPlayerThread.
    AnimationPlayerThread Thread;

    int CurrentFrame = 0;
    bool FrameChanged = false;
    int StartFrame = 0;
    int EndFrame = 120;
    int PlaybackFps = 30;
    bool Playing = false;

    std::mutex mCurrentFrameMutex;
    std::mutex mFrameChangedMutex;
    std::mutex mFrameRangeMutex;
    std::mutex mPlaybackFpsMutex;
    std::mutex mPlayingMutex;
};

// The global clock, built on first use (its thread is not started by that).
AnimationPlayerController& GetAnimationPlayerController();

}  // namespace Plastivox
