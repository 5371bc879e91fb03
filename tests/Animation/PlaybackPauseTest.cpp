/*
 * Checks that a PlaybackPause stops a playing clock for as long as it is in scope and that
 * playback then resumes from the frame where the pause began. It works through construction and
 * destruction, so the inner braces in the tests mark its span. Tests that need a moving clock
 * start Player().Thread and then call TogglePlayback.
 */
#include "Animation/PlaybackPause.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "AnimationFixture.h"
#include "Animation/TogglePlayback.h"
#include "Items/MeshItem.h"
#include "Support/TestFiles.h"

namespace Plastivox::AnimationTest {
namespace {

// A file that cannot be opened yields an empty string, so two missing files would compare equal;
// the sequence test therefore also checks that the stopped file is not empty.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in{path, std::ios::binary};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using PlaybackPauseTest = AnimationFixture;

TEST_F(PlaybackPauseTest, StoppedNothingChanges) {
    Player().SetCurrentFrame(12);
    {
        const PlaybackPause pause;
        Player().SetCurrentFrame(30);
    }
    // With nothing playing, the frame set inside the scope stays; the pause does not bring 12
    // back.
    EXPECT_EQ(Player().GetCurrentFrame(), 30);
    EXPECT_FALSE(Player().GetPlaying());
    EXPECT_FALSE(Player().GetFrameChanged());
}

TEST_F(PlaybackPauseTest, HoldsTheClockAndResumesFromTheFrame) {
    Player().SetPlaybackFps(1000);
    Player().SetFrameRange(0, 1'000'000);
    Player().Thread.Start();
    DeraroModeActive = false;
    TogglePlayback();
    {
        const PlaybackPause pause;
        // The inner pause finds playback already stopped and is destroyed first, so resuming is
        // left to the outer one.
        const PlaybackPause nested;
        EXPECT_FALSE(Player().GetPlaying());
        // A clock counting up from 0 does not reach -50, so any write during the 30 ms sleep would
        // show.
        Player().SetCurrentFrame(-50);
        std::this_thread::sleep_for(std::chrono::milliseconds{30});
        EXPECT_EQ(Player().GetCurrentFrame(), -50) << "the clock writes nothing while paused";
    }
    EXPECT_TRUE(Player().GetPlaying());
    EXPECT_GE(Player().GetCurrentFrame(), 0) << "the frame of the pause's start is back";
    TogglePlayback();
}

// An OBJ sequence written while the clock plays fast equals one written while it is stopped.
TEST_F(PlaybackPauseTest, ObjSequenceDuringPlayback) {
    auto* mesh = new MeshItem(Registry::SceneRoot, "Mesh");
    Registry::AddItem(mesh, true);
    TFile object = mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>();
    object.Path = "/Cube";
    mesh->Attributes().Get(MeshItem::ObjectKey).Set<File>(object);
    mesh->Attributes().Get(MeshItem::WorldCoordsCacheKey).Set<Boolean>(true);
    Registry::ProcessChanges();
    // X runs from 0 to 10 over frames 0 to 10, so each frame has its own position and a file
    // written at the wrong frame would differ.
    auto& track = TrackOf<Float>(mesh->Attributes().Get(SceneItem::PositionXKey));
    PutKey(track, 0, Float{0.0f}, Interpolation::Linear, Interpolation::Linear);
    PutKey(track, 10, Float{10.0f}, Interpolation::Linear, Interpolation::Linear);
    Player().SetFrameRange(0, 10);
    Player().SetPlaybackFps(1000);

    const auto dir = Plastivox::Test::ScratchDirectory();
    std::filesystem::create_directories(dir / "stopped");
    std::filesystem::create_directories(dir / "playing");
    ASSERT_EQ(mesh->WriteObjSequence((dir / "stopped" / "mesh.obj").string()), "");
    Player().Thread.Start();
    TogglePlayback();
    ASSERT_EQ(mesh->WriteObjSequence((dir / "playing" / "mesh.obj").string()), "");
    EXPECT_TRUE(Player().GetPlaying());
    TogglePlayback();
    for (int frame = 0; frame <= 10; ++frame) {
        SCOPED_TRACE(frame);
        const std::string name = fmt::format("mesh_{:04}.obj", frame);
        const std::string stopped = ReadAll(dir / "stopped" / name);
        EXPECT_FALSE(stopped.empty());
        EXPECT_EQ(ReadAll(dir / "playing" / name), stopped);
    }
}

}  // namespace
}  // namespace Plastivox::AnimationTest
