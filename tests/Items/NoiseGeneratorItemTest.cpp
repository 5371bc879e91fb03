// NoiseGeneratorItemTest.cpp: the noise generator item's attributes and visibility, the setter
// calls its updates make, and the request protocol of its noise sets.
#include "Items/NoiseGeneratorItem.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Core/NoiseGenerator.h"
#include "Items/Registry.h"
#include "Items/Scene.h"

namespace Plastivox {
namespace {

// A real generator that logs every call as text, so tests can check what an update pushes.
class LoggingGenerator : public AbstractNoiseGenerator {
public:
    // The log is kept by reference and has to outlive the generator. The starting seed goes
    // straight into mReal without a log entry, so the log holds setter and fill calls alone.
    explicit LoggingGenerator(std::vector<std::string>& log, std::int32_t seed) : mLog{log}, mReal{seed} {}

    // The comma operator runs left to right: the call is logged with the argument as the item
    // passed it, then forwarded. Any clamping or scaling inside the real generator therefore shows
    // up in Real(), not in the log.
    void SetSeed(std::int32_t v) override { mCall(fmt::format("SetSeed({})", v)), mReal.SetSeed(v); }
    void SetFrequency(float v) override { mCall(fmt::format("SetFrequency({})", v)), mReal.SetFrequency(v); }
    // Enum values are logged as their integer, so a log line shows the index and not a name.
    void SetNoiseType(NoiseType v) override { mCall(fmt::format("SetNoiseType({})", int(v))), mReal.SetNoiseType(v); }
    // The arguments are the values the item computed, so a test sees reciprocals here: an
    // "AxisScaleX" of 2 arrives as 0.5.
    void SetAxisScales(float x, float y, float z) override {
        mCall(fmt::format("SetAxisScales({}, {}, {})", x, y, z));
        mReal.SetAxisScales(x, y, z);
    }
    void SetFractalOctaves(std::int32_t v) override { mCall(fmt::format("SetFractalOctaves({})", v)), mReal.SetFractalOctaves(v); }
    void SetFractalLacunarity(float v) override { mCall(fmt::format("SetFractalLacunarity({})", v)), mReal.SetFractalLacunarity(v); }
    void SetFractalGain(float v) override { mCall(fmt::format("SetFractalGain({})", v)), mReal.SetFractalGain(v); }
    void SetFractalType(FractalType v) override { mCall(fmt::format("SetFractalType({})", int(v))), mReal.SetFractalType(v); }
    void SetCellularReturnType(CellularReturnType v) override {
        mCall(fmt::format("SetCellularReturnType({})", int(v)));
        mReal.SetCellularReturnType(v);
    }
    void SetCellularDistanceFunction(CellularDistanceFunction v) override {
        mCall(fmt::format("SetCellularDistanceFunction({})", int(v)));
        mReal.SetCellularDistanceFunction(v);
    }
    void SetCellularJitter(float v) override { mCall(fmt::format("SetCellularJitter({})", v)), mReal.SetCellularJitter(v); }
    void SetCellularNoiseLookupType(NoiseType v) override {
        mCall(fmt::format("SetCellularNoiseLookupType({})", int(v)));
        mReal.SetCellularNoiseLookupType(v);
    }
    void SetCellularNoiseLookupFrequency(float v) override {
        mCall(fmt::format("SetCellularNoiseLookupFrequency({})", v));
        mReal.SetCellularNoiseLookupFrequency(v);
    }
    // RequestProtocol expects this call from GetNoise just ahead of the 3-D fill, not from an
    // update.
    void SetCellularDistance2Indices(std::int32_t a, std::int32_t b) override {
        mCall(fmt::format("SetCellularDistance2Indices({}, {})", a, b));
        mReal.SetCellularDistance2Indices(a, b);
    }
    void SetPerturbType(PerturbType v) override { mCall(fmt::format("SetPerturbType({})", int(v))), mReal.SetPerturbType(v); }
    void SetPerturbAmp(float v) override { mCall(fmt::format("SetPerturbAmp({})", v)), mReal.SetPerturbAmp(v); }
    void SetPerturbFrequency(float v) override { mCall(fmt::format("SetPerturbFrequency({})", v)), mReal.SetPerturbFrequency(v); }
    void SetPerturbFractalOctaves(std::int32_t v) override {
        mCall(fmt::format("SetPerturbFractalOctaves({})", v));
        mReal.SetPerturbFractalOctaves(v);
    }
    void SetPerturbFractalLacunarity(float v) override {
        mCall(fmt::format("SetPerturbFractalLacunarity({})", v));
        mReal.SetPerturbFractalLacunarity(v);
    }
    void SetPerturbFractalGain(float v) override { mCall(fmt::format("SetPerturbFractalGain({})", v)), mReal.SetPerturbFractalGain(v); }
    void SetPerturbNormaliseLength(float v) override {
        mCall(fmt::format("SetPerturbNormaliseLength({})", v));
        mReal.SetPerturbNormaliseLength(v);
    }
    // The target pointer is left out of the log text because its value differs from run to run.
    // The origin, the sizes and the scale modifier are enough to compare a fill exactly.
    void FillNoiseSet(float* set, std::int32_t x0, std::int32_t y0, std::int32_t z0, std::int32_t sx, std::int32_t sy,
                      std::int32_t sz, float scaleModifier) override {
        mCall(fmt::format("FillNoiseSet({}, {}, {}, {}, {}, {}, {})", x0, y0, z0, sx, sy, sz, scaleModifier));
        mReal.FillNoiseSet(set, x0, y0, z0, sx, sy, sz, scaleModifier);
    }

    // Gives the state after the real generator has processed its input. SettersPushedPerChange
    // reads a derived setting through it, and RequestProtocol copies it to make a reference fill
    // that leaves no log entry.
    const NoiseGenerator& Real() const { return mReal; }

private:
    void mCall(const std::string& call) { mLog.push_back(call); }

    // Refers to a vector of the fixture, so entries show up in Log3D or Log2D at once and clearing
    // those vectors there empties the log.
    std::vector<std::string>& mLog;
    NoiseGenerator mReal;
};

// Fixture for items with logging generators. A test normally calls AddItem, edits attributes
// through Set or Choose, runs Registry::ProcessChanges to have the edits applied, and then reads
// the logs, the visible names or the item's flags.
class NoiseGeneratorItemTest : public ::testing::Test {
protected:
    // The registry is static and shared by all tests, so each test begins with a new scene whose
    // pending changes are already processed.
    void SetUp() override {
        Registry::NewScene("World");
        Registry::ProcessChanges();
        SceneChanged = false;
    }
    // Swaps the scene while Log3D and Log2D still exist, because fixture members are destroyed
    // only after TearDown. A logging generator that writes later than that would use a dead
    // vector.
    void TearDown() override { Registry::NewScene("World"); }

    // A registered item whose generators log into Log3D and Log2D, processed once.
    NoiseGeneratorItem* AddItem() {
        // Counts factory calls to tell the generators apart. The first call sees 0, logs to Log3D
        // and leaves 1, so its pointer goes to Generator3D; the second sees 1, logs to Log2D and
        // leaves 2, so its pointer goes to Generator2D. The factory captures this local by
        // reference and must not be called once AddItem has returned.
        int made = 0;
        auto* item = new NoiseGeneratorItem(Registry::SceneRoot, "Noise Generator", [&](std::int32_t seed) {
            auto generator = std::make_unique<LoggingGenerator>(made++ == 0 ? Log3D : Log2D, seed);
            (made == 1 ? Generator3D : Generator2D) = generator.get();
            // Ownership moves to the caller of the factory; the fixture keeps just a raw pointer
            // for looking in.
            return generator;
        });
        Registry::AddItem(item, false);
        Registry::ProcessChanges();
        // The first processing pushes every value into both generators. Dropping those entries
        // leaves a test with the calls its own edits cause.
        Log3D.clear();
        Log2D.clear();
        return item;
    }

    // Collects the names in record order, so comparing the result checks the order of the
    // attributes as well as which of them are visible.
    static std::vector<std::string> Shown(const NoiseGeneratorItem& item) {
        std::vector<std::string> shown;
        for (const Attribute& record : item.Attributes())
            if (!record.Hidden) shown.push_back(record.Name);
        return shown;
    }

    // K cannot be deduced from K::DataType, so callers name the kind, as in Set<Float>. The edit
    // reaches the generators only with the next ProcessChanges.
    template <ValueKind K>
    static void Set(NoiseGeneratorItem& item, const AttributeKey& key, typename K::DataType value) {
        item.Attributes().Get(key).Set<K>(std::move(value));
    }
    // Works on a copy of the whole choice, so the options stay as they are and just the index
    // changes. Writing it back through Set avoids a separate call to mark the record as changed.
    static void Choose(NoiseGeneratorItem& item, const AttributeKey& key, std::int32_t index) {
        TChoice choice = item.Attributes().Get(key).Get<Choice>();
        choice.Selected = index;
        item.Attributes().Get(key).Set<Choice>(choice);
    }

    std::vector<std::string> Log3D, Log2D;
    // Non-owning pointers into the generators of the item added last. A second AddItem overwrites
    // both, while the generators of both items go on writing to the same two logs.
    LoggingGenerator* Generator3D = nullptr;
    LoggingGenerator* Generator2D = nullptr;
};

TEST_F(NoiseGeneratorItemTest, AttributesInOrderWithTheirDefaults) {
    // Built on the stack and not registered, so no update has run: the test sees the constructor's
    // defaults and the untouched Changed flags.
    NoiseGeneratorItem item{Registry::SceneRoot, "Noise"};
    std::vector<std::string> names;
    for (const Attribute& record : item.Attributes()) names.push_back(record.Name);
    // Ten records come ahead of the item's own, the hidden placement attributes among them. A
    // change in their number shifts this list and must be followed here.
    const std::vector<std::string> own(names.begin() + 10, names.end());
    EXPECT_EQ(own, (std::vector<std::string>{"Min", "Max", "Scale", "AxisScaleX", "AxisScaleY", "AxisScaleZ", "Noise Type",
                                              "Seed", "Noise Frequency", "Fractal Type", "Octaves", "Lacunarity", "Gain",
                                              "Return", "Distance Function", "Jitter", "Lookup Type", "Lookup Frequency",
                                              "Perturb Type", "Amplitude", "Perturb Frequency", "Perturb Octaves",
                                              "Perturb Lacunarity", "Perturb Gain", "Perturb Normalize Length"}));
    EXPECT_EQ(item.TypeName, "NoiseGeneratorItem");
    EXPECT_EQ(item.Kind(), ItemKind::NoiseGenerator);
    // Index 5 is a type with the fractal group, which is why VisibilityFollowsTheNoiseType finds
    // that group on a newly added item.
    EXPECT_EQ(item.Attributes().Get(NoiseGeneratorItem::NoiseTypeKey).Get<Choice>().Selected, 5);
    EXPECT_EQ(item.Attributes().Get(NoiseGeneratorItem::ReturnKey).Get<Choice>().Selected, 1);
    EXPECT_EQ(item.Attributes().Get(NoiseGeneratorItem::LookupTypeKey).Get<Choice>().Selected, 4);
    EXPECT_EQ(item.Attributes().Get(NoiseGeneratorItem::SeedKey).Get<Integer>(), 1337);
    EXPECT_EQ(item.Attributes().Get(NoiseGeneratorItem::ScaleKey).Get<Float>(), 0.2f);
    EXPECT_EQ(item.Attributes().Get(NoiseGeneratorItem::NoiseTypeKey).GetMeta<Integer>("max")->Data, 9);
    // The nine placement attributes are hidden from the start, and every record starts changed.
    for (const AttributeKey& key : {SceneItem::PositionXKey, SceneItem::RotationBKey, SceneItem::ScaleZKey})
        EXPECT_TRUE(item.Attributes().Get(key).Hidden);
    // Because each record starts out changed, the first update pushes all values without a special
    // case.
    EXPECT_TRUE(item.Attributes().Get(NoiseGeneratorItem::GainKey).Changed);
    // Even the scene root is refused as a parent here, in contrast to a null, which accepts it.
    EXPECT_FALSE(item.AcceptParent(Registry::SceneRoot, Registry::SceneRoot));
}

// Builds the item by hand because AddItem clears the logs, and the first push is what this test
// examines.
TEST_F(NoiseGeneratorItemTest, FirstUpdatePushesEveryValueIntoBothGenerators) {
    int made = 0;
    auto* item = new NoiseGeneratorItem(Registry::SceneRoot, "Noise", [&](std::int32_t seed) {
        // The factory gets the default of the "Seed" attribute, so a generator has the right seed
        // even before the first update.
        EXPECT_EQ(seed, 1337);
        return std::make_unique<LoggingGenerator>(made++ == 0 ? Log3D : Log2D, seed);
    });
    Registry::AddItem(item, false);
    Registry::ProcessChanges();
    // Comparing the vectors covers the order and the arguments of the calls, not just their
    // number.
    EXPECT_EQ(Log3D, Log2D);
    EXPECT_EQ(Log3D.size(), 20u);  // every setter of the table but the min/max and scale copies
    // "Min", "Max" and "Scale" come earlier in the attribute order but call no setter, so the axis
    // scales lead the log. They arrive as 1 / 1 = 1.
    EXPECT_EQ(Log3D.front(), "SetAxisScales(1, 1, 1)");
    // Both flags are still up after an update that had changes; a later update without any takes
    // them down, as SettersPushedPerChange shows.
    EXPECT_TRUE(item->mNoiseChanged);
    EXPECT_TRUE(item->mRegenerate);
}

TEST_F(NoiseGeneratorItemTest, VisibilityFollowsTheNoiseType) {
    NoiseGeneratorItem* item = AddItem();
    const std::vector<std::string> base{"Min", "Max", "Scale", "AxisScaleX", "AxisScaleY", "AxisScaleZ", "Noise Type",
                                        "Seed", "Noise Frequency"};
    // Appends after the base names, so the extra names have to be given in attribute order or the
    // comparison fails.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> names = base;
        names.insert(names.end(), extra.begin(), extra.end());
        return names;
    };
    const std::vector<std::string> fractal{"Fractal Type", "Octaves", "Lacunarity", "Gain"};
    EXPECT_EQ(Shown(*item), with({"Fractal Type", "Octaves", "Lacunarity", "Gain", "Perturb Type"}));

    struct Case {
        std::int32_t Type;
        std::vector<std::string> Shown;
    };
    const Case cases[] = {
        {0, {"Min", "Max", "Scale", "AxisScaleX", "AxisScaleY", "AxisScaleZ", "Noise Type", "Seed", "Noise Frequency", "Perturb Type"}},
        {3, with({"Fractal Type", "Octaves", "Lacunarity", "Gain", "Perturb Type"})},
        {6, {"Min", "Max", "Noise Type", "Seed"}},
        {7, with({"Return", "Distance Function", "Jitter", "Perturb Type"})},
        {8, with({"Perturb Type"})},
        {9, with({"Fractal Type", "Octaves", "Lacunarity", "Gain", "Perturb Type"})},
    };
    // One item runs through all the types in turn, so each step also checks that the previous
    // type's groups are hidden again. Going from 6 to 7, for example, must bring back the scales
    // and the frequency that 6 had hidden.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        Choose(*item, NoiseGeneratorItem::NoiseTypeKey, c.Type);
        Registry::ProcessChanges();
        EXPECT_EQ(Shown(*item), c.Shown);
    }

    // Cellular with "Noise Lookup" shows the lookup; "Distance" hides it again.
    Choose(*item, NoiseGeneratorItem::NoiseTypeKey, 7);
    // Type and return choice are edited before a single ProcessChanges, so one update has to
    // settle both conditions together.
    Choose(*item, NoiseGeneratorItem::ReturnKey, 7);
    Registry::ProcessChanges();
    EXPECT_EQ(Shown(*item), with({"Return", "Distance Function", "Jitter", "Lookup Type", "Lookup Frequency", "Perturb Type"}));
    Choose(*item, NoiseGeneratorItem::ReturnKey, 1);
    Registry::ProcessChanges();
    EXPECT_EQ(Shown(*item), with({"Return", "Distance Function", "Jitter", "Perturb Type"}));

    // The perturb group; the normalise length stays hidden, and White Noise counts as no perturb.
    Choose(*item, NoiseGeneratorItem::NoiseTypeKey, 4);
    Choose(*item, NoiseGeneratorItem::PerturbTypeKey, 1);
    Registry::ProcessChanges();
    // Type 4 has no fractal group, so beyond the base names just the perturb attributes appear.
    // Perturb type 1 adds two of them, and type 2 adds three more.
    EXPECT_EQ(Shown(*item), with({"Perturb Type", "Amplitude", "Perturb Frequency"}));
    Choose(*item, NoiseGeneratorItem::PerturbTypeKey, 2);
    Registry::ProcessChanges();
    EXPECT_EQ(Shown(*item), with({"Perturb Type", "Amplitude", "Perturb Frequency", "Perturb Octaves",
                                  "Perturb Lacunarity", "Perturb Gain"}));
    // The perturb type still stands at 2 here, yet its whole group has to disappear: the noise
    // type overrules the stored selection.
    Choose(*item, NoiseGeneratorItem::NoiseTypeKey, 6);
    Registry::ProcessChanges();
    EXPECT_EQ(Shown(*item), (std::vector<std::string>{"Min", "Max", "Noise Type", "Seed"}));
}

TEST_F(NoiseGeneratorItemTest, SettersPushedPerChange) {
    NoiseGeneratorItem* item = AddItem();
    Set<Float>(*item, NoiseGeneratorItem::AxisScaleXKey, 2.0f);
    Registry::ProcessChanges();
    // The pushed value is the reciprocal, 1 / 2 = 0.5. The setter takes all three axes, so the
    // unchanged ones are sent along as 1.
    EXPECT_EQ(Log3D, (std::vector<std::string>{"SetAxisScales(0.5, 1, 1)"}));
    EXPECT_EQ(Log2D, Log3D);

    Log3D.clear();
    Set<Float>(*item, NoiseGeneratorItem::AmplitudeKey, 3.0f);
    Set<Integer>(*item, NoiseGeneratorItem::OctavesKey, 40);
    Registry::ProcessChanges();
    // The amplitude goes as it is (the generator divides); octaves are held to 1..16.
    EXPECT_EQ(Log3D, (std::vector<std::string>{"SetFractalOctaves(16)", "SetPerturbAmp(3)"}));
    // The logged 3 is the raw attribute; the stored setting is 3 / 511.5, about 0.00587.
    EXPECT_FLOAT_EQ(Generator3D->Real().Settings().PerturbAmplitude, 3.0f / 511.5f);

    // "Min" alone: both bounds copied, no setter, and the next request regenerates.
    item->mSize3D = {4, 4, 4};  // a small first request
    // Makes sure a set exists, so the fill expected further down can come only from the change of
    // "Min" and not from a missing set.
    item->GetNoise(false);
    Log3D.clear();
    Set<Float>(*item, NoiseGeneratorItem::MinKey, -0.5f);
    Registry::ProcessChanges();
    EXPECT_TRUE(Log3D.empty());
    EXPECT_EQ(item->mMin, -0.5f);
    EXPECT_EQ(item->mMax, 1.0f);
    EXPECT_TRUE(item->mRegenerate);
    EXPECT_TRUE(item->mNoiseChanged);
    item->GetNoise(false);
    ASSERT_FALSE(Log3D.empty());
    // A search from the end limited to position 0 yields 0 only if the text starts with the
    // prefix, so the fill's arguments do not matter here.
    EXPECT_EQ(Log3D.back().rfind("FillNoiseSet(", 0), 0u);

    // An update without changes clears both flags.
    item->Update();
    EXPECT_FALSE(item->mRegenerate);
    EXPECT_FALSE(item->mNoiseChanged);
}

TEST_F(NoiseGeneratorItemTest, ScalesThatCannotDivide) {
    NoiseGeneratorItem* item = AddItem();
    Set<Float>(*item, NoiseGeneratorItem::AxisScaleXKey, 0.0f);
    Set<Float>(*item, NoiseGeneratorItem::AxisScaleYKey, std::nanf(""));
    Set<Float>(*item, NoiseGeneratorItem::ScaleKey, 0.0f);
    Registry::ProcessChanges();
    // Two changed axes still make one call, and "Scale" adds none because it is only copied.
    ASSERT_EQ(Log3D.size(), 1u);
    // A zero scale is replaced by 1e-6 before the division, and a NaN scale ends up as 1. The
    // expected text uses the same float expression, since rounding would otherwise show in the
    // string.
    EXPECT_EQ(Log3D[0], fmt::format("SetAxisScales({}, 1, 1)", 1.0f / 1e-6f));
    EXPECT_TRUE(std::isfinite(1.0f / item->mScale));
    Set<Float>(*item, NoiseGeneratorItem::ScaleKey, std::nanf(""));
    Registry::ProcessChanges();
    // NaN falls back to the default 0.2 and not to the value before it, which came from the zero
    // above.
    EXPECT_EQ(item->mScale, 0.2f);
}

TEST_F(NoiseGeneratorItemTest, RequestProtocol) {
    NoiseGeneratorItem* item = AddItem();
    // A 64 x 32 x 16 request as a volume of "Resolution" 10 makes it.
    item->mSize3D = {64, 32, 16};
    // Comes to 1 / (10 * 0.1) = 1, so the 3-D fill below is expected with a modifier of (1 / 0.2)
    // * 1 = 5.
    item->mFrequencyFactor = 1.0f / (10.0f * 0.1f);
    // A new size needs new memory as well as new samples, so the requester raises both flags
    // before it calls GetNoise.
    item->mReallocate = item->mRegenerate = true;
    const auto [set3D, set2D] = item->GetNoise(false);
    // Fatal checks, because the loop below reads through set3D. The 2-D pointer must be valid too,
    // although its set has not been filled.
    ASSERT_NE(set3D, nullptr);
    ASSERT_NE(set2D, nullptr);
    EXPECT_EQ(Log3D, (std::vector<std::string>{"SetCellularDistance2Indices(0, 1)",
                                               fmt::format("FillNoiseSet(0, 0, 0, 64, 32, 16, {})", (1.0f / 0.2f) * 1.0f)}));
    EXPECT_TRUE(Log2D.empty());  // only the requested set is filled
    // 32,768 samples, equal to the generator's own fill.
    {
        // A copy of the generator carries the same settings but writes no log entry and leaves the
        // item's generator alone.
        NoiseGenerator reference = Generator3D->Real();
        std::vector<float> expected(64 * 32 * 16);
        reference.FillNoiseSet(expected.data(), 0, 0, 0, 64, 32, 16, 5.0f);
        // Exact equality is right here because both fills run the same code on the same input. The
        // fatal check stops at the first difference instead of reporting up to 32,768 of them.
        for (std::size_t i = 0; i != expected.size(); ++i) ASSERT_EQ(set3D[i], expected[i]) << i;
    }

    // A repeat returns the same memory without a fill.
    Log3D.clear();
    // The flags were raised by hand and no update has run since, so GetNoise itself must have
    // noted that the request was served.
    EXPECT_EQ(item->GetNoise(false).first, set3D);
    EXPECT_TRUE(Log3D.empty());

    // The 2-D set is filled with 1 / "Scale" alone.
    Set<Integer>(*item, NoiseGeneratorItem::SeedKey, 5);
    Registry::ProcessChanges();
    // Processing the new seed has just logged a setter call; clearing it leaves only what the
    // request does.
    Log2D.clear();
    item->GetNoise(true);
    // The 2-D set has its own fixed size of 128 x 128 x 1, whatever mSize3D holds.
    EXPECT_EQ(Log2D, (std::vector<std::string>{fmt::format("FillNoiseSet(0, 0, 0, 128, 128, 1, {})", 1.0f / 0.2f)}));
}

TEST_F(NoiseGeneratorItemTest, AnUnchangedFirstRequestStillFills) {
    NoiseGeneratorItem* item = AddItem();
    // An update without changes clears the regenerate flag before any set exists; asking for
    // the unchanged 256^3 then must not hand out nothing or garbage.
    item->Update();
    // Fatal, because with the flag still up the request would fill anyway and the test would prove
    // nothing.
    ASSERT_FALSE(item->mRegenerate);
    item->mSize3D = {8, 8, 8};  // small, written as the first request
    const float* set = item->GetNoise(false).first;
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Log3D.back().rfind("FillNoiseSet(0, 0, 0, 8, 8, 8", 0), 0u);
}

TEST_F(NoiseGeneratorItemTest, ReparentingIsRefused) {
    NoiseGeneratorItem* noise = AddItem();
    NoiseGeneratorItem* other = AddItem();
    EXPECT_FALSE(Registry::Reparent(noise, other));
    // The false result alone would not show that the tree was left as it was, so the parent is
    // checked too.
    EXPECT_EQ(noise->GetParent(), Registry::SceneRoot);
}

}  // namespace
}  // namespace Plastivox
