// IrradianceShader.h: class Plastivox::IrradianceShader, one face of the diffuse irradiance cube.
#pragma once

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/ShaderProgram.h"

namespace Plastivox {

// Locations and bindings are fixed in the GLSL; a bake sets them by number.
class IrradianceShader : public ShaderProgram {
public:
    static constexpr GLint ViewLocation = 1;  // view matrix of the cube face
    static constexpr GLint ProjectionLocation = 2;  // the 90-degree bake projection
    static constexpr GLint DimensionsLocation = 3;  // ivec2: x the environment cube's face size, y the sample density of the solid-angle rule
    static constexpr GLint SampleDeltaLocation = 4;  // float: the grid step in phi and theta
    static constexpr GLuint CubeMapUnit = 0;  // the environment cube

    // Compiles "Shaders/Cubemap.vert" and "Shaders/CubemapToIrradiance.frag" of the "Shaders" resource group (each carries its own
    // version line). Needs a current OpenGL 4.6 context; a compile or link failure stops the program.
    IrradianceShader();
    explicit IrradianceShader(NoCreateTag) noexcept : ShaderProgram{NoCreate} {}
    IrradianceShader(IrradianceShader&&) noexcept = default;
    IrradianceShader& operator=(IrradianceShader&&) noexcept = default;
    ~IrradianceShader() override;
};

}  // namespace Plastivox
