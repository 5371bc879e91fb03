/*
 * Builds the ray-marching program and offers the arithmetic around it on the CPU. The static
 * functions touch no GL state, so they work without a context. The random ones chain:
 * InitRandomSeed turns two integers into a state, which RandomFloat advances through RandomInt.
 */
#include "Shaders/VolumetricShader.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Core/GLContext.h"
#include "Core/Shader.h"

namespace Plastivox {

VolumetricShader::VolumetricShader() {
    GLContext::RequireVersion(4, 6);

    // The sources carry their own "#version 460 core" line.
    Shader vert{ShaderStage::Vertex};
    Shader frag{ShaderStage::Fragment};
    vert.AddResource("Shaders", "Shaders/VolumetricShader.vert");
    frag.AddResource("Shaders", "Shaders/VolumetricShader.frag");
    Shader::CompileOrAbort({vert, frag});

    AttachShaders({vert, frag});
    LinkOrAbort();
}

VolumetricShader::~VolumetricShader() = default;

Vector3 VolumetricShader::LightDirection(float headingDegrees, float pitchDegrees) {
    constexpr float Pi = 3.1415927f;
    const float h = headingDegrees * Pi / 180.0f, p = pitchDegrees * Pi / 180.0f;
    return {std::sin(h), -std::sin(p) * std::cos(h), std::cos(p) * std::cos(h)};
}

float VolumetricShader::UsableStepSize(float stepSize) {
    if (!(stepSize >= SmallestStepSize)) return SmallestStepSize;  // also NaN
    return stepSize;
}

float VolumetricShader::UsableDensity(float density) { return density > 0.0f ? density : 0.0f; }

std::uint32_t VolumetricShader::InitRandomSeed(std::uint32_t v0, std::uint32_t v1) {
    std::uint32_t s0 = 0;
    for (int n = 0; n != 16; ++n) {
        s0 += 0x9E3779B9u;
        // The mixing relies on unsigned wrap-around, and the second line reads the v0 just
        // updated, so the two cannot be swapped.
        v0 += ((v1 << 4) + 0xA341316Cu) ^ (v1 + s0) ^ ((v1 >> 5) + 0xC8013EA4u);
        v1 += ((v0 << 4) + 0xAD90777Du) ^ (v0 + s0) ^ ((v0 >> 5) + 0x7E95761Eu);
    }
    return v0;
}

std::uint32_t VolumetricShader::RandomInt(std::uint32_t& state) {
    state = 1664525u * state + 1013904223u;
    return state;
}

float VolumetricShader::RandomFloat(std::uint32_t& state) {
    // The state's upper 23 bits become the mantissa of a float in [1, 2), from which 1 is taken: a
    // new state of 0x80000000 gives 1.5 and so 0.5.
    return std::bit_cast<float>(0x3F800000u | (0x007FFFFFu & (RandomInt(state) >> 9))) - 1.0f;
}

}  // namespace Plastivox
