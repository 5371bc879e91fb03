// AbstractNoiseGenerator.h: class Plastivox::AbstractNoiseGenerator, the settings and fill
// interface of a 3-D noise generator, so that its users can be tested against a fake.
#pragma once

#include <cstdint>

#include "Core/NoiseSettings.h"

namespace Plastivox {

// Sets are laid out x slowest, z fastest: element (ix, iy, iz) of an X x Y x Z fill sits at
// ix * (Y * Z) + iy * Z + iz and is the sample at integer position (x0 + ix, y0 + iy, z0 + iz).
class AbstractNoiseGenerator {
public:
    virtual ~AbstractNoiseGenerator() = default;

    virtual void SetSeed(std::int32_t seed) = 0;
    virtual void SetFrequency(float frequency) = 0;
    virtual void SetNoiseType(NoiseType type) = 0;
    virtual void SetAxisScales(float x, float y, float z) = 0;

    virtual void SetFractalOctaves(std::int32_t octaves) = 0;
    virtual void SetFractalLacunarity(float lacunarity) = 0;
    virtual void SetFractalGain(float gain) = 0;
    virtual void SetFractalType(FractalType type) = 0;

    virtual void SetCellularReturnType(CellularReturnType type) = 0;
    virtual void SetCellularDistanceFunction(CellularDistanceFunction function) = 0;
    virtual void SetCellularJitter(float jitter) = 0;
    virtual void SetCellularNoiseLookupType(NoiseType type) = 0;
    virtual void SetCellularNoiseLookupFrequency(float frequency) = 0;
    // Stores min(i0, i1) and max(i0, i1), each clamped to 0..3.
    virtual void SetCellularDistance2Indices(std::int32_t index0, std::int32_t index1) = 0;

    virtual void SetPerturbType(PerturbType type) = 0;
    // Stores amplitude / 511.5, so that no sample moves more than `amplitude` noise units per axis.
    virtual void SetPerturbAmp(float amplitude) = 0;
    virtual void SetPerturbFrequency(float frequency) = 0;
    virtual void SetPerturbFractalOctaves(std::int32_t octaves) = 0;
    virtual void SetPerturbFractalLacunarity(float lacunarity) = 0;
    virtual void SetPerturbFractalGain(float gain) = 0;
    virtual void SetPerturbNormaliseLength(float length) = 0;

    // Writes exactly sizeX * sizeY * sizeZ floats into set; does nothing when set is null or a
    // size is not positive. The sample step is scaleModifier * frequency * axis scale.
    virtual void FillNoiseSet(float* set, std::int32_t x0, std::int32_t y0, std::int32_t z0, std::int32_t sizeX,
                              std::int32_t sizeY, std::int32_t sizeZ, float scaleModifier = 1.0f) = 0;
};

}  // namespace Plastivox
