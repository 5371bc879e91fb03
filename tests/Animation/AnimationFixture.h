// AnimationFixture.h: AnimationFixture, a fresh scene, no tracks and a stopped clock at its
// initial values for every animation test, and the helpers that build keyed items.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Animation/AnimationPlayerController.h"
#include "Animation/ApplyAnimationFrame.h"
#include "Animation/AnimationTrack.h"
#include "Animation/AnimationTracks.h"
#include "Animation/VisibleFrames.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Tools/DeraroToolState.h"
#include "Tools/ToolManager.h"

namespace Plastivox::AnimationTest {

// The clock as the program starts it: stopped, frames 0 to 120 at 30 fps, at frame 0, and the
// editor showing that range.
inline void ResetAnimationClock() {
    AnimationPlayerController& player = GetAnimationPlayerController();
    player.Thread.Stop();
    player.SetPlaying(false);
    player.SetFrameRange(0, 120);
    player.SetPlaybackFps(30);
    player.SetCurrentFrame(0);
    player.SetFrameChanged(false);
    StartVisibleFrame = 0;
    EndVisibleFrame = 120;
}

class AnimationFixture : public ::testing::Test {
protected:
    void SetUp() override { mReset(); }
    void TearDown() override { mReset(); }

    static AnimationPlayerController& Player() { return GetAnimationPlayerController(); }

    // A registered null item, processed.
    static NullItem* AddNull(const std::string& name = "Null") {
        auto* item = new NullItem(Registry::SceneRoot, name, Color4{1.0f}, Color4{1.0f});
        Registry::AddItem(item, true);
        Registry::ProcessChanges();
        SceneChanged = false;
        return item;
    }

    // The track of the record, made when missing.
    template <ValueKind K>
    static AnimationTrack<K>& TrackOf(Attribute& record) {
        CreateAnimationTrack(record);
        return dynamic_cast<AnimationTrack<K>&>(*FindAnimationTrack(TrackKeyOf(record)));
    }

    template <ValueKind K>
    static void PutKey(AnimationTrack<K>& track, int frame, K value, int easeIn = Interpolation::Smooth,
                       int easeOut = Interpolation::Smooth) {
        track.mKeys.insert_or_assign(frame, std::make_unique<Keyframe<K>>(std::move(value), easeIn, easeOut));
    }

    // Moves the clock to the frame and applies it.
    static void ApplyAt(int frame) {
        Player().SetCurrentFrame(frame);
        Player().SetFrameChanged(true);
        ApplyAnimationFrame();
    }

private:
    static void mReset() {
        GetAnimationPlayerController().Thread.Stop();
        Registry::NewScene("World");
        Registry::ProcessChanges();
        SceneChanged = false;
        ResetAnimationClock();
        DeraroModeActive = false;
        ActiveToolId = 0;
        ToolMap.clear();
    }
};

}  // namespace Plastivox::AnimationTest
