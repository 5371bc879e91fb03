// NoiseGenerator.h: class Plastivox::NoiseGenerator, our scalar 3-D noise generator (value,
// Perlin, simplex, cubic, white and cellular noise, fractal sums and domain warping) with the
// settings, hash and formulas of the SIMD library the program was designed around.
#pragma once

#include <cstdint>

#include "Core/AbstractNoiseGenerator.h"
#include "Core/Math.h"
#include "Core/NoiseSettings.h"

namespace Plastivox {

// Every sample depends only on its integer position and the settings, and is computed the same
// way whichever thread computes it, so a set is bit-identical for any thread count and equal to
// the matching block of a larger set filled from another start. Fills split the x slabs over
// worker threads; the caller waits.
class NoiseGenerator : public AbstractNoiseGenerator {
public:
    explicit NoiseGenerator(std::int32_t seed = 1337);

    // A set of `size` floats (contents not initialised), or null when size is not positive or
    // the memory cannot be had. Free it with FreeNoiseSet only.
    static float* GetEmptySet(std::int64_t size);
    static float* GetEmptySet(std::int32_t sizeX, std::int32_t sizeY, std::int32_t sizeZ);
    // Null is harmless.
    static void FreeNoiseSet(float* set);

    void SetSeed(std::int32_t seed) override { mSettings.Seed = seed; }
    void SetFrequency(float frequency) override { mSettings.Frequency = frequency; }
    void SetNoiseType(NoiseType type) override { mSettings.Type = type; }
    void SetAxisScales(float x, float y, float z) override;
    void SetFractalOctaves(std::int32_t octaves) override;
    void SetFractalLacunarity(float lacunarity) override { mSettings.Lacunarity = lacunarity; }
    void SetFractalGain(float gain) override;
    void SetFractalType(FractalType type) override { mSettings.Fractal = type; }
    void SetCellularReturnType(CellularReturnType type) override { mSettings.Return = type; }
    void SetCellularDistanceFunction(CellularDistanceFunction function) override { mSettings.DistanceFunction = function; }
    void SetCellularJitter(float jitter) override { mSettings.Jitter = jitter; }
    void SetCellularNoiseLookupType(NoiseType type) override { mSettings.LookupType = type; }
    void SetCellularNoiseLookupFrequency(float frequency) override { mSettings.LookupFrequency = frequency; }
    void SetCellularDistance2Indices(std::int32_t index0, std::int32_t index1) override;
    void SetPerturbType(PerturbType type) override { mSettings.Perturb = type; }
    void SetPerturbAmp(float amplitude) override { mSettings.PerturbAmplitude = amplitude / 511.5f; }
    void SetPerturbFrequency(float frequency) override { mSettings.PerturbFrequency = frequency; }
    void SetPerturbFractalOctaves(std::int32_t octaves) override;
    void SetPerturbFractalLacunarity(float lacunarity) override { mSettings.PerturbLacunarity = lacunarity; }
    void SetPerturbFractalGain(float gain) override { mSettings.PerturbGain = gain; }
    void SetPerturbNormaliseLength(float length) override { mSettings.PerturbNormaliseLength = length; }

    void FillNoiseSet(float* set, std::int32_t x0, std::int32_t y0, std::int32_t z0, std::int32_t sizeX,
                      std::int32_t sizeY, std::int32_t sizeZ, float scaleModifier = 1.0f) override;

    const NoiseSettings& Settings() const { return mSettings; }

    // --- The steps of one sample, for tests -------------------------------------------------------
    // The noise of the current type at a point in noise units (after scaling and warping).
    // WhiteNoise hashes the point's integer parts.
    float SampleAt(Vector3 point) const;
    // The point after the current perturb type's warp.
    Vector3 Perturbed(Vector3 point) const;
    // The cellular feature point of lattice point (i, j, k): at distance |jitter| from it.
    static Vector3 FeaturePoint(std::int32_t seed, std::int32_t i, std::int32_t j, std::int32_t k, float jitter);

private:
    NoiseSettings mSettings;
};

}  // namespace Plastivox
