/*
 * Checks what TogglePlayback does to the playing flag, DeraroModeActive and the player's
 * frame-changed flag. Starting clears the mode; stopping raises the mode and the frame-changed
 * flag when the DeraroTool is active, and neither with another tool or none.
 */
#include "Animation/TogglePlayback.h"

#include <gtest/gtest.h>

#include "AnimationFixture.h"
#include "Support/FakeTool.h"
#include "Tools/DeraroTool.h"

namespace Plastivox::AnimationTest {
namespace {

class TogglePlaybackTest : public AnimationFixture {
protected:
    // ToolMap keeps the address of the tool, so the tool must outlive its use there; the tests
    // pass members of the fixture.
    void Activate(AbstractTool& tool, std::uint64_t id) {
        ToolMap[id] = &tool;
        ActiveToolId = id;
    }
    DeraroTool mDeraro;
    FakeTool mMove{"Move"};
};

// Without a running clock the toggle only flips the flags, which is all that is tested here.
TEST_F(TogglePlaybackTest, StoppingWithTheDeraroToolHandsDeraroModeBack) {
    Activate(mDeraro, 5);
    DeraroModeActive = true;
    TogglePlayback();
    EXPECT_TRUE(Player().GetPlaying());
    EXPECT_FALSE(DeraroModeActive) << "starting always clears deraro mode";
    EXPECT_FALSE(Player().GetFrameChanged());
    TogglePlayback();
    EXPECT_FALSE(Player().GetPlaying());
    EXPECT_TRUE(DeraroModeActive);
    EXPECT_TRUE(Player().GetFrameChanged()) << "the mesh is refitted at the frame reached";
}

TEST_F(TogglePlaybackTest, StoppingWithAnotherToolRaisesNothing) {
    Activate(mMove, 2);
    // The mode is on before playback, so finding it off at the end shows that stopping goes by the
    // active tool and does not restore the earlier state.
    DeraroModeActive = true;
    TogglePlayback();
    EXPECT_FALSE(DeraroModeActive);
    TogglePlayback();
    EXPECT_FALSE(Player().GetPlaying());
    EXPECT_FALSE(DeraroModeActive);
    EXPECT_FALSE(Player().GetFrameChanged());
}

TEST_F(TogglePlaybackTest, StoppingWithNoToolRaisesNothing) {
    TogglePlayback();
    TogglePlayback();
    EXPECT_FALSE(DeraroModeActive);
    EXPECT_FALSE(Player().GetFrameChanged());
}

TEST_F(TogglePlaybackTest, WithTheClockRunning) {
    Activate(mDeraro, 5);
    Player().Thread.Start();
    Player().SetPlaybackFps(1000);
    TogglePlayback();
    TogglePlayback();
    // The frame is read twice after stopping; at 1000 fps a clock still running could move it
    // between the reads.
    const int frame = Player().GetCurrentFrame();
    EXPECT_TRUE(DeraroModeActive);
    EXPECT_TRUE(Player().GetFrameChanged());
    EXPECT_EQ(Player().GetCurrentFrame(), frame);
}

}  // namespace
}  // namespace Plastivox::AnimationTest
