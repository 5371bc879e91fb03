/*
 * Checks how a start frame and elapsed milliseconds become the frame to show, through a table of
 * cases, and the whole-millisecond step behind it. The elapsed time is divided by the step, added
 * to the start and wrapped by remainder at the end frame.
 */
#include "Animation/PlaybackFrame.h"

#include <climits>
#include <cstdint>

#include <gtest/gtest.h>

using namespace Plastivox;

namespace {

// One row of the table. At 30 fps, 3959 / 33 is 119 and 3960 / 33 is 120, which wraps to 0 at end
// frame 120. The remainder keeps its sign, so -5 plus two steps gives -3. Rows named Holds expect
// the start frame back.
struct PlaybackCase {
    const char* Name;
    int Start;
    std::int64_t ElapsedMs;
    int Fps;
    int EndFrame;
    int Expected;
};

// 30 fps steps every 33 ms (1000 / 30 truncated).
constexpr PlaybackCase kCases[] = {
    {"AtStart", 0, 0, 30, 120, 0},
    {"FrameThreeAfter99Ms", 0, 99, 30, 120, 3},
    {"JustBeforeFrameThree", 0, 98, 30, 120, 2},
    {"WrapsTo0After3960Ms", 0, 3960, 30, 120, 0},
    {"LastFrameBeforeTheWrap", 0, 3959, 30, 120, 119},
    {"ContinuesFromTheStartFrame", 50, 330, 30, 120, 60},
    {"StartAboveTheEndWraps", 200, 0, 30, 120, 80},
    {"NegativeStartCountsUp", -5, 66, 30, 120, -3},
    {"NegativeStartReachesZero", -2, 66, 30, 120, 0},
    {"Fps24Steps41Ms", 0, 82, 24, 120, 2},
    {"Fps60Steps16Ms", 0, 160, 60, 120, 10},
    {"Fps1000StepsEveryMs", 0, 119, 1000, 120, 119},
    {"Over2To31Ms", 0, (std::int64_t{1} << 31) + 33, 30, 120, static_cast<int>((((std::int64_t{1} << 31) + 33) / 33) % 120)},
    {"LargestElapsedFromLargestStart", INT_MAX, INT64_MAX, 1000, 7,
     static_cast<int>((static_cast<__int128>(INT_MAX) + INT64_MAX) % 7)},
    {"NegativeElapsedHolds", 4, -100, 30, 120, 4},
    {"FpsZeroHolds", 17, 5000, 0, 120, 17},
    {"FpsNegativeHolds", 17, 5000, -30, 120, 17},
    {"FpsAbove1000Holds", 17, 5000, 1001, 120, 17},
    {"EndFrameZeroHolds", 17, 5000, 30, 0, 17},
    {"EndFrameNegativeHolds", 17, 5000, 30, -1, 17},
    {"IntMinStartWithEndOne", INT_MIN, 1000, 30, 1, 0},
};

TEST(PlaybackFrameTest, Table) {
    for (const PlaybackCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PlaybackFrame(c.Start, c.ElapsedMs, c.Fps, c.EndFrame), c.Expected);
    }
}

TEST(PlaybackFrameTest, MsPerFrameTruncates) {
    EXPECT_EQ(PlaybackMsPerFrame(30), 33);
    EXPECT_EQ(PlaybackMsPerFrame(24), 41);
    EXPECT_EQ(PlaybackMsPerFrame(60), 16);
    EXPECT_EQ(PlaybackMsPerFrame(1000), 1);
    EXPECT_EQ(PlaybackMsPerFrame(0), 0);
    // 1000 / 1001 truncates to 0, and a step of 0 cannot be divided by, which is why the table
    // expects such rates to hold the frame.
    EXPECT_EQ(PlaybackMsPerFrame(1001), 0);
    EXPECT_EQ(PlaybackMsPerFrame(INT_MIN), 0);
}

}  // namespace
