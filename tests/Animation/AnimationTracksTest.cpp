#include "Animation/AnimationTracks.h"

#include <vector>

#include <gtest/gtest.h>

#include "AnimationFixture.h"
#include "Animation/ApplyAnimationFrame.h"
#include "Animation/Keyframing.h"

namespace Plastivox::AnimationTest {
namespace {

using AnimationTracksTest = AnimationFixture;

TEST_F(AnimationTracksTest, CreatingTwiceKeepsTheFirstTrackWithItsKeys) {
    NullItem* item = AddNull();
    Attribute& x = item->Attributes().Get(SceneItem::PositionXKey);
    CreateAnimationTrack(x);
    AbstractAnimationTrack* first = FindAnimationTrack(TrackKeyOf(x));
    CreateKeyframe(x, 3);
    CreateAnimationTrack(x);
    EXPECT_EQ(AnimationTracks.size(), 1u);
    EXPECT_EQ(FindAnimationTrack(TrackKeyOf(x)), first);
    EXPECT_EQ(first->mKeys.size(), 1u);
    EXPECT_EQ(first->mName, "PositionX");
    EXPECT_EQ(first->mScale, 1.0f);
    EXPECT_FALSE(first->mRowHovered);
}

TEST_F(AnimationTracksTest, RemovingKeepsTheOrderOfTheRest) {
    NullItem* item = AddNull();
    Attribute& x = item->Attributes().Get(SceneItem::PositionXKey);
    Attribute& y = item->Attributes().Get(SceneItem::PositionYKey);
    Attribute& z = item->Attributes().Get(SceneItem::PositionZKey);
    for (Attribute* record : {&x, &y, &z}) CreateAnimationTrack(*record);
    RemoveAnimationTrack(TrackKeyOf(y));
    RemoveAnimationTrack(TrackKeyOf(y));  // absent: nothing
    CreateAnimationTrack(y);
    std::vector<std::uint64_t> order;
    for (const auto& [key, track] : AnimationTracks) order.push_back(key.AttributeId);
    EXPECT_EQ(order, (std::vector<std::uint64_t>{x.Id, z.Id, y.Id}));
}

TEST_F(AnimationTracksTest, DeletingItemsRemovesTheirTracksInOrder) {
    NullItem* a = AddNull("A");
    NullItem* b = AddNull("B");
    NullItem* c = AddNull("C");
    // A child that goes with its parent: b's child, re-parented to the root on deletion, keeps
    // its track; a's child is deleted with it only when it is deleted too.
    NullItem* child = AddNull("Child");
    Registry::Reparent(child, b);
    for (NullItem* item : {a, b, c, child}) {
        Attribute& x = item->Attributes().Get(SceneItem::PositionXKey);
        PutKey(TrackOf<Float>(x), 0, Float{1.0f});
    }
    const std::uint64_t bId = b->Id;
    Registry::PendingDelete.insert(a->Id);
    Registry::PendingDelete.insert(b->Id);
    Registry::DeleteItems();
    std::vector<std::uint64_t> owners;
    for (const auto& [key, track] : AnimationTracks) owners.push_back(key.ItemId);
    EXPECT_EQ(owners, (std::vector<std::uint64_t>{c->Id, child->Id}));
    EXPECT_EQ(FindAnimationTrack(TrackKey{bId, SceneItem::PositionXKey.Id}), nullptr);
    // Under AddressSanitizer this would report a use of the freed records otherwise.
    ApplyAt(0);
    EXPECT_EQ(c->Attributes().Get(SceneItem::PositionXKey).Get<Float>(), 1.0f);
}

TEST_F(AnimationTracksTest, ARecordRecreatedUnderItsIdIsBoundAgain) {
    NullItem* item = AddNull();
    const AttributeKey key{"Extra"};
    item->Attributes().Add(key, Attribute(Float{0.0f}));
    auto& track = TrackOf<Float>(item->Attributes().Get(key));
    PutKey(track, 0, Float{4.0f});
    item->Attributes().Remove(key);
    ApplyAt(0);  // the record is gone: nothing is written, nothing is read
    item->Attributes().Add(key, Attribute(Float{0.0f}));
    ApplyAt(0);
    EXPECT_EQ(item->Attributes().Get(key).Get<Float>(), 4.0f);
}

TEST_F(AnimationTracksTest, ApplyTakesTheFlagAtEntryAndKeepsALaterRaise) {
    // A track whose evaluation raises FrameChanged (an item that changes the frame while it is
    // applied, as the vertex cache does): the raise is not lost.
    class RaisingTrack : public AnimationTrack<Float> {
    public:
        using AnimationTrack<Float>::AnimationTrack;
        void Evaluate(const float& frame) override {
            Frames.push_back(frame);
            GetAnimationPlayerController().SetFrameChanged(true);
        }
        std::vector<float> Frames;
    };
    NullItem* item = AddNull();
    Attribute& x = item->Attributes().Get(SceneItem::PositionXKey);
    auto owned = std::make_unique<RaisingTrack>(x);
    RaisingTrack* track = owned.get();
    AnimationTracks.emplace(TrackKeyOf(x), std::move(owned));
    ApplyAnimationFrame();
    EXPECT_TRUE(track->Frames.empty()) << "nothing without FrameChanged";
    ApplyAt(9);
    EXPECT_EQ(track->Frames, std::vector<float>{9.0f});
    EXPECT_TRUE(Player().GetFrameChanged());
    ApplyAnimationFrame();
    EXPECT_EQ(track->Frames.size(), 2u);
}

}  // namespace
}  // namespace Plastivox::AnimationTest
