#include "Animation/AnimationPlayerThread.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "AnimationFixture.h"
#include "Animation/TogglePlayback.h"

namespace Plastivox::AnimationTest {
namespace {

using namespace std::chrono_literals;

// Polls until the condition holds or a minute has passed; the tests wait for what the clock
// does, never for a fixed time, and the deadline is there only so that a broken clock fails
// instead of hanging (a starved machine can delay the clock thread by seconds).
template <typename Condition>
bool WaitFor(Condition&& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Milliseconds on the steady clock since `since`, rounded up: a bound on what the clock thread
// can have measured in the same interval.
std::int64_t MsSince(std::chrono::steady_clock::time_point since) {
    const auto elapsed = std::chrono::steady_clock::now() - since;
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() + 1;
}

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

using AnimationPlayerThreadTest = AnimationFixture;

TEST_F(AnimationPlayerThreadTest, NotStartedByItself) {
    // Building the clock (done by the fixture) starts no thread: binaries run without one.
    EXPECT_FALSE(Player().Thread.IsRunning());
    Player().SetPlaying(true);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Player().GetCurrentFrame(), 0);
    EXPECT_FALSE(Player().GetFrameChanged());
}

TEST_F(AnimationPlayerThreadTest, StartAndStopJoin) {
    for (int round = 0; round != 3; ++round) {
        SCOPED_TRACE(round);
        Player().Thread.Start();
        Player().Thread.Start();  // a second start changes nothing
        EXPECT_TRUE(Player().Thread.IsRunning());
        Player().Thread.Stop();
        EXPECT_FALSE(Player().Thread.IsRunning());
        Player().Thread.Stop();
    }
    // Waking a stopped clock returns at once.
    Player().Thread.Wake(true);
}

TEST_F(AnimationPlayerThreadTest, PlayingRaisesFrameChangedAndAdvances) {
    Player().SetPlaybackFps(1000);
    Player().Thread.Start();
    TogglePlayback();
    EXPECT_TRUE(WaitFor([] { return Player().GetFrameChanged(); }));
    EXPECT_TRUE(WaitFor([] { return Player().GetCurrentFrame() >= 20; }));
    TogglePlayback();
    EXPECT_FALSE(Player().GetPlaying());
}

TEST_F(AnimationPlayerThreadTest, StopFreezesTheFrameAndResumeContinuesFromIt) {
    Player().SetPlaybackFps(1000);
    Player().SetFrameRange(0, 1'000'000);
    Player().SetCurrentFrame(50);
    Player().Thread.Start();
    TogglePlayback();
    ASSERT_TRUE(WaitFor([] { return Player().GetCurrentFrame() >= 60; }));
    TogglePlayback();
    // Once TogglePlayback has returned, no frame computed while playing is written any more.
    const int frozen = Player().GetCurrentFrame();
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(Player().GetCurrentFrame(), frozen);
    Player().SetFrameChanged(false);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(Player().GetFrameChanged()) << "no raises while stopped";

    // Resumed, the clock writes frames from the frozen one on a fresh timer: never below it (not
    // from 50, not from StartFrame), never further on than the time since the resume allows (the
    // old timer would count the stop as well).
    const auto resumedAt = std::chrono::steady_clock::now();
    TogglePlayback();
    ASSERT_TRUE(WaitFor([] { return Player().GetFrameChanged(); }));
    const int first = Player().GetCurrentFrame();
    const std::int64_t bound = MsSince(resumedAt);
    EXPECT_GE(first, frozen);
    EXPECT_LE(first, frozen + bound);
    ASSERT_TRUE(WaitFor([&] { return Player().GetCurrentFrame() > frozen; }));
    TogglePlayback();
}

TEST_F(AnimationPlayerThreadTest, NewFpsAppliesAtTheNextStart) {
    // Started at 1 fps, the rate changed to 1000 while playing: the frames keep the rate read at
    // the start, at most one a second of the time measured here (1000 would give one a
    // millisecond), however long a loaded machine makes the wait.
    Player().SetPlaybackFps(1);
    Player().SetFrameRange(0, 1'000'000);
    Player().Thread.Start();
    const auto startedAt = std::chrono::steady_clock::now();
    TogglePlayback();
    ASSERT_TRUE(WaitFor([] { return Player().GetFrameChanged(); }));
    Player().SetPlaybackFps(1000);
    // The clock sleeps until the next frame boundary, a second away: past it, a clock that
    // re-read the rate would write a thousand frames a second.
    ASSERT_TRUE(WaitFor([] { return Player().GetCurrentFrame() >= 1; }));
    const int frame = Player().GetCurrentFrame();
    const std::int64_t seconds = MsSince(startedAt) / 1000;
    EXPECT_LE(frame, seconds + 1) << "the rate read at the start holds";
    TogglePlayback();
    // The next start reads 1000.
    const int stoppedAt = Player().GetCurrentFrame();
    TogglePlayback();
    EXPECT_TRUE(WaitFor([&] { return Player().GetCurrentFrame() >= stoppedAt + 20; }));
    TogglePlayback();
}

TEST_F(AnimationPlayerThreadTest, WrapsAtTheEndFrame) {
    Player().SetPlaybackFps(1000);
    Player().SetFrameRange(0, 10);
    Player().Thread.Start();
    TogglePlayback();
    int highest = 0;
    bool wrapped = false;
    ASSERT_TRUE(WaitFor([&] {
        const int frame = Player().GetCurrentFrame();
        EXPECT_GE(frame, 0);
        EXPECT_LT(frame, 10);
        wrapped = wrapped || frame < highest;
        highest = std::max(highest, frame);
        return wrapped;
    }));
    TogglePlayback();
}

TEST_F(AnimationPlayerThreadTest, UnplayableValuesHoldTheFrame) {
    Player().Thread.Start();
    Player().SetCurrentFrame(7);
    for (const auto& [fps, end] : {std::pair{0, 120}, std::pair{5000, 120}, std::pair{30, 0}}) {
        SCOPED_TRACE(fps);
        Player().SetPlaybackFps(fps);
        Player().SetFrameRange(0, end);
        Player().SetFrameChanged(false);
        TogglePlayback();
        // Nothing may happen, so there is no condition to wait for: a time in which a clock that
        // played these values anyway (30 fps over a range of 0, a rate clamped to 1000) would
        // have moved on. A loaded machine only makes the check weaker, never wrong.
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(Player().GetCurrentFrame(), 7);
        EXPECT_FALSE(Player().GetFrameChanged());
        TogglePlayback();
    }
    // And the clock still answers: a playable rate plays.
    Player().SetPlaybackFps(1000);
    Player().SetFrameRange(0, 1'000'000);
    TogglePlayback();
    EXPECT_TRUE(WaitFor([] { return Player().GetCurrentFrame() > 7; }));
    TogglePlayback();
}

TEST_F(AnimationPlayerThreadTest, PlayingSleepsBetweenFrames) {
    Player().SetPlaybackFps(30);
    Player().SetFrameRange(0, 1'000'000);
    Player().Thread.Start();
    TogglePlayback();
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    // At least 400 ms, and at least five frames played (a starved machine may take longer). CPU
    // time counts only what ran, so load does not inflate the fraction; a busy clock would use
    // a whole core (a fraction near 1).
    std::this_thread::sleep_for(400ms);
    ASSERT_TRUE(WaitFor([] { return Player().GetCurrentFrame() >= 5; }));
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    TogglePlayback();
    EXPECT_LT(cpu / wall, 0.2) << cpu << " s of CPU in " << wall << " s";
}

}  // namespace
}  // namespace Plastivox::AnimationTest
