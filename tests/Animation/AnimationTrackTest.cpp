/*
 * Checks animation tracks one at a time: how keys blend by easing mode and value kind, how
 * out-of-range frames and extreme values behave, and how keys are stored and cloned. The usual
 * path adds an attribute to the null item, gets its track through TrackOf, places keys with PutKey
 * and reads the result through At, which evaluates the track directly, so the clock's current
 * frame plays no part. The item and the global AnimationTracks are shared state, reset by the
 * fixture around each test. Attribute names must differ within a test, since the records live side
 * by side on one item.
 */
#include "Animation/AnimationTrack.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "AnimationFixture.h"

namespace Plastivox::AnimationTest {
namespace {

constexpr int S = Interpolation::Smooth, L = Interpolation::Linear, St = Interpolation::Stepped;

class AnimationTrackTest : public AnimationFixture {
protected:
    // The base runs first because it replaces the scene; the item has to be added to the fresh
    // one.
    void SetUp() override {
        AnimationFixture::SetUp();
        mItem = AddNull();
    }

    // A new attribute of the item holding the value.
    template <ValueKind K>
    Attribute& Add(const char* name, K value) {
        // The value given here is also the default that StoreKey returns a key to, whatever Set
        // writes later.
        return mItem->Attributes().Add(AttributeKey{name}, Attribute(std::move(value)));
    }

    // The value written at the frame, with the changed flag lowered first.
    template <ValueKind K>
    typename K::DataType At(Attribute& record, float frame) {
        // Lowered first so that a raised flag can only come from this evaluation. TrackOf makes a
        // missing track, but one without keys writes nothing and fails the expectation below.
        record.Changed = false;
        TrackOf<K>(record).Evaluate(frame);
        EXPECT_TRUE(record.Changed) << "every evaluation with keys writes";
        return record.Get<K>();
    }

    // Registered in the scene by AddNull and made anew for each test, so nothing here deletes it.
    NullItem* mItem = nullptr;
};

// --- Interpolation table -------------------------------------------------------------------------

struct FloatCase {
    const char* Name;
    std::vector<std::pair<int, float>> Keys;
    // The order is the reverse of PutKey's, which takes the ease in before the ease out.
    int EaseOut, EaseIn;  // of the first key, of the second key
    float Frame;
    float Expected;
};

// The smooth rows fit a cubic whose slope at a key is half the difference between its neighbours'
// values, with the key itself standing in for a missing neighbour. At frame 2 both slopes are 5:
// 1.04 + 0.128 * 5 - 0.032 * 5 = 1.52. A third key of 0 makes the second slope 0, so frame 5 gives
// 5 + 0.125 * 5 = 5.625. Mixed modes fade from the first key's curve to the second's: 0.8 * 1.52 +
// 0.2 * 2 = 1.616, and the other way round 0.8 * 2 + 0.2 * 1.52 = 1.904.
const FloatCase kFloatCases[] = {
    {"SmoothFrame2", {{0, 0}, {10, 10}}, S, S, 2, 1.52f},
    {"SmoothFrame5", {{0, 0}, {10, 10}}, S, S, 5, 5.0f},
    {"SmoothFrame8", {{0, 0}, {10, 10}}, S, S, 8, 8.48f},
    {"SmoothWithAThirdKey", {{0, 0}, {10, 10}, {20, 0}}, S, S, 5, 5.625f},
    {"LinearFrame2", {{0, 0}, {10, 10}}, L, L, 2, 2.0f},
    {"SmoothIntoLinear", {{0, 0}, {10, 10}}, S, L, 2, 1.616f},
    {"LinearIntoSmooth", {{0, 0}, {10, 10}}, L, S, 2, 1.904f},
    {"SteppedOutHolds", {{0, 4}, {10, 10}}, St, S, 9, 4.0f},
    {"SteppedInHolds", {{0, 4}, {10, 10}}, L, St, 1, 4.0f},
    {"SteppedJumpsAtTheNextKey", {{0, 4}, {10, 10}}, St, St, 10, 10.0f},
    {"OnAKeyWhateverTheModes", {{0, 4}, {10, 10}}, St, L, 0, 4.0f},
    {"BeforeTheFirstKey", {{0, 4}, {10, 10}}, S, S, -30, 4.0f},
    {"AfterTheLastKey", {{0, 4}, {10, 10}}, S, S, 300, 10.0f},
    {"OneKey", {{7, 3}}, S, S, 1000, 3.0f},
    {"EqualValues", {{0, 2}, {10, 2}}, S, S, 3, 2.0f},
    {"FractionTruncates", {{0, 0}, {10, 10}}, L, L, 4.99f, 4.0f},
    {"NegativeFractionTruncatesTowardZero", {{-10, -10}, {10, 10}}, L, L, -0.5f, 0.0f},
    {"NegativeFrames", {{-10, 0}, {-5, 5}}, L, L, -8, 2.0f},
};

TEST_F(AnimationTrackTest, FloatTable) {
    for (const FloatCase& c : kFloatCases) {
        SCOPED_TRACE(c.Name);
        // No row expects -99, so a track that fails to write cannot pass by chance. The case name
        // doubles as the attribute name and must be unique in the table.
        Attribute& record = Add(c.Name, Float{-99.0f});
        auto& track = TrackOf<Float>(record);
        for (std::size_t k = 0; k != c.Keys.size(); ++k) {
            // The modes of the first interval; the others are Smooth.
            PutKey(track, c.Keys[k].first, Float{c.Keys[k].second}, k == 1 ? c.EaseIn : S, k == 0 ? c.EaseOut : S);
        }
        EXPECT_NEAR(At<Float>(record, c.Frame), c.Expected, 1e-5f);
    }
}

TEST_F(AnimationTrackTest, IntegerTruncatesEveryTerm) {
    Attribute& record = Add("TestCount", Integer{0});
    auto& track = TrackOf<Integer>(record);
    PutKey(track, 0, Integer{0}, L, L);
    PutKey(track, 10, Integer{3}, L, L);
    EXPECT_EQ(At<Integer>(record, 5), 1) << "trunc(1.5) + trunc(0), not 2";
    EXPECT_EQ(At<Integer>(record, 10), 3);
    EXPECT_EQ(At<Integer>(record, -4), 0);
    track.mScale = 2.5f;  // a scaled key truncates; a scaled blend rounds half away from zero
    // The key gives 3 * 2.5 = 7.5, cut to 7. The blend at frame 5 is truncated to 1 before
    // scaling, and 1 * 2.5 = 2.5 then rounds to 3.
    EXPECT_EQ(At<Integer>(record, 10), 7);
    EXPECT_EQ(At<Integer>(record, 5), 3);
    // Extreme keys neither overflow nor turn into garbage.
    track.mScale = 1.0f;
    // PutKey replaces the keys already at 0 and 10. The exact midpoint of the two limits is -0.5;
    // the wide window leaves room for rounding at this magnitude.
    PutKey(track, 0, Integer{INT32_MIN}, S, S);
    PutKey(track, 10, Integer{INT32_MAX}, S, S);
    const std::int32_t middle = At<Integer>(record, 5);
    EXPECT_GT(middle, -1000);
    EXPECT_LT(middle, 1000);
}

TEST_F(AnimationTrackTest, BooleanIsAnyTermTrue) {
    Attribute& record = Add("TestFlag", Boolean{false});
    auto& track = TrackOf<Boolean>(record);
    // Each round overwrites the same two keys, so only the modes differ. Stepped holds the false
    // key through frame 9.
    for (const auto& [mode, inside] : {std::pair{S, true}, std::pair{L, true}, std::pair{St, false}}) {
        SCOPED_TRACE(mode);
        PutKey(track, 0, Boolean{false}, mode, mode);
        PutKey(track, 10, Boolean{true}, mode, mode);
        // Frame 1 matters most: the true key has little weight there, yet the result is already
        // true, so there is no threshold at one half.
        for (int frame = 1; frame <= 9; ++frame) EXPECT_EQ(At<Boolean>(record, frame), inside) << frame;
        EXPECT_TRUE(At<Boolean>(record, 10));
        EXPECT_FALSE(At<Boolean>(record, 0));
    }
    // The key at 10 is still true from the last round, so only the scale can make the result
    // false.
    track.mScale = 0.0f;
    EXPECT_FALSE(At<Boolean>(record, 10)) << "a key times a zero scale";
}

TEST_F(AnimationTrackTest, ColorsBlendEveryComponentAlphaIncluded) {
    Attribute& rgba = Add("TestTint", ColorRgba{Color4{0.0f}});
    auto& track = TrackOf<ColorRgba>(rgba);
    PutKey(track, 0, ColorRgba{Color4{0.0f, 0.0f, 0.0f, 0.0f}}, L, L);
    // The blue value of 10 shows that components above 1 are blended without being clamped.
    PutKey(track, 10, ColorRgba{Color4{1.0f, 0.5f, 10.0f, 1.0f}}, L, L);
    const Color4 middle = At<ColorRgba>(rgba, 5);
    EXPECT_FLOAT_EQ(middle.r, 0.5f);
    EXPECT_FLOAT_EQ(middle.g, 0.25f);
    EXPECT_FLOAT_EQ(middle.b, 5.0f);
    EXPECT_FLOAT_EQ(middle.a, 0.5f);

    Attribute& rgb = Add("TestGlow", ColorRgb{Color3{0.0f}});
    auto& rgbTrack = TrackOf<ColorRgb>(rgb);
    PutKey(rgbTrack, 0, ColorRgb{Color3{0.0f}});
    PutKey(rgbTrack, 10, ColorRgb{Color3{10.0f, 0.0f, 10.0f}});
    rgbTrack.mScale = 0.5f;
    // The smooth blend at frame 2 is 1.52, as in the float table, and the scale halves it to 0.76.
    EXPECT_NEAR(At<ColorRgb>(rgb, 2).r, 0.76f, 1e-5f);
    EXPECT_NEAR(At<ColorRgb>(rgb, 10).b, 5.0f, 1e-6f);
}

TEST_F(AnimationTrackTest, NothingWithoutKeysOrWithAnotherKind) {
    Attribute& record = Add("TestValue", Float{3.0f});
    // Handles the changes queued by adding the attribute, so that SceneChanged, once lowered, can
    // only be raised by what follows. At is no use here because it expects a write.
    Registry::ProcessChanges();
    record.Changed = false;
    SceneChanged = false;
    auto& track = TrackOf<Float>(record);
    track.Evaluate(4.0f);
    EXPECT_FALSE(record.Changed);
    EXPECT_FALSE(SceneChanged) << "the item is not queued";

    // A Float track over a record that now holds an Integer (a record re-made under the same id).
    PutKey(track, 0, Float{1.0f});
    const AttributeKey key{"Value"};
    mItem->Attributes().Remove(key);
    Attribute& other = mItem->Attributes().Add(key, Attribute(Integer{8}));
    other.Changed = false;
    track.Evaluate(0.0f);
    EXPECT_EQ(other.Get<Integer>(), 8);
    EXPECT_FALSE(other.Changed);
}

TEST_F(AnimationTrackTest, HugeKeysDoNotWriteNonFiniteValues) {
    Attribute& record = Add("TestFar", Float{0.0f});
    auto& track = TrackOf<Float>(record);
    // Each key fits in a float, whose limit is about 3.4e38, but the difference of 6e38 between
    // neighbours does not; a blend that forms it in float would reach infinity.
    PutKey(track, 0, Float{-3.0e38f});
    PutKey(track, 10, Float{3.0e38f});
    PutKey(track, 20, Float{-3.0e38f});
    for (int frame = 0; frame <= 20; ++frame) EXPECT_TRUE(std::isfinite(At<Float>(record, frame))) << frame;
}

// --- Choice, ItemId, File ------------------------------------------------------------------------

TEST_F(AnimationTrackTest, ItemIdHoldsThePreviousKey) {
    Attribute& record = Add("TestTarget", ItemId{0});
    auto& track = TrackOf<ItemId>(record);
    PutKey(track, 10, ItemId{111});
    PutKey(track, 20, ItemId{222});
    EXPECT_EQ(At<ItemId>(record, 10), 111u);
    EXPECT_EQ(At<ItemId>(record, 25), 222u);
    // Before the first key its value is used, as there is no earlier one to hold.
    EXPECT_EQ(At<ItemId>(record, 5), 111u);
    EXPECT_EQ(At<ItemId>(record, 15), 111u);
    // The fraction is dropped as for numbers: 12.9 is evaluated as frame 12.
    EXPECT_EQ(At<ItemId>(record, 12.9f), 111u);
    // Leaving the key at 10 as Stepped changes nothing, since ids are held under Smooth as well.
    track.mKeys.at(10)->mEaseOut = St;
    EXPECT_EQ(At<ItemId>(record, 19), 111u);
    EXPECT_EQ(At<ItemId>(record, 20), 222u);
}

TEST_F(AnimationTrackTest, ChoiceWritesOnlyTheIndexClampedToTheAttributesOwnList) {
    static const char* const ownOptions[] = {"A", "B", "C"};
    static const char* const keyOptions[] = {"P", "Q", "R", "S", "T"};
    Attribute& record = Add("TestMode", Choice{TChoice{0, {ownOptions, ownOptions + 3}}});
    auto& track = TrackOf<Choice>(record);
    PutKey(track, 0, Choice{TChoice{1, {keyOptions, keyOptions + 5}}});
    // Index 4 is valid in the key's list of five but not in the attribute's list of three, which
    // shows whose list sets the limit.
    PutKey(track, 10, Choice{TChoice{4, {keyOptions, keyOptions + 5}}});
    TChoice written = At<Choice>(record, 0);
    EXPECT_EQ(written.Selected, 1);
    ASSERT_EQ(written.Options.size(), 3u) << "the attribute keeps its own list";
    EXPECT_STREQ(written.Options[0], "A");
    EXPECT_EQ(At<Choice>(record, 10).Selected, 2) << "index 4 clamped to the three options";
    EXPECT_EQ(At<Choice>(record, 5).Selected, 1);
    // The key's own list is empty, which does not matter: -7 is raised to 0, the lowest index.
    PutKey(track, 20, Choice{TChoice{-7, {}}});
    EXPECT_EQ(At<Choice>(record, 20).Selected, 0);
    // An attribute whose list is empty (a volume without grids) gets index 0.
    record.GetIf<Choice>()->Options.clear();
    EXPECT_EQ(At<Choice>(record, 10).Selected, 0);
}

TEST_F(AnimationTrackTest, FileWritesAllFourMembers) {
    static const char* const objExtensions[] = {"obj"};
    static const char* const vdbExtensions[] = {"vdb", "nvdb"};
    Attribute& record = Add("TestPath", File{TFile{"a.obj", {objExtensions, objExtensions + 1}, "OBJ", "Open OBJ"}});
    auto& track = TrackOf<File>(record);
    PutKey(track, 3, File{TFile{"b.vdb", {vdbExtensions, vdbExtensions + 2}, "VDB", "Open VDB"}});
    // Frame 0 lies before the only key, at 3, so that key's value is written.
    const TFile written = At<File>(record, 0);
    EXPECT_EQ(written.Path, "b.vdb");
    EXPECT_EQ(written.Extensions.size(), 2u);
    EXPECT_EQ(written.FilterName, "VDB");
    EXPECT_EQ(written.Caption, "Open VDB");
    EXPECT_EQ(static_cast<Keyframe<File>&>(*track.mKeys.at(3)).mValue->Data.Path, "b.vdb") << "the key keeps its own";
}

// --- Keys -----------------------------------------------------------------------------------------

TEST_F(AnimationTrackTest, StoreKeyResetsToTheDefaultAndKeepsTheModes) {
    Attribute& record = Add("TestSize", Float{2.0f});
    // Moves the current value away from the default, so that the 2 expected below can be neither
    // this 9 nor the key's old 5.
    record.Set<Float>(9.0f);
    auto& track = TrackOf<Float>(record);
    PutKey(track, 4, Float{5.0f}, L, St);
    track.StoreKey(4);
    track.StoreKey(5);  // no key there: nothing
    const auto& key = static_cast<Keyframe<Float>&>(*track.mKeys.at(4));
    EXPECT_EQ(key.mValue->Data, 2.0f);
    EXPECT_EQ(key.mEaseIn, L);
    EXPECT_EQ(key.mEaseOut, St);
    EXPECT_EQ(track.mKeys.size(), 1u);
}

TEST_F(AnimationTrackTest, CloneResetsModesAndHoverAndCopiesDeeply) {
    // Neither mode is Smooth and the hover flag is set, so a clone that copied them would be
    // caught.
    Keyframe<Float> scalar{Float{3.0f}, L, St};
    scalar.mHovered = true;
    const auto clone = scalar.Clone();
    EXPECT_EQ(clone->mEaseIn, S);
    EXPECT_EQ(clone->mEaseOut, S);
    EXPECT_FALSE(clone->mHovered);
    EXPECT_EQ(static_cast<Keyframe<Float>&>(*clone).mValue->Data, 3.0f);

    Keyframe<MeshProperty2> mesh{MeshProperty2{std::vector<Vector2>{{1, 2}, {3, 4}}}, S, S};
    auto meshClone = mesh.Clone();
    // Writing through the clone must leave the source's vertices alone; shared storage would show
    // up in the next check.
    static_cast<Keyframe<MeshProperty2>&>(*meshClone).mValue->Data[0] = Vector2{9.0f};
    EXPECT_EQ(mesh.mValue->Data[0], Vector2(1, 2));
    Keyframe<MeshProperty3> empty{MeshProperty3{}, S, S};
    EXPECT_EQ(static_cast<Keyframe<MeshProperty3>&>(*empty.Clone()).mValue->Size(), 0u);

    static const char* const options[] = {"X", "Y"};
    Keyframe<Choice> choice{Choice{TChoice{1, {options, options + 2}}}, S, S};
    const auto ownedClone = choice.Clone();
    const auto& choiceClone = static_cast<Keyframe<Choice>&>(*ownedClone);
    EXPECT_EQ(choiceClone.mValue->Data.Selected, 1);
    EXPECT_EQ(choiceClone.mValue->Data.Options, choice.mValue->Data.Options);

    File moved{TFile{"x.obj", {options, options + 1}, "F", "C"}};
    Keyframe<File> file{std::move(moved), S, S};
    // Reading the moved-from object is intended: a copy anywhere on the way into the key would
    // leave the path and the extension list filled.
    EXPECT_TRUE(moved.Data.Path.empty());
    EXPECT_TRUE(moved.Data.Extensions.empty());
    EXPECT_EQ(file.mValue->Data.Path, "x.obj");
}

TEST(InterpolationNamesTest, InModeOrder) {
    // The table is indexed by the mode constants, so reordering either one without the other gives
    // wrong names.
    EXPECT_EQ(InterpolationNames[Interpolation::Smooth], "Smooth");
    EXPECT_EQ(InterpolationNames[Interpolation::Linear], "Linear");
    EXPECT_EQ(InterpolationNames[Interpolation::Stepped], "Stepped");
}

TEST_F(AnimationTrackTest, EveryKindGetsItsTrackAndViewsNone) {
    static const char* const options[] = {"X"};
    std::vector<Vector3> positions(4, Vector3{1.0f});
    // The pointers are used after all ten Add calls, so this relies on Add leaving earlier records
    // in place.
    Attribute* records[] = {
        &Add("TestB", Boolean{true}),          &Add("TestI", Integer{2}),
        &Add("TestF", Float{1.0f}),            &Add("TestC3", ColorRgb{Color3{1.0f}}),
        &Add("TestC4", ColorRgba{Color4{1.0f}}), &Add("TestM3", MeshProperty3{4}),
        &Add("TestM2", MeshProperty2{4}),      &Add("TestFile", File{TFile{"p", {}, "", ""}}),
        &Add("TestId", ItemId{5}),             &Add("TestCh", Choice{TChoice{0, {options, options + 1}}}),
    };
    for (Attribute* record : records) CreateAnimationTrack(*record);
    // The exact count holds because the fixture clears the scene and adding the null item makes no
    // tracks.
    EXPECT_EQ(AnimationTracks.size(), 10u);
    const std::size_t before = AnimationTracks.size();
    // A view refers to vertices held elsewhere, here in the local vector, and CreateAnimationTrack
    // adds no track for it.
    CreateAnimationTrack(Add("TestView3", MeshPropertyView3{positions.data(), positions.size()}));
    EXPECT_EQ(AnimationTracks.size(), before);
}

}  // namespace
}  // namespace Plastivox::AnimationTest
