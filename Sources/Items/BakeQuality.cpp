/*
 * Supplies the numbers for the lighting bake. An override, when set, is returned as it is;
 * otherwise the environment variable decides, and failing that the renderer name. Clamping is a
 * separate step that the user of the numbers has to call.
 */
#include "Items/BakeQuality.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "Core/GLContext.h"

namespace Plastivox {

namespace {

// Empty means that no override is in force.
std::optional<BakeQuality>& OverrideQuality() {
    static std::optional<BakeQuality> quality;
    return quality;
}

}  // namespace

// The empty braces take the member initialisers of the struct, so changing those changes this
// preset.
BakeQuality BakeQuality::Full() { return {}; }

BakeQuality BakeQuality::Low() {
    return {.EnvironmentSize = 256, .IrradianceSize = 32, .IrradianceSteps = 32, .IrradianceDimension = 256,
            .PrefilterSize = 64, .PrefilterLevels = 5, .PrefilterSamples = 32, .PrefilterResolution = 256,
            .BrdfSize = 128, .BrdfSamples = 64};
}

// A size of 1024 has bit width 11, for the levels 1024, 512 and so on down to 1. The max keeps a
// zero or negative size at one level; a negative number cast to unsigned would give 32.
int BakeQuality::EnvironmentLevels() const {
    return static_cast<int>(std::bit_width(static_cast<unsigned>(std::max(EnvironmentSize, 1))));
}

BakeQuality BakeQuality::Sanitized(int maxSize) const {
    BakeQuality q = *this;
    // std::clamp needs a lower bound that is not above the upper one, so a limit below 1 is raised
    // first.
    maxSize = std::max(maxSize, 1);
    auto size = [&](int& value) { value = std::clamp(value, 1, maxSize); };
    size(q.EnvironmentSize);
    size(q.IrradianceSize);
    // Has to precede the clamp of PrefilterLevels, which depends on it: a size of 8 has bit width
    // 4, so 5 levels become 4.
    size(q.PrefilterSize);
    size(q.BrdfSize);
    q.IrradianceSteps = std::clamp(q.IrradianceSteps, 4, 1 << 16);
    q.IrradianceDimension = std::max(q.IrradianceDimension, 1);
    q.PrefilterSamples = std::clamp(q.PrefilterSamples, 1, 1 << 20);
    q.PrefilterResolution = std::max(q.PrefilterResolution, 1);
    q.BrdfSamples = std::clamp(q.BrdfSamples, 1, 1 << 20);
    // Every level must be at least one texel: a face of size s has bit_width(s) levels.
    q.PrefilterLevels = std::clamp(q.PrefilterLevels, 1, static_cast<int>(std::bit_width(static_cast<unsigned>(q.PrefilterSize))));
    return q;
}

// The match is exact and case-sensitive. A recognised value returns at once and leaves the
// caller's note as it was.
BakeQuality BakeQuality::Choose(const char* environmentValue, const std::string& renderer, std::string* note) {
    const std::string value = environmentValue ? environmentValue : "";
    if (value == "full") return Full();
    if (value == "low") return Low();
    std::string why;
    BakeQuality quality = Full();
    const bool software = renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos;
    if (software) {
        quality = Low();
        why = "Lighting bake: low quality on the software renderer " + renderer + " (PLASTIVOX_BAKE_QUALITY=full for the full bake)";
    }
    // Replaces the software renderer's message, so at most one line is reported.
    if (!value.empty())
        why = "Lighting bake: PLASTIVOX_BAKE_QUALITY=" + value + " is neither full nor low; using " +
              (software ? "low" : "full");
    if (note) *note = why;
    return quality;
}

BakeQuality BakeQuality::ForCurrentContext() {
    if (OverrideQuality()) return *OverrideQuality();
    std::string note;
    const BakeQuality quality = Choose(std::getenv("PLASTIVOX_BAKE_QUALITY"), GLContext::Current().Renderer, &note);
    static bool told = false;
    if (!note.empty() && !told) {
        told = true;
        std::printf("%s\n", note.c_str());
        std::fflush(stdout);
    }
    return quality;
}

void BakeQuality::Override(const BakeQuality& quality) { OverrideQuality() = quality; }

void BakeQuality::ResetOverride() { OverrideQuality().reset(); }

}  // namespace Plastivox
