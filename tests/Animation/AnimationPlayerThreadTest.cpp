#include "Animation/AnimationPlayerThread.h"

#include <sys/resource.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "AnimationFixture.h"
#include "Animation/TogglePlayback.h"

namespace Plastivox::AnimationTest {
namespace {

using namespace std::chrono_literals;

// Polls until the condition holds or five seconds have passed; the tests wait for what the clock
// does, never for a fixed time.
template <typename Condition>
bool WaitFor(Condition&& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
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

    TogglePlayback();
    ASSERT_TRUE(WaitFor([&] { return Player().GetCurrentFrame() > frozen; }));
    const int resumed = Player().GetCurrentFrame();
    TogglePlayback();
    // A fresh timer from the frozen frame, not from 50 and not from StartFrame.
    EXPECT_GT(resumed, frozen);
    EXPECT_LT(resumed, frozen + 1000);
}

TEST_F(AnimationPlayerThreadTest, NewFpsAppliesAtTheNextStart) {
    Player().SetPlaybackFps(1);  // a frame a second: nothing moves in this test's time
    Player().SetFrameRange(0, 1'000'000);
    Player().Thread.Start();
    TogglePlayback();
    ASSERT_TRUE(WaitFor([] { return Player().GetFrameChanged(); }));
    Player().SetPlaybackFps(1000);
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(Player().GetCurrentFrame(), 0) << "the rate read at the start holds";
    TogglePlayback();
    TogglePlayback();
    EXPECT_TRUE(WaitFor([] { return Player().GetCurrentFrame() >= 20; }));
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
        TogglePlayback();
        std::this_thread::sleep_for(40ms);
        EXPECT_EQ(Player().GetCurrentFrame(), 7);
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
    std::this_thread::sleep_for(400ms);
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    TogglePlayback();
    EXPECT_GE(Player().GetCurrentFrame(), 5);
    // A busy clock would use a whole core (a fraction near 1).
    EXPECT_LT(cpu / wall, 0.2) << cpu << " s of CPU in " << wall << " s";
}

}  // namespace
}  // namespace Plastivox::AnimationTest
