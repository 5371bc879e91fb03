// BakeQuality.h: struct Plastivox::BakeQuality, the sizes, steps and sample counts of the
// environment lighting bake, with the Full and Low presets and the choice between them.
#pragma once

#include <string>

namespace Plastivox {

// Full is the program's lighting as designed; Low is the same bake with smaller targets and
// fewer samples, for software rasterisers, where Full takes half a minute. Tests pass their own.
struct BakeQuality {
    int EnvironmentSize = 1024;      // environment cube face; levels down to 1 x 1
    int IrradianceSize = 32;
    int IrradianceSteps = 512;       // grid step 2 pi / steps in phi and theta
    int IrradianceDimension = 1024;  // the solid-angle rule's `dimensions`
    int PrefilterSize = 128;
    int PrefilterLevels = 5;
    int PrefilterSamples = 1024;
    int PrefilterResolution = 1024;  // the solid-angle rule's face size (`rghres`.y)
    int BrdfSize = 512;
    int BrdfSamples = 1024;

    static BakeQuality Full();
    static BakeQuality Low();

    // Mip levels of the environment cube: log2(size) + 1.
    int EnvironmentLevels() const;
    // The same numbers, clamped into what the bake can run (at least one sample, sizes of at
    // least 1 and at most `maxSize`), so no setting can make it divide by zero or allocate
    // beyond the driver's limit.
    BakeQuality Sanitized(int maxSize) const;

    bool operator==(const BakeQuality&) const = default;

    // The bake programs' quality: PLASTIVOX_BAKE_QUALITY "full" or "low"; unset (or anything
    // else, which is reported) Full, except on a software rasteriser (renderer names containing
    // "llvmpipe" or "softpipe"), which gets Low. `note` receives the one line that says why when
    // the choice was not asked for. Needs no context: the renderer name is passed in.
    static BakeQuality Choose(const char* environmentValue, const std::string& renderer, std::string* note);
    // Choose with the process environment and the current context's renderer; the note, if any,
    // goes to the standard output once per process.
    static BakeQuality ForCurrentContext();
    // Replaces what ForCurrentContext returns (tests and benchmarks); cleared by ResetOverride.
    static void Override(const BakeQuality& quality);
    static void ResetOverride();
};

}  // namespace Plastivox
