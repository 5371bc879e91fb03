/*
 * Checks that the single-pass blend of mesh arrays gives the same bits as a reference built from
 * whole-array operators, then how tracks of mesh properties act on an attribute. The first half
 * feeds the same random arrays to MeshTrackBlend and to Chain and compares the memory of the
 * results. The second half puts arrays on a track with PutKey, evaluates it with ApplyAt and reads
 * the attribute back.
 */
#include "Animation/MeshTrackBlend.h"

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "AnimationFixture.h"
#include "Animation/HermiteWeights.h"
#include "Items/MeshProperty.h"
#include "Items/ValueKinds.h"

namespace Plastivox::AnimationTest {
namespace {

constexpr int S = Interpolation::Smooth, L = Interpolation::Linear, St = Interpolation::Stepped;

template <typename E>
MeshProperty<E> Filled(std::size_t count, float value) {
    MeshProperty<E> property{count};
    for (std::size_t i = 0; i != count; ++i) property[i] = E{value};
    return property;
}

// The generator is taken by reference, so successive calls continue one sequence and give
// different arrays.
template <typename E>
MeshProperty<E> Random(std::size_t count, std::mt19937& random) {
    std::uniform_real_distribution<float> value{-100.0f, 100.0f};
    MeshProperty<E> property{count};
    for (std::size_t i = 0; i != count; ++i)
        for (int c = 0; c != E::length(); ++c) property[i][c] = value(random);
    return property;
}

// The blend as the whole-array operations build it, one temporary array per step.
template <typename E>
MeshProperty<E> Chain(const MeshProperty<E>& pm1, const MeshProperty<E>& p0, const MeshProperty<E>& p1,
                      const MeshProperty<E>& p2, float t, int a, int b, float scale) {
    using P = MeshProperty<E>;
    // Each step is stored as its own array to fix the order of rounding, with the sum taken as
    // ((a0 + a1) + a2) + a3. Regrouping the terms could change the last bit of a float and fail
    // the memory comparison.
    const HermiteWeights w = HermiteWeights::At(t);
    // Each tangent is half the difference on its left plus half the difference on its right. With
    // pm1 = 0, p0 = 2 and p1 = 6, m0 is 1 + 2 = 3. When pm1 is p0 itself, the left half is zero.
    const auto hermite = [&] {
        const P d{p1 - p0};
        P m0{P{p0 - pm1} * 0.5f};
        m0 += P{d * 0.5f};
        P m1{d * 0.5f};
        m1 += P{P{p2 - p1} * 0.5f};
        const P a0{p0 * w.H00}, a1{m0 * w.H10}, a2{m1 * w.H11}, a3{p1 * w.H01};
        const P s1{a0 + a1};
        const P s2{s1 + a2};
        return P{s2 + a3};
    };
    const auto linear = [&] {
        const P x{p1 * t}, y{p0 * (1.0f - t)};
        return P{x + y};
    };
    P r;
    // Stepped on either side holds p0 for the whole span. Two equal easings use one curve; a mixed
    // pair fades from the curve of a to the curve of b as t grows. For Smooth then Linear at t =
    // 0.1 the result is 0.9 of the Hermite curve plus 0.1 of the line.
    if (a == St || b == St) r = p0;
    else if (a == S && b == S) r = hermite();
    else if (a == L && b == L) r = linear();
    else if (a == S) r = P{P{linear() * t} + P{hermite() * (1.0f - t)}};
    else r = P{P{hermite() * t} + P{linear() * (1.0f - t)}};
    if (r.Size() > 0) r *= scale;
    return r;
}

// Comparing memory is stricter than comparing floats, since it tells -0.0 from 0.0. The sizes are
// asserted first, which leaves the function on a mismatch, so memcmp does not read past the
// shorter array.
template <typename E>
void ExpectSameBits(const PropertyArray<E>& fused, const MeshProperty<E>& chain) {
    ASSERT_EQ(fused.Size(), chain.Size());
    EXPECT_EQ(std::memcmp(fused.Data(), chain.Data.Data(), fused.Size() * sizeof(E)), 0);
}

template <typename E>
void CheckFusedAgainstChain() {
    // The fixed seed repeats the same inputs on each run, so a failure can be reproduced.
    std::mt19937 random{7};
    const std::size_t count = 50'000;  // enough for the loops to be split among workers
    const auto pm1 = Random<E>(count, random), p0 = Random<E>(count, random);
    const auto p1 = Random<E>(count, random), p2 = Random<E>(count, random);
    // Four keys, and two keys, whose outer neighbours are the keys themselves (one array read
    // through two pointers).
    for (const bool twoKeys : {false, true}) {
        const MeshProperty<E>& before = twoKeys ? p0 : pm1;
        const MeshProperty<E>& after = twoKeys ? p1 : p2;
        // Nine easing pairs, four values of t and both neighbour layouts give 72 comparisons per
        // element type; the trace names the one that fails.
        for (const int a : {S, L, St})
            for (const int b : {S, L, St})
                for (const float t : {0.1f, 0.37f, 0.5f, 0.93f}) {
                    SCOPED_TRACE(testing::Message() << (twoKeys ? "two keys " : "four keys ") << a << "/" << b << " t " << t);
                    MeshTrackBlend<E> blend{before.Data.Data(), p0.Data.Data(), p1.Data.Data(), after.Data.Data(), count, t, a, b, 1.7f};
                    ExpectSameBits(blend.Run(), Chain(before, p0, p1, after, t, a, b, 1.7f));
                }
    }
    // With Stepped on both sides Chain returns its second array times the scale, whatever t is, so
    // this expects exactly p1 times 1.7 from Scaled.
    ExpectSameBits(MeshTrackBlend<E>::Scaled(p1.Data.Data(), count, 1.7f), Chain(p1, p1, p1, p1, 0.5f, St, St, 1.7f));
}

TEST(MeshTrackBlendTest, FusedPassEqualsTheChainBitForBit) {
    CheckFusedAgainstChain<Vector3>();
    CheckFusedAgainstChain<Vector2>();
}

TEST(MeshTrackBlendTest, EmptyArrays) {
    MeshTrackBlend<Vector3> blend;
    EXPECT_EQ(blend.Run().Size(), 0u);
    EXPECT_EQ(MeshTrackBlend<Vector3>::Scaled(nullptr, 0, 2.0f).Size(), 0u);
}

// --- Tracks of mesh properties ---------------------------------------------------------------------

class MeshTrackTest : public AnimationFixture {
protected:
    void SetUp() override {
        AnimationFixture::SetUp();
        mItem = AddNull();
    }
    // The attribute starts with count elements, the length that the arrays on its track must match
    // to be used.
    template <typename E>
    Attribute& Add(const char* name, std::size_t count) {
        return mItem->Attributes().Add(AttributeKey{name}, Attribute(MeshProperty<E>{count}));
    }
    NullItem* mItem = nullptr;
};

TEST_F(MeshTrackTest, ZeroToOneGivesHalfAtFrame5) {
    for (const int mode : {S, L}) {
        SCOPED_TRACE(mode);
        // Each mode gets its own attribute and so its own track, which keeps the keys of the first
        // pass out of the second.
        Attribute& record = Add<Vector3>(mode == S ? "Smooth" : "Linear", 6);
        auto& track = TrackOf<MeshProperty3>(record);
        PutKey(track, 0, Filled<Vector3>(6, 0.0f), mode, mode);
        PutKey(track, 10, Filled<Vector3>(6, 1.0f), mode, mode);
        record.Changed = false;
        ApplyAt(5);
        EXPECT_TRUE(record.Changed);
        const PropertyArray<Vector3>& written = record.Get<MeshProperty3>();
        ASSERT_EQ(written.Size(), 6u);
        // Frame 5 of 10 is t = 0.5, where the line gives 0.5. The Hermite curve gives the same:
        // with only two keys both tangents are equal, and their weights at the middle, 0.125 and
        // -0.125, cancel.
        for (std::size_t i = 0; i != 6; ++i) EXPECT_EQ(written[i], Vector3{0.5f}) << i;
    }
}

TEST_F(MeshTrackTest, SteppedHoldsUntilTheNextKey) {
    Attribute& record = Add<Vector2>("TestUv", 3);
    auto& track = TrackOf<MeshProperty2>(record);
    PutKey(track, 0, Filled<Vector2>(3, 2.0f), S, St);
    PutKey(track, 10, Filled<Vector2>(3, 4.0f));
    // The track's scale applies to held values and to values read on a key: frames 0 to 9 give 2.0
    // * 0.5 = 1.0, and frame 10 gives 4.0 * 0.5 = 2.0.
    track.mScale = 0.5f;
    for (int frame = 0; frame <= 9; ++frame) {
        ApplyAt(frame);
        EXPECT_EQ(record.Get<MeshProperty2>()[2], Vector2{1.0f}) << frame;
    }
    ApplyAt(10);
    EXPECT_EQ(record.Get<MeshProperty2>()[2], Vector2{2.0f});
}

TEST_F(MeshTrackTest, AKeyAtTheFrameIsCopiedNotShared) {
    Attribute& record = Add<Vector3>("TestMorph", 2);
    auto& track = TrackOf<MeshProperty3>(record);
    PutKey(track, 3, Filled<Vector3>(2, 7.0f));
    // A single key gives its value before, on and after its frame.
    for (const int frame : {-5, 3, 50}) {
        ApplyAt(frame);
        EXPECT_EQ(record.Get<MeshProperty3>()[1], Vector3{7.0f}) << frame;
    }
    // Writing into the attribute's array must leave the key at 7.0; if the two shared storage,
    // editing the mesh would alter the animation.
    record.Get<MeshProperty3>()[1] = Vector3{0.0f};
    EXPECT_EQ((*static_cast<Keyframe<MeshProperty3>&>(*track.mKeys.at(3)).mValue)[1], Vector3{7.0f});
}

TEST_F(MeshTrackTest, KeysOfAnotherCountAreSkipped) {
    Attribute& record = Add<Vector3>("TestMorph", 4);
    auto& track = TrackOf<MeshProperty3>(record);
    PutKey(track, 0, Filled<Vector3>(4, 0.0f), L, L);
    PutKey(track, 5, Filled<Vector3>(2, 100.0f), L, L);  // made before the mesh changed
    PutKey(track, 10, Filled<Vector3>(4, 1.0f), L, L);
    testing::internal::CaptureStderr();
    // A key with two elements sits exactly on this frame, but the attribute has four. It is passed
    // over, and the keys at 0 and 10 are blended at t = 0.5. The second call checks that the
    // report is not repeated.
    ApplyAt(5);
    ApplyAt(5);
    const std::string report = testing::internal::GetCapturedStderr();
    ASSERT_EQ(record.Get<MeshProperty3>().Size(), 4u);
    EXPECT_EQ(record.Get<MeshProperty3>()[3], Vector3{0.5f}) << "blended across the skipped key";
    EXPECT_NE(report.find("Morph"), std::string::npos);
    EXPECT_EQ(report.find("Morph"), report.rfind("Morph")) << "reported once per track";

    // Nothing usable left: nothing written.
    Attribute& other = Add<Vector3>("TestOther", 3);
    auto& lone = TrackOf<MeshProperty3>(other);
    // The only key has five elements against the attribute's three, so no key is left to use and
    // both the value and the flag must stay as they were.
    PutKey(lone, 0, Filled<Vector3>(5, 1.0f));
    other.Changed = false;
    testing::internal::CaptureStderr();
    ApplyAt(0);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(other.Changed);
    EXPECT_EQ(other.Get<MeshProperty3>()[0], Vector3{0.0f});
}

TEST_F(MeshTrackTest, ResultCountsAndEmptyArrays) {
    Attribute& record = Add<Vector2>("TestEmpty", 0);
    auto& track = TrackOf<MeshProperty2>(record);
    PutKey(track, 0, MeshProperty2{});
    PutKey(track, 10, MeshProperty2{});
    record.Changed = false;
    ApplyAt(5);
    // Zero elements match zero elements, so these keys count as usable and the write still raises
    // the flag.
    EXPECT_TRUE(record.Changed);
    EXPECT_EQ(record.Get<MeshProperty2>().Size(), 0u);
}

}  // namespace
}  // namespace Plastivox::AnimationTest
