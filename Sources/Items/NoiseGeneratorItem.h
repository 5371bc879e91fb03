// NoiseGeneratorItem.h: class Plastivox::NoiseGeneratorItem, the scene item without geometry
// whose attributes configure two noise generators and which hands out noise sets on request.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Core/AbstractNoiseGenerator.h"
#include "Items/AttributeKey.h"
#include "Items/SceneItem.h"

namespace Plastivox {

// The noise source of volume items: a volume links it through "Volume Noise" or "SDF Noise",
// writes the request members (mSize3D, mFrequencyFactor, mReallocate, mRegenerate) and calls
// GetNoise, then remaps every sample with mMin and mMax. The item owns both generators and both
// sets; a set is refilled only when a setting changed or a consumer asked for another size.
// GUI thread only (the fills fan out to worker threads and return filled).
class NoiseGeneratorItem : public SceneItem {
public:
    static constexpr AttributeKey MinKey{"Min"};
    static constexpr AttributeKey MaxKey{"Max"};
    static constexpr AttributeKey ScaleKey{"Scale"};
    static constexpr AttributeKey AxisScaleXKey{"AxisScaleX"};
    static constexpr AttributeKey AxisScaleYKey{"AxisScaleY"};
    static constexpr AttributeKey AxisScaleZKey{"AxisScaleZ"};
    static constexpr AttributeKey NoiseTypeKey{"Noise Type"};
    static constexpr AttributeKey SeedKey{"Seed"};
    static constexpr AttributeKey NoiseFrequencyKey{"Noise Frequency"};
    static constexpr AttributeKey FractalTypeKey{"Fractal Type"};
    static constexpr AttributeKey OctavesKey{"Octaves"};
    static constexpr AttributeKey LacunarityKey{"Lacunarity"};
    static constexpr AttributeKey GainKey{"Gain"};
    static constexpr AttributeKey ReturnKey{"Return"};
    static constexpr AttributeKey DistanceFunctionKey{"Distance Function"};
    static constexpr AttributeKey JitterKey{"Jitter"};
    static constexpr AttributeKey LookupTypeKey{"Lookup Type"};
    static constexpr AttributeKey LookupFrequencyKey{"Lookup Frequency"};
    static constexpr AttributeKey PerturbTypeKey{"Perturb Type"};
    static constexpr AttributeKey AmplitudeKey{"Amplitude"};
    static constexpr AttributeKey PerturbFrequencyKey{"Perturb Frequency"};
    static constexpr AttributeKey PerturbOctavesKey{"Perturb Octaves"};
    static constexpr AttributeKey PerturbLacunarityKey{"Perturb Lacunarity"};
    static constexpr AttributeKey PerturbGainKey{"Perturb Gain"};
    static constexpr AttributeKey PerturbNormalizeLengthKey{"Perturb Normalize Length"};

    // Makes one generator with the given seed; tests pass one that logs its setter calls.
    using GeneratorFactory = std::function<std::unique_ptr<AbstractNoiseGenerator>(std::int32_t seed)>;

    // Without a factory the generators are NoiseGenerators.
    NoiseGeneratorItem(Scene* scene, std::string name, const GeneratorFactory& factory = {});
    ~NoiseGeneratorItem() override;

    // The item has no placement: it stays where it was created.
    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    ItemKind Kind() const override { return ItemKind::NoiseGenerator; }
    // Pushes the changed settings into both generators and shows the attributes that apply.
    void Update() override;

    // {3-D set, 2-D set} after refilling the requested one when a setting changed, its size
    // changed or it was never filled. Either may be null (nothing allocated yet, or the memory
    // could not be had): consumers take null as no noise.
    std::pair<float*, float*> GetNoise(const bool& twoD);

    AbstractNoiseGenerator& Generator3D() { return *mGenerator3D; }
    AbstractNoiseGenerator& Generator2D() { return *mGenerator2D; }

    // --- Read and written by consumers ------------------------------------------------------------
    bool mReallocate = true;
    bool mRegenerate = true;
    float mScale = 1.0f;
    float mFrequencyFactor = 1.0f;
    std::int32_t mCellularDistanceIndex0 = 0;
    std::int32_t mCellularDistanceIndex1 = 1;
    std::array<std::int32_t, 3> mSize3D{256, 256, 256};
    float* mNoise3D = nullptr;
    std::array<std::int32_t, 2> mSize2D{128, 128};
    float* mNoise2D = nullptr;
    float mMin = -1.0f;
    float mMax = 1.0f;
    bool mNoiseChanged = true;

private:
    void mUpdateVisibility();
    void mReleaseSets();

    std::unique_ptr<AbstractNoiseGenerator> mGenerator3D;
    std::unique_ptr<AbstractNoiseGenerator> mGenerator2D;
    // Whether each set holds samples of its current size (a fresh allocation holds garbage).
    bool mFilled3D = false;
    bool mFilled2D = false;
};

}  // namespace Plastivox
