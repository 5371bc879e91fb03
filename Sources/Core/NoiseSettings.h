// NoiseSettings.h: the enumerations of the noise generator (their values are the item's Choice
// indices) and NoiseSettings, every setting a generator holds.
#pragma once

#include <cstdint>

namespace Plastivox {

enum class NoiseType : std::int32_t {
    Value,
    ValueFractal,
    Perlin,
    PerlinFractal,
    Simplex,
    SimplexFractal,
    WhiteNoise,
    Cellular,
    Cubic,
    CubicFractal,
};

enum class FractalType : std::int32_t { FBM, Billow, RigidMulti };

enum class PerturbType : std::int32_t {
    None,
    Gradient,
    GradientFractal,
    Normalise,
    Gradient_Normalise,
    GradientFractal_Normalise,
};

enum class CellularDistanceFunction : std::int32_t { Euclidean, Manhattan, Natural };

enum class CellularReturnType : std::int32_t {
    CellValue,
    Distance,
    Distance2,
    Distance2Add,
    Distance2Sub,
    Distance2Mul,
    Distance2Div,
    NoiseLookup,
    Distance2Cave,
};

// The values a new generator starts with. PerturbAmplitude is the stored amplitude: the setter
// divides by 511.5 (the largest offset of the random vectors), the default is not divided.
struct NoiseSettings {
    std::int32_t Seed = 1337;
    float Frequency = 0.01f;
    NoiseType Type = NoiseType::SimplexFractal;
    float AxisScaleX = 1.0f;
    float AxisScaleY = 1.0f;
    float AxisScaleZ = 1.0f;

    std::int32_t Octaves = 3;
    float Lacunarity = 2.0f;
    float Gain = 0.5f;
    float FractalBounding = 1.0f / 1.75f;
    FractalType Fractal = FractalType::FBM;

    CellularDistanceFunction DistanceFunction = CellularDistanceFunction::Euclidean;
    CellularReturnType Return = CellularReturnType::Distance;
    NoiseType LookupType = NoiseType::Simplex;
    float LookupFrequency = 0.2f;
    std::int32_t Distance2Index0 = 0;
    std::int32_t Distance2Index1 = 1;
    float Jitter = 0.45f;

    PerturbType Perturb = PerturbType::None;
    float PerturbAmplitude = 1.0f;
    float PerturbFrequency = 0.5f;
    std::int32_t PerturbOctaves = 3;
    float PerturbLacunarity = 2.0f;
    float PerturbGain = 0.5f;
    float PerturbNormaliseLength = 1.0f;
};

// 1 / (1 + gain + gain^2 + ... + gain^(octaves - 1)); octaves below 2 count as one.
float FractalBounding(std::int32_t octaves, float gain);

}  // namespace Plastivox
