// The bake quality presets, the choice between them and the clamping of odd settings.
#include <gtest/gtest.h>

#include "Items/BakeQuality.h"

namespace Plastivox {
namespace {

struct ChoiceCase {
    const char* Name;
    const char* Variable;  // PLASTIVOX_BAKE_QUALITY, or null when unset
    const char* Renderer;
    bool Low;
    const char* NoteMentions;  // empty: no note
};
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
    const BakeQuality full = BakeQuality::Full(), low = BakeQuality::Low();
    EXPECT_EQ(full.EnvironmentSize, 1024);
    EXPECT_EQ(full.EnvironmentLevels(), 11);
    EXPECT_EQ(full.IrradianceSteps, 512);
    EXPECT_EQ(full.PrefilterSize, 128);
    EXPECT_EQ(full.PrefilterSamples, 1024);
    EXPECT_EQ(full.BrdfSize, 512);
    EXPECT_EQ(low.EnvironmentSize, 256);
    EXPECT_EQ(low.EnvironmentLevels(), 9);
    EXPECT_EQ(low.IrradianceSteps, 32);
    EXPECT_EQ(low.PrefilterSize, 64);
    EXPECT_EQ(low.PrefilterSamples, 32);
    EXPECT_EQ(low.BrdfSize, 128);
    EXPECT_EQ(low.BrdfSamples, 64);
}

TEST(BakeQuality, SanitizedKeepsEverySettingRunnable) {
    BakeQuality odd;
    odd.EnvironmentSize = 0;
    odd.IrradianceSize = -3;
    odd.IrradianceSteps = 0;
    odd.PrefilterSize = 4;
    odd.PrefilterLevels = 9;  // 4, 2, 1 only
    odd.PrefilterSamples = 0;
    odd.BrdfSize = 1 << 20;
    odd.BrdfSamples = -1;
    const BakeQuality q = odd.Sanitized(16384);
    EXPECT_EQ(q.EnvironmentSize, 1);
    EXPECT_EQ(q.EnvironmentLevels(), 1);
    EXPECT_EQ(q.IrradianceSize, 1);
    EXPECT_GE(q.IrradianceSteps, 4);
    EXPECT_EQ(q.PrefilterLevels, 3);
    EXPECT_EQ(q.PrefilterSamples, 1);
    EXPECT_EQ(q.BrdfSize, 16384);
    EXPECT_EQ(q.BrdfSamples, 1);
    EXPECT_EQ(BakeQuality::Full().Sanitized(16384), BakeQuality::Full());
}

}  // namespace
}  // namespace Plastivox
