// VolumetricShader.h: class Plastivox::VolumetricShader, the GL program that ray-marches a
// volume's density texture into the viewport's order-independent transparency, and CPU copies
// of its light direction, step clamp and random numbers.
#pragma once

#include <cstdint>

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/Math.h"
#include "Core/ShaderProgram.h"

namespace Plastivox {

// The draw sets the uniforms by these locations and binds the density texture to its unit.
class VolumetricShader : public ShaderProgram {
public:
    static constexpr GLint ModelViewProjectionMatrixLocation = 1;
    static constexpr GLint VdbTransformationMatrixLocation = 3;
    static constexpr GLint CamPosLocation = 4;
    static constexpr GLint ScatPlusOpaLocation = 5;
    static constexpr GLint StepSizeLocation = 7;
    static constexpr GLint LightDirLocation = 8;
    static constexpr GLint LightAmpLocation = 9;
    static constexpr GLuint VoxelTextureUnit = 1;
    // The fragment stage's hard caps on the view and light marches.
    static constexpr int MaxViewSteps = 2048;
    static constexpr int MaxLightSteps = 1024;
    // The loop iterations one pixel may run, view and light marches together. Mesa's software
    // rasteriser ends all loops of an invocation once 65535 iterations have run in total, which
    // would cut the march short inside the medium (too light a volume); on any GPU it bounds a
    // pixel's cost.
    static constexpr int LoopBudget = 65535;
    // With step s the view march takes up to 2 sqrt(3) / s + 1 steps through the box and each of
    // its light marches (twice as long steps) up to sqrt(3) / s + 1: at 0.01 that is
    // 347 x (1 + 174) = 60,725 iterations, within the budget and far below the caps.
    static constexpr float SmallestStepSize = 0.01f;

    // Compiles "Shaders/VolumetricShader.vert" and ".frag" of the "Shaders" resource group.
    // Needs a current OpenGL 4.6 context; a compile or link failure stops the program.
    VolumetricShader();
    explicit VolumetricShader(NoCreateTag) noexcept : ShaderProgram{NoCreate} {}
    VolumetricShader(VolumetricShader&&) noexcept = default;
    VolumetricShader& operator=(VolumetricShader&&) noexcept = default;
    ~VolumetricShader() override;

    // The light direction in box coordinates for heading and pitch in degrees: the third column
    // of rotationX(pitch) x rotationY(heading), (sin H, -sin P cos H, cos P cos H).
    static Vector3 LightDirection(float headingDegrees, float pitchDegrees);
    // The step the shader gets for "Step Size": at least SmallestStepSize, so that both marches
    // finish within the loop budget; NaN and smaller values give that smallest step.
    static float UsableStepSize(float stepSize);
    // The density the shader gets for "Density": a negative one (a file or a key can hold it)
    // would grow the transmittance without bound, and inf * 0 then puts NaN in the composite.
    static float UsableDensity(float density);

    // The shader's random numbers: the TEA seed of a pixel, the linear congruential step, and
    // the float in [0, 1) made from a step.
    static std::uint32_t InitRandomSeed(std::uint32_t x, std::uint32_t y);
    static std::uint32_t RandomInt(std::uint32_t& state);
    static float RandomFloat(std::uint32_t& state);
};

}  // namespace Plastivox
