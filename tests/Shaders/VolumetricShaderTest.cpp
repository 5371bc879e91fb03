// VolumetricShaderTest.cpp: the CPU side of the volume march: light direction, step clamp and
// the random numbers the GLSL mirrors.
#include "Shaders/VolumetricShader.h"

#include <cmath>
#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace Plastivox {
namespace {

TEST(VolumetricShaderTest, LightDirection) {
    const auto near = [](const Vector3& a, const Vector3& b) { return glm::length(a - b) < 1e-6f; };
    EXPECT_TRUE(near(VolumetricShader::LightDirection(0.0f, 0.0f), Vector3{0, 0, 1}));
    EXPECT_TRUE(near(VolumetricShader::LightDirection(90.0f, 0.0f), Vector3{1, 0, 0}));
    EXPECT_TRUE(near(VolumetricShader::LightDirection(0.0f, 90.0f), Vector3{0, -1, 0}));
    // The third column of rotationX(P) x rotationY(H).
    for (const auto& [h, p] : {std::pair{30.0f, -20.0f}, std::pair{-135.0f, 60.0f}, std::pair{400.0f, 10.0f}}) {
        const float hr = h * 3.1415927f / 180.0f, pr = p * 3.1415927f / 180.0f;
        const Matrix4 r = glm::rotate(Matrix4{1.0f}, pr, Vector3{1, 0, 0}) * glm::rotate(Matrix4{1.0f}, hr, Vector3{0, 1, 0});
        EXPECT_TRUE(near(VolumetricShader::LightDirection(h, p), Vector3{r[2]})) << h << " " << p;
        EXPECT_NEAR(glm::length(VolumetricShader::LightDirection(h, p)), 1.0f, 1e-6f);
    }
}

TEST(VolumetricShaderTest, StepSizesKeepTheMarchWithinItsBudget) {
    const float smallest = VolumetricShader::UsableStepSize(0.0f);
    // The longest march through the box at that step, with the longest light march at every
    // view step, stays within the loop budget and the caps.
    const double diagonal = 2.0 * std::sqrt(3.0);
    const double viewSteps = std::floor(diagonal / smallest) + 1.0;
    const double lightSteps = std::floor(diagonal / (2.0 * smallest)) + 1.0;
    EXPECT_LE(viewSteps * (1.0 + lightSteps), double(VolumetricShader::LoopBudget));
    EXPECT_LE(viewSteps, double(VolumetricShader::MaxViewSteps));
    EXPECT_LE(lightSteps, double(VolumetricShader::MaxLightSteps));
    for (float bad : {-1.0f, std::nanf(""), 1e-9f, -INFINITY, 0.0099f}) EXPECT_EQ(VolumetricShader::UsableStepSize(bad), smallest);
    for (float good : {0.01f, 0.02f, 5.0f}) EXPECT_EQ(VolumetricShader::UsableStepSize(good), good);
}

TEST(VolumetricShaderTest, RandomNumbers) {
    // Deterministic per pixel, different between neighbours.
    EXPECT_EQ(VolumetricShader::InitRandomSeed(3, 4), VolumetricShader::InitRandomSeed(3, 4));
    std::set<std::uint32_t> seeds;
    for (std::uint32_t x = 0; x != 16; ++x)
        for (std::uint32_t y = 0; y != 16; ++y) seeds.insert(VolumetricShader::InitRandomSeed(x, y));
    EXPECT_EQ(seeds.size(), 256u);

    // The linear congruential step and floats in [0, 1) about uniform.
    std::uint32_t state = 123456789u;
    EXPECT_EQ(VolumetricShader::RandomInt(state), 1664525u * 123456789u + 1013904223u);
    double sum = 0.0;
    const int count = 100000;
    for (int i = 0; i != count; ++i) {
        const float f = VolumetricShader::RandomFloat(state);
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        sum += f;
    }
    EXPECT_NEAR(sum / count, 0.5, 0.01);
}

}  // namespace
}  // namespace Plastivox
