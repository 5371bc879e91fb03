// NoiseRequest.h: RequestNoise, the volume item's side of the noise protocol, and NoiseRemap,
// the one mapping of noise samples that the displacement, the density texture and the export
// share.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "Items/NoiseGeneratorItem.h"

namespace Plastivox {

// A set of sizeX x sizeY x sizeZ samples (x slowest, z fastest) from the noise item, or null
// (no noise). A new size also sets the frequency factor for the volume's "Resolution".
inline float* RequestNoise(NoiseGeneratorItem& noise, std::int32_t sizeX, std::int32_t sizeY, std::int32_t sizeZ,
                           std::int32_t resolution) {
    const std::array<std::int32_t, 3> size{sizeX, sizeY, sizeZ};
    if (noise.mSize3D != size) {
        noise.mSize3D = size;
        // A "Resolution" below 1 (from a file) would make the factor infinite.
        noise.mFrequencyFactor = 1.0f / (static_cast<float>(std::max(resolution, 1)) * 0.1f);
        noise.mReallocate = true;
        noise.mRegenerate = true;
    }
    return noise.GetNoise(false).first;
}

// (s - Min) / (Max - Min). When Min equals Max, or the difference is not a usable number, the
// noise has no effect: Active is false, the displacement then moves nothing and the density
// factor is 1.
class NoiseRemap {
public:
    // No noise item: inactive.
    NoiseRemap() = default;
    explicit NoiseRemap(const NoiseGeneratorItem& noise) : mMin{noise.mMin} {
        const float scale = 1.0f / (noise.mMax - noise.mMin);
        mActive = std::isfinite(scale) && std::isfinite(mMin) && scale != 0.0f;
        mScale = mActive ? scale : 0.0f;
    }

    bool Active() const { return mActive; }
    float operator()(float sample) const {
        const float e = (sample - mMin) * mScale;
        return std::isfinite(e) ? e : 0.0f;
    }
    // The density factor: the remap clamped to [0, 1], or 1 when inactive.
    float Factor(float sample) const { return mActive ? std::clamp((*this)(sample), 0.0f, 1.0f) : 1.0f; }
    // The displacement: the remap, or 0 when inactive.
    float Displacement(float sample) const { return mActive ? (*this)(sample) : 0.0f; }

private:
    float mMin = 0.0f;
    float mScale = 0.0f;
    bool mActive = false;
};

}  // namespace Plastivox
