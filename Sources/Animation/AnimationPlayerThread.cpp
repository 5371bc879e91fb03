#include "Animation/AnimationPlayerThread.h"

#include <chrono>

#include "Animation/AnimationPlayerController.h"
#include "Animation/PlaybackFrame.h"

namespace Plastivox {

void AnimationPlayerThread::Start() {
    std::lock_guard lock{mMutex};
    if (mRunning) return;
    mStopRequested = false;
    mPassCount = mWakeCount;
    mRunning = true;
    mThread = std::thread{[this] { mRun(); }};
}

void AnimationPlayerThread::Stop() {
    {
        std::lock_guard lock{mMutex};
        if (!mRunning) return;
        mStopRequested = true;
    }
    mWakeCondition.notify_all();
    mThread.join();
    std::lock_guard lock{mMutex};
    mRunning = false;
    mStopRequested = false;
    mPassCondition.notify_all();
}

bool AnimationPlayerThread::IsRunning() {
    std::lock_guard lock{mMutex};
    return mRunning;
}

void AnimationPlayerThread::Wake(bool waitForPass) {
    std::unique_lock lock{mMutex};
    const std::uint64_t wake = ++mWakeCount;
    mWakeCondition.notify_all();
    if (!waitForPass) return;
    mPassCondition.wait(lock, [&] { return !mRunning || mStopRequested || mPassCount >= wake; });
}

void AnimationPlayerThread::mRun() {
    using Clock = std::chrono::steady_clock;
    bool wasPlaying = false;
    int start = 0;
    int fps = 0;
    Clock::time_point startTime;
    std::unique_lock lock{mMutex};
    std::uint64_t lastSeen = mWakeCount;
    while (!mStopRequested) {
        // Whatever was computed before this point has been written: tell a waiting Wake.
        const std::uint64_t seen = mWakeCount;
        mPassCount = seen;
        mPassCondition.notify_all();
        // Every wake comes with a change of Playing (a toggle, a pause). A stop and a new start
        // may both have come in before this pass reads Playing, so any wake counts as a fresh
        // start: the frame, the rate and the timer are taken again.
        if (seen != lastSeen) wasPlaying = false;
        lastSeen = seen;
        lock.unlock();

        const Clock::time_point now = Clock::now();
        Clock::time_point wakeAt = now + std::chrono::milliseconds{16};
        const bool playing = mPlayer.GetPlaying();
        if (playing) {
            if (!wasPlaying) {
                // Every start takes the frame reached and the rate of this moment.
                fps = mPlayer.GetPlaybackFps();
                start = mPlayer.GetCurrentFrame();
                startTime = now;
            }
            const std::int64_t msPerFrame = PlaybackMsPerFrame(fps);
            const int endFrame = mPlayer.GetEndFrame();
            if (msPerFrame > 0 && endFrame > 0) {
                const std::int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - startTime).count();
                mPlayer.SetCurrentFrame(PlaybackFrame(start, elapsed, fps, endFrame));
                mPlayer.SetFrameChanged(true);
                wakeAt = startTime + std::chrono::milliseconds{(elapsed / msPerFrame + 1) * msPerFrame};
            }
            // An unplayable rate or range leaves the frame where it is; the values are looked at
            // again every 16 ms.
        }
        wasPlaying = playing;

        lock.lock();
        mWakeCondition.wait_until(lock, wakeAt, [&] { return mStopRequested || mWakeCount != seen; });
    }
}

}  // namespace Plastivox
