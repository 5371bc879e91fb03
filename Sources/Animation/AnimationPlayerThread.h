// AnimationPlayerThread.h: AnimationPlayerThread, the playback clock's thread, which advances the
// current frame from the elapsed time while the animation plays.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Plastivox {

class AnimationPlayerController;

// Started by the program (the shell, at start-up), never by a static initialiser, so test and
// tool binaries run without a clock unless they start one. Idle, the thread looks at Playing
// every 16 ms; playing, it writes the frame and raises FrameChanged once per frame boundary and
// sleeps until the next one. Wake cuts either sleep short, so a stop or a toggle is seen at once.
//
// Its own mutex guards only the start/stop and wake bookkeeping; it is never held together with
// one of the clock values' mutexes.
class AnimationPlayerThread {
public:
    explicit AnimationPlayerThread(AnimationPlayerController& player) : mPlayer{player} {}
    AnimationPlayerThread(const AnimationPlayerThread&) = delete;
    AnimationPlayerThread& operator=(const AnimationPlayerThread&) = delete;
    ~AnimationPlayerThread() { Stop(); }

    // Starts the thread; nothing when it runs already. Normal scheduling priority.
    void Start();
    // Asks the thread to end, wakes it and joins it; nothing when it does not run. It may be
    // started again afterwards.
    void Stop();
    bool IsRunning();

    // Called after every change of Playing: the thread's next pass starts playback afresh (the
    // frame reached, the rate, a new timer) or stops it. With waitForPass, returns only once that
    // pass has begun, so that no frame computed before the call is still being written (a stop
    // or a pause then holds the frame). Returns at once when the thread does not run.
    void Wake(bool waitForPass);

private:
    void mRun();

    AnimationPlayerController& mPlayer;
    std::thread mThread;
    std::mutex mMutex;
    std::condition_variable mWakeCondition;  // towards the thread
    std::condition_variable mPassCondition;  // from the thread: a new pass began
    bool mRunning = false;
    bool mStopRequested = false;
    std::uint64_t mWakeCount = 0;  // calls of Wake so far
    std::uint64_t mPassCount = 0;  // mWakeCount seen at the start of the thread's latest pass
};

}  // namespace Plastivox
