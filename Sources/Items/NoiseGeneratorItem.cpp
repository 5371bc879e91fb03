/*
 * Turns the item's attributes into settings for two noise generators and fills sample sets from
 * them on demand. The constructor creates the generators and records the attribute defaults;
 * Update pushes each changed attribute to where it is used and raises mRegenerate; GetNoise later
 * allocates and fills the set a consumer asks for. The scale is kept apart in mScale and takes
 * effect only at the fill. The sets are raw memory owned by the item, and a reallocation frees
 * both, so consumers must take the pointers anew from each GetNoise call.
 */
#include "Items/NoiseGeneratorItem.h"

#include <algorithm>
#include <cmath>

#include "Core/NoiseGenerator.h"
#include "Items/Attribute.h"

namespace Plastivox {

namespace {

constexpr std::int32_t MaxOctaves = 16;
// The smallest scale used: 1 / scale must stay finite, and features a millionth of a noise unit
// wide already look like white noise.
constexpr float SmallestScale = 1e-6f;

// A scale that divides: NaN takes the default, a value too close to 0 the smallest scale.
float UsableScale(float value, float fallback) {
    // NaN has to be tested first: it compares false with everything, so the test below would let
    // it through.
    if (std::isnan(value)) return fallback;
    // The sign is dropped here: -1e-9 becomes 1e-6, while -2 passes unchanged.
    if (std::abs(value) < SmallestScale) return SmallestScale;
    return value;
}

std::int32_t UsableOctaves(std::int32_t octaves) { return std::clamp(octaves, std::int32_t{1}, MaxOctaves); }

}  // namespace

NoiseGeneratorItem::NoiseGeneratorItem(Scene* scene, std::string name, const GeneratorFactory& factory)
    : SceneItem(scene, std::move(name), "NoiseGeneratorItem") {
    // The return type is spelled out because the two branches return different pointer types. The
    // lambda runs twice, so a factory must hand over a separate generator on each call.
    const auto make = [&](std::int32_t seed) -> std::unique_ptr<AbstractNoiseGenerator> {
        if (factory) return factory(seed);
        return std::make_unique<NoiseGenerator>(seed);
    };
    // The same seed as the default of the Seed attribute, so generators and attribute agree before
    // the first Update.
    mGenerator3D = make(1337);
    mGenerator2D = make(1337);

    const auto choice = [](std::int32_t selected, std::vector<const char*> options) {
        // Taken before options is moved from, after which its size would no longer be reliable.
        // Ten options give a "max" of 9.
        const auto last = static_cast<std::int32_t>(options.size()) - 1;
        Attribute record{Choice{TChoice{selected, std::move(options)}}};
        record.SetMeta("min", Integer{0}).SetMeta("max", Integer{last});
        return record;
    };
    mAttributes.Add(MinKey, Attribute(Float{-1.0f}));
    mAttributes.Add(MaxKey, Attribute(Float{1.0f}));
    mAttributes.Add(ScaleKey, Attribute(Float{0.2f})).SetMeta("min", Float{0.0f});
    mAttributes.Add(AxisScaleXKey, Attribute(Float{1.0f}));
    mAttributes.Add(AxisScaleYKey, Attribute(Float{1.0f}));
    mAttributes.Add(AxisScaleZKey, Attribute(Float{1.0f}));
    // Update casts the selected index straight to NoiseType, so the labels must stay in the order
    // of that enumeration; 5 selects "Simplex Fractal". The other choice lists are cast to their
    // enumerations in the same way.
    mAttributes.Add(NoiseTypeKey, choice(5, {"Value", "Value Fractal", "Perlin", "Perlin Fractal", "Simplex",
                                             "Simplex Fractal", "White Noise", "Cellular", "Cubic", "Cubic Fractal"}));
    mAttributes.Add(SeedKey, Attribute(Integer{1337}));
    mAttributes.Add(NoiseFrequencyKey, Attribute(Float{0.02f}));
    mAttributes.Add(FractalTypeKey, choice(0, {"FBM", "Billow", "Rigid Multi"}));
    mAttributes.Add(OctavesKey, Attribute(Integer{5}));
    mAttributes.Add(LacunarityKey, Attribute(Float{2.0f}));
    mAttributes.Add(GainKey, Attribute(Float{0.5f}));
    mAttributes.Add(ReturnKey, choice(1, {"Cell Value", "Distance", "Distance2", "Distance2 Add", "Distance2 Sub",
                                          "Distance2 Mul", "Distance2 Div", "Noise Lookup", "Distance2 Cave"}));
    mAttributes.Add(DistanceFunctionKey, choice(0, {"Euclidean", "Manhattan", "Natural"}));
    mAttributes.Add(JitterKey, Attribute(Float{0.45f}));
    // Also cast to NoiseType, so these entries must match the start of the "Noise Type" list.
    mAttributes.Add(LookupTypeKey,
                    choice(4, {"Value", "ValueFractal", "Perlin", "PerlinFractal", "Simplex", "SimplexFractal"}));
    mAttributes.Add(LookupFrequencyKey, Attribute(Float{0.2f}));
    mAttributes.Add(PerturbTypeKey, choice(0, {"None", "Gradient", "Gradient Fractal"}));
    mAttributes.Add(AmplitudeKey, Attribute(Float{1.0f}));
    mAttributes.Add(PerturbFrequencyKey, Attribute(Float{0.5f}));
    mAttributes.Add(PerturbOctavesKey, Attribute(Integer{3}));
    mAttributes.Add(PerturbLacunarityKey, Attribute(Float{2.0f}));
    mAttributes.Add(PerturbGainKey, Attribute(Float{0.5f}));
    mAttributes.Add(PerturbNormalizeLengthKey, Attribute(Float{1.0f}));

    for (const AttributeKey& key : {PositionXKey, PositionYKey, PositionZKey, RotationHKey, RotationPKey, RotationBKey,
                                    ScaleXKey, ScaleYKey, ScaleZKey})
        mAttributes.Get(key).Hidden = true;
}

NoiseGeneratorItem::~NoiseGeneratorItem() { mReleaseSets(); }

bool NoiseGeneratorItem::AcceptParent(AbstractItem*, AbstractItem*) { return false; }

// Pointers and filled flags are reset together: a flag left true would let GetNoise hand out a
// newly allocated, unfilled set as ready.
void NoiseGeneratorItem::mReleaseSets() {
    NoiseGenerator::FreeNoiseSet(mNoise3D);
    NoiseGenerator::FreeNoiseSet(mNoise2D);
    mNoise3D = nullptr;
    mNoise2D = nullptr;
    mFilled3D = false;
    mFilled2D = false;
}

void NoiseGeneratorItem::Update() {
    mRegenerate = false;
    bool changed = false;
    // Besides returning the attribute's own flag, each call adds it to changed, so an attribute
    // not passed through test would not cause a refill.
    const auto test = [&](const AttributeKey& key) {
        const bool c = mAttributes.Get(key).Changed;
        changed = changed || c;
        return c;
    };
    const auto f = [&](const AttributeKey& key) { return mAttributes.Get(key).Get<Float>(); };
    const auto i = [&](const AttributeKey& key) { return mAttributes.Get(key).Get<Integer>(); };
    const auto c = [&](const AttributeKey& key) { return mAttributes.Get(key).Get<Choice>().Selected; };
    const auto both = [&](auto&& call) {
        call(*mGenerator3D);
        call(*mGenerator2D);
    };
    using G = AbstractNoiseGenerator;

    // Each test is evaluated (no short cut), so that every changed attribute is pushed.
    const bool minChanged = test(MinKey), maxChanged = test(MaxKey);
    // Min and Max reach no generator; NoiseRemap applies them to finished samples. With -1 and 1,
    // a sample of 0 maps to 0.5.
    if (minChanged || maxChanged) {
        mMin = f(MinKey);
        mMax = f(MaxKey);
    }
    // Not pushed to a generator: GetNoise passes 1 / mScale with each fill, so the default 0.2
    // gives 5.
    if (test(ScaleKey)) mScale = UsableScale(f(ScaleKey), 0.2f);
    const bool ax = test(AxisScaleXKey), ay = test(AxisScaleYKey), az = test(AxisScaleZKey);
    // SetAxisScales takes the three values at once, so a change on one axis sends them all. They
    // go in as reciprocals: an axis scale of 2 is passed as 0.5.
    if (ax || ay || az) {
        const float x = 1.0f / UsableScale(f(AxisScaleXKey), 1.0f), y = 1.0f / UsableScale(f(AxisScaleYKey), 1.0f),
                    z = 1.0f / UsableScale(f(AxisScaleZKey), 1.0f);
        both([&](G& g) { g.SetAxisScales(x, y, z); });
    }
    if (test(NoiseTypeKey)) both([&](G& g) { g.SetNoiseType(static_cast<NoiseType>(c(NoiseTypeKey))); });
    if (test(SeedKey)) both([&](G& g) { g.SetSeed(i(SeedKey)); });
    if (test(NoiseFrequencyKey)) both([&](G& g) { g.SetFrequency(f(NoiseFrequencyKey)); });
    if (test(FractalTypeKey)) both([&](G& g) { g.SetFractalType(static_cast<FractalType>(c(FractalTypeKey))); });
    if (test(OctavesKey)) both([&](G& g) { g.SetFractalOctaves(UsableOctaves(i(OctavesKey))); });
    if (test(LacunarityKey)) both([&](G& g) { g.SetFractalLacunarity(f(LacunarityKey)); });
    if (test(GainKey)) both([&](G& g) { g.SetFractalGain(f(GainKey)); });
    if (test(PerturbTypeKey)) both([&](G& g) { g.SetPerturbType(static_cast<PerturbType>(c(PerturbTypeKey))); });
    if (test(AmplitudeKey)) both([&](G& g) { g.SetPerturbAmp(f(AmplitudeKey)); });
    if (test(PerturbFrequencyKey)) both([&](G& g) { g.SetPerturbFrequency(f(PerturbFrequencyKey)); });
    if (test(PerturbOctavesKey)) both([&](G& g) { g.SetPerturbFractalOctaves(UsableOctaves(i(PerturbOctavesKey))); });
    if (test(PerturbLacunarityKey)) both([&](G& g) { g.SetPerturbFractalLacunarity(f(PerturbLacunarityKey)); });
    if (test(PerturbGainKey)) both([&](G& g) { g.SetPerturbFractalGain(f(PerturbGainKey)); });
    if (test(PerturbNormalizeLengthKey)) both([&](G& g) { g.SetPerturbNormaliseLength(f(PerturbNormalizeLengthKey)); });
    if (test(ReturnKey)) both([&](G& g) { g.SetCellularReturnType(static_cast<CellularReturnType>(c(ReturnKey))); });
    if (test(DistanceFunctionKey))
        both([&](G& g) { g.SetCellularDistanceFunction(static_cast<CellularDistanceFunction>(c(DistanceFunctionKey))); });
    if (test(JitterKey)) both([&](G& g) { g.SetCellularJitter(f(JitterKey)); });
    if (test(LookupTypeKey)) both([&](G& g) { g.SetCellularNoiseLookupType(static_cast<NoiseType>(c(LookupTypeKey))); });
    if (test(LookupFrequencyKey)) both([&](G& g) { g.SetCellularNoiseLookupFrequency(f(LookupFrequencyKey)); });

    // mNoiseChanged stays true until the next Update that finds no change.
    if (!changed) {
        mNoiseChanged = false;
        return;
    }
    mRegenerate = true;
    mUpdateVisibility();
    mNoiseChanged = true;
}

// Sets only the Hidden flags: a hidden attribute keeps its value, and Update still pushes it when
// it changes.
void NoiseGeneratorItem::mUpdateVisibility() {
    const auto type = static_cast<NoiseType>(mAttributes.Get(NoiseTypeKey).Get<Choice>().Selected);
    const bool white = type == NoiseType::WhiteNoise;
    const bool fractal = type == NoiseType::ValueFractal || type == NoiseType::PerlinFractal ||
                         type == NoiseType::SimplexFractal || type == NoiseType::CubicFractal;
    const bool cellular = type == NoiseType::Cellular;
    // Return keeps its selection while hidden, so the noise type has to be checked as well.
    const bool lookup = cellular && mAttributes.Get(ReturnKey).Get<Choice>().Selected ==
                                        static_cast<std::int32_t>(CellularReturnType::NoiseLookup);
    const auto show = [&](std::initializer_list<AttributeKey> keys, bool shown) {
        for (const AttributeKey& key : keys) mAttributes.Get(key).Hidden = !shown;
    };
    show({ScaleKey, AxisScaleXKey, AxisScaleYKey, AxisScaleZKey, NoiseFrequencyKey, PerturbTypeKey}, !white);
    show({FractalTypeKey, OctavesKey, LacunarityKey, GainKey}, fractal);
    show({ReturnKey, DistanceFunctionKey, JitterKey}, cellular);
    show({LookupTypeKey, LookupFrequencyKey}, lookup);

    // White noise counts as no perturbation; otherwise a stored "Gradient Fractal" would leave its
    // settings shown while Perturb Type itself is hidden.
    const std::int32_t perturb = white ? 0 : mAttributes.Get(PerturbTypeKey).Get<Choice>().Selected;
    show({AmplitudeKey, PerturbFrequencyKey}, perturb >= 1);
    show({PerturbOctavesKey, PerturbLacunarityKey, PerturbGainKey}, perturb >= 2);
    show({PerturbNormalizeLengthKey}, false);
}

std::pair<float*, float*> NoiseGeneratorItem::GetNoise(const bool& twoD) {
    // The flag is needed beside the pointer: a reallocation makes both sets but fills only the
    // requested one, so the other is filled at its own first request.
    const bool requestedMissing = twoD ? (!mNoise2D || !mFilled2D) : (!mNoise3D || !mFilled3D);
    // mReallocate alone does not get past this test once the set is filled; a consumer that
    // changes a size must raise mRegenerate too, as RequestNoise does.
    if (!mRegenerate && !requestedMissing) return {mNoise3D, mNoise2D};

    mGenerator3D->SetCellularDistance2Indices(mCellularDistanceIndex0, mCellularDistanceIndex1);
    // A set that could not be had last time is asked for again.
    if (mReallocate || (twoD ? !mNoise2D : !mNoise3D)) {
        mReleaseSets();
        mNoise3D = NoiseGenerator::GetEmptySet(mSize3D[0], mSize3D[1], mSize3D[2]);
        mNoise2D = NoiseGenerator::GetEmptySet(mSize2D[0], mSize2D[1], 1);
        // Cleared even when an allocation gave null; the null pointer itself brings the next
        // request for that set back here.
        mReallocate = false;
    }
    if (!twoD && mNoise3D) {
        // The factor carries the volume's resolution: 50 gives 1 / (50 * 0.1) = 0.2, which with a
        // scale of 0.2 makes 5 * 0.2 = 1. The 2-D fill below uses the scale alone.
        mGenerator3D->FillNoiseSet(mNoise3D, 0, 0, 0, mSize3D[0], mSize3D[1], mSize3D[2], (1.0f / mScale) * mFrequencyFactor);
        mFilled3D = true;
    }
    if (twoD && mNoise2D) {
        mGenerator2D->FillNoiseSet(mNoise2D, 0, 0, 0, mSize2D[0], mSize2D[1], 1, 1.0f / mScale);
        mFilled2D = true;
    }
    mRegenerate = false;
    // Both pointers are returned, but only the requested one, when not null, is certain to hold
    // samples.
    return {mNoise3D, mNoise2D};
}

}  // namespace Plastivox
