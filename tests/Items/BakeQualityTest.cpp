// The bake quality presets, the choice between them and the clamping of odd settings.
#include <gtest/gtest.h>

#include "Items/BakeQuality.h"

namespace Plastivox {
namespace {

// One call of BakeQuality::Choose and its expected outcome: the preset, and a piece of text the
// note has to contain.
struct ChoiceCase {
    const char* Name;
    const char* Variable;  // PLASTIVOX_BAKE_QUALITY, or null when unset
    const char* Renderer;
    bool Low;
    const char* NoteMentions;  // empty: no note
};
// A recognised value decides regardless of the renderer. Unset, the software renderers llvmpipe
// and softpipe get the low preset and hardware gets the full one. An unknown value adds a note and
// then falls back on the renderer: "FULL" in capitals is not recognised, so on llvmpipe it ends in
// the low preset.
constexpr ChoiceCase kChoiceCases[] = {
    {"FullAsked", "full", "llvmpipe (LLVM 15.0.6, 256 bits)", false, ""},
    {"LowAsked", "low", "NVIDIA GeForce RTX", true, ""},
    {"UnsetOnLlvmpipe", nullptr, "llvmpipe (LLVM 15.0.6, 256 bits)", true, "llvmpipe"},
    {"UnsetOnSoftpipe", nullptr, "softpipe", true, "softpipe"},
    {"UnsetOnHardware", nullptr, "NVIDIA GeForce RTX", false, ""},
    {"EmptyOnHardware", "", "AMD Radeon", false, ""},
    {"UnknownValue", "medium", "NVIDIA GeForce RTX", false, "medium"},
    {"UnknownValueOnLlvmpipe", "FULL", "llvmpipe", true, "FULL"},
};

TEST(BakeQuality, ChoiceFollowsTheVariableAndTheRenderer) {
    for (const ChoiceCase& c : kChoiceCases) {
        SCOPED_TRACE(c.Name);
        std::string note;
        const BakeQuality quality = BakeQuality::Choose(c.Variable, c.Renderer, &note);
        EXPECT_EQ(quality, c.Low ? BakeQuality::Low() : BakeQuality::Full());
        if (*c.NoteMentions == '\0') EXPECT_EQ(note, "");
        else EXPECT_NE(note.find(c.NoteMentions), std::string::npos) << note;
        EXPECT_EQ(note.find('\n'), std::string::npos) << "one line";
    }
}

TEST(BakeQuality, PresetsHoldTheirNumbers) {
    // The presets are written out a second time here, so changing one means changing it in both
    // places.
    const BakeQuality full{.EnvironmentSize = 1024, .IrradianceSize = 32, .IrradianceSteps = 512, .IrradianceDimension = 1024,
                           .PrefilterSize = 128, .PrefilterLevels = 5, .PrefilterSamples = 1024, .PrefilterResolution = 1024,
                           .BrdfSize = 512, .BrdfSamples = 1024};
    const BakeQuality low{.EnvironmentSize = 256, .IrradianceSize = 32, .IrradianceSteps = 32, .IrradianceDimension = 256,
                          .PrefilterSize = 64, .PrefilterLevels = 5, .PrefilterSamples = 32, .PrefilterResolution = 256,
                          .BrdfSize = 128, .BrdfSamples = 64};
    EXPECT_EQ(BakeQuality::Full(), full);
    EXPECT_EQ(BakeQuality::Low(), low);
    // A level chain halves the size down to 1, so 1024, which is 2 to the power 10, has 11 levels,
    // and 256 has 9.
    EXPECT_EQ(full.EnvironmentLevels(), 11);
    EXPECT_EQ(low.EnvironmentLevels(), 9);
}

TEST(BakeQuality, SanitizedKeepsEverySettingRunnable) {
    // Prefilter levels 9 of a face of 4: there are only 4, 2 and 1.
    const BakeQuality odd{.EnvironmentSize = 0, .IrradianceSize = -3, .IrradianceSteps = 0, .PrefilterSize = 4,
                          .PrefilterLevels = 9, .PrefilterSamples = 0, .BrdfSize = 1 << 20, .BrdfSamples = -1};
    // The argument is the upper limit for a texture size: BrdfSize 1048576 comes down to 16384.
    // Zero and negative sizes and sample counts go up to 1.
    const BakeQuality q = odd.Sanitized(16384);
    EXPECT_EQ(q.EnvironmentSize, 1);
    EXPECT_EQ(q.EnvironmentLevels(), 1);
    EXPECT_EQ(q.IrradianceSize, 1);
    // Irradiance steps have a higher floor than the other counts, and the test asks for at least 4
    // without fixing the exact number.
    EXPECT_GE(q.IrradianceSteps, 4);
    EXPECT_EQ(q.PrefilterLevels, 3);
    EXPECT_EQ(q.PrefilterSamples, 1);
    EXPECT_EQ(q.BrdfSize, 16384);
    EXPECT_EQ(q.BrdfSamples, 1);
    // Settings already in range must pass through unchanged, or the presets would not be baked as
    // defined.
    EXPECT_EQ(BakeQuality::Full().Sanitized(16384), BakeQuality::Full());
}

}  // namespace
}  // namespace Plastivox
