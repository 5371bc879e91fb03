#include "Animation/AnimationTracks.h"

#include <cstdint>
#include <cstring>
#include <string>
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
    class RaisingTrack : public AbstractAnimationTrack {
    public:
        using AbstractAnimationTrack::AbstractAnimationTrack;
        void StoreKey(const int&) override {}
        void Evaluate(const float& frame) override {
            Frames.push_back(frame);
            GetAnimationPlayerController().SetFrameChanged(true);
        }
        std::unique_ptr<AbstractKeyframe> NewKeyFromAttribute() override { return nullptr; }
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

TEST_F(AnimationTracksTest, ApplyWritesWhatEachTrackEvaluatesAlone) {
    // Enough tracks for the key lookups to be split among workers, of several kinds and key
    // counts (none included), with mesh tracks, whose keys are chosen with their attribute, among
    // them: every attribute ends as its own track's evaluation leaves it.
    std::vector<Attribute*> records;
    for (int n = 0; n != 300; ++n) {
        NullItem* item = AddNull("Null" + std::to_string(n));
        Attribute& x = item->Attributes().Get(SceneItem::PositionXKey);
        auto& floats = TrackOf<Float>(x);
        for (int k = 0; k != n % 7; ++k)
            PutKey(floats, k * (n % 5 + 1) - 3, Float{float(n * 7 + k * 3)}, k % 3, (k + n) % 3);
        records.push_back(&x);
        Attribute& order = item->Attributes().Add(AttributeKey{"Order"}, Attribute(Integer{0}));
        auto& integers = TrackOf<Integer>(order);
        PutKey(integers, n % 11, Integer{n});
        PutKey(integers, n % 11 + 4, Integer{-n}, Interpolation::Linear, Interpolation::Linear);
        records.push_back(&order);
        if (n % 50 == 0) {
            Attribute& morph = item->Attributes().Add(AttributeKey{"Morph"}, Attribute(MeshProperty3{5}));
            auto& mesh = TrackOf<MeshProperty3>(morph);
            PutKey(mesh, 0, MeshProperty3{PropertyArray<Vector3>{5}});
            MeshProperty3 far{PropertyArray<Vector3>{5}};
            for (Vector3& v : far.Data) v = Vector3{float(n)};
            PutKey(mesh, 10, std::move(far));
            records.push_back(&morph);
        }
    }
    // Every value's bits.
    const auto read = [&] {
        std::vector<std::uint32_t> values;
        const auto bits = [&](const auto& value) {
            std::uint32_t word;
            static_assert(sizeof value == sizeof word);
            std::memcpy(&word, &value, sizeof word);
            values.push_back(word);
        };
        for (const Attribute* record : records) {
            if (const auto* f = record->GetIf<Float>()) bits(*f);
            else if (const auto* i = record->GetIf<Integer>()) bits(*i);
            else for (const Vector3& v : record->Get<MeshProperty3>()) bits(v.x), bits(v.y), bits(v.z);
        }
        return values;
    };
    // Values no track writes, so that every track must write its own.
    const auto fill = [&] {
        for (Attribute* record : records) {
            if (record->Holds<Float>()) record->Set<Float>(-12345.0f);
            else if (record->Holds<Integer>()) record->Set<Integer>(77777);
            else for (Vector3& v : record->Get<MeshProperty3>()) v = Vector3{999.0f};
        }
    };
    for (const int frame : {-5, 0, 3, 7, 13, 1000}) {
        SCOPED_TRACE(frame);
        fill();
        for (const auto& [key, track] : AnimationTracks) track->Evaluate(float(frame));
        const std::vector<std::uint32_t> alone = read();
        fill();
        ApplyAt(frame);
        EXPECT_EQ(read(), alone);
    }
}

}  // namespace
}  // namespace Plastivox::AnimationTest
