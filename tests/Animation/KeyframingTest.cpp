/*
 * Tests creating, replacing, deleting and finding keys through an attribute, at the player's
 * current frame or at a frame passed in. The tests that key a value work on a null item's X
 * position and call TrackOf first, since the key functions write nothing for an attribute without
 * a track. Keys are then read back from mKeys, which is indexed by frame, and cast to the value
 * type to see their value and easing.
 */
#include "Animation/Keyframing.h"

#include <gtest/gtest.h>

#include "AnimationFixture.h"
#include "Animation/ApplyAnimationFrame.h"
#include "Animation/AutoKey.h"

namespace Plastivox::AnimationTest {
namespace {

using KeyframingTest = AnimationFixture;

TEST_F(KeyframingTest, AutoKeyIsOnAtStart) { EXPECT_TRUE(AutoKey); }

TEST_F(KeyframingTest, NothingForAnAttributeWithoutATrack) {
    NullItem* item = AddNull();
    Attribute& x = item->Attributes().Get(SceneItem::PositionXKey);
    CreateKeyframe(x);
    CreateKeyframe(x, 4);
    DeleteKeyframe(x);
    ReplaceKeyframe(x, 3);
    EXPECT_FALSE(HasKeyframeAtCurrentFrame(TrackKeyOf(x)));
    EXPECT_FALSE(HasKeyframeAtCurrentFrame(TrackKeyOf(x), 4));
    EXPECT_TRUE(AnimationTracks.empty()) << "no empty entry is left behind";
}

TEST_F(KeyframingTest, CreateKeepsAnExistingKeyAndReplaceTakesTheNewValue) {
    NullItem* item = AddNull();
    Attribute& x = item->Attributes().Get(SceneItem::PositionXKey);
    auto& track = TrackOf<Float>(x);
    Player().SetCurrentFrame(6);
    x.Set<Float>(2.0f);
    CreateKeyframe(x);
    ASSERT_TRUE(HasKeyframeAtCurrentFrame(TrackKeyOf(x)));
    auto& key = static_cast<Keyframe<Float>&>(*track.mKeys.at(6));
    // Both easings are moved off Smooth so that a kept key can be told from a rebuilt one:
    // CreateKeyframe must leave 2.0 and Stepped, ReplaceKeyframe must give 5.0 and Smooth on both
    // sides.
    key.mEaseIn = Interpolation::Linear;
    key.mEaseOut = Interpolation::Stepped;

    x.Set<Float>(5.0f);
    CreateKeyframe(x);
    EXPECT_EQ(static_cast<Keyframe<Float>&>(*track.mKeys.at(6)).mValue->Data, 2.0f);
    EXPECT_EQ(track.mKeys.at(6)->mEaseOut, Interpolation::Stepped);

    ReplaceKeyframe(x);
    const auto& replaced = static_cast<Keyframe<Float>&>(*track.mKeys.at(6));
    EXPECT_EQ(replaced.mValue->Data, 5.0f);
    EXPECT_EQ(replaced.mEaseIn, Interpolation::Smooth);
    EXPECT_EQ(replaced.mEaseOut, Interpolation::Smooth);

    // The same through DeleteKeyframe then CreateKeyframe.
    x.Set<Float>(7.0f);
    DeleteKeyframe(x);
    EXPECT_FALSE(HasKeyframeAtCurrentFrame(TrackKeyOf(x)));
    CreateKeyframe(x);
    EXPECT_EQ(static_cast<Keyframe<Float>&>(*track.mKeys.at(6)).mValue->Data, 7.0f);
}

TEST_F(KeyframingTest, ExplicitFramesIncludingNegativeOnes) {
    NullItem* item = AddNull();
    Attribute& x = item->Attributes().Get(SceneItem::PositionXKey);
    auto& track = TrackOf<Float>(x);
    x.Set<Float>(1.5f);
    CreateKeyframe(x, -5);
    CreateKeyframe(x, 40);
    EXPECT_TRUE(HasKeyframeAtCurrentFrame(TrackKeyOf(x), -5));
    EXPECT_TRUE(HasKeyframeAtCurrentFrame(TrackKeyOf(x), 40));
    EXPECT_FALSE(HasKeyframeAtCurrentFrame(TrackKeyOf(x)));
    Player().SetCurrentFrame(-5);
    EXPECT_TRUE(HasKeyframeAtCurrentFrame(TrackKeyOf(x)));
    DeleteKeyframe(x);
    EXPECT_FALSE(HasKeyframeAtCurrentFrame(TrackKeyOf(x), -5));
    EXPECT_EQ(track.mKeys.size(), 1u);
}

TEST_F(KeyframingTest, KeyOperationsFlagNothing) {
    NullItem* item = AddNull();
    Attribute& x = item->Attributes().Get(SceneItem::PositionXKey);
    TrackOf<Float>(x);
    // The flags are lowered just before the key operations, so nothing raised by adding the item
    // and its track, or by ProcessChanges, is mistaken for their effect.
    x.Changed = false;
    Registry::ProcessChanges();
    x.Changed = false;
    SceneChanged = false;
    CreateKeyframe(x);
    ReplaceKeyframe(x);
    DeleteKeyframe(x);
    EXPECT_FALSE(x.Changed);
    EXPECT_FALSE(SceneChanged);
    EXPECT_FALSE(Player().GetFrameChanged());
}

TEST_F(KeyframingTest, DeletingTheLastKeyLeavesAnEmptyTrackThatWritesNothing) {
    NullItem* item = AddNull();
    Attribute& x = item->Attributes().Get(SceneItem::PositionXKey);
    auto& track = TrackOf<Float>(x);
    CreateKeyframe(x);
    DeleteKeyframe(x);
    EXPECT_TRUE(track.mKeys.empty());
    // Deleting the last key removes only the key; the track keeps its entry in AnimationTracks.
    EXPECT_EQ(AnimationTracks.size(), 1u);
    // The value is set after the key has gone and Changed is lowered again, so finding 3.0 and no
    // flag after ApplyAt shows that an empty track writes neither an old value nor a default.
    x.Set<Float>(3.0f);
    Registry::ProcessChanges();
    x.Changed = false;
    ApplyAt(0);
    EXPECT_EQ(x.Get<Float>(), 3.0f);
    EXPECT_FALSE(x.Changed);
}

}  // namespace
}  // namespace Plastivox::AnimationTest
