// PrefilterShader.h: class Plastivox::PrefilterShader, one face of one roughness level of the prefiltered specular cube.
#pragma once

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/ShaderProgram.h"

namespace Plastivox {

// Locations and bindings are fixed in the GLSL; a bake sets them by number.
class PrefilterShader : public ShaderProgram {
public:
    static constexpr GLint ViewLocation = 1;  // view matrix of the cube face
    static constexpr GLint ProjectionLocation = 2;  // the 90-degree bake projection
    static constexpr GLint RoughnessResolutionLocation = 3;  // vec2: roughness, and the face size of the solid-angle rule
    static constexpr GLint SampleCountLocation = 4;  // int: importance samples per texel
    static constexpr GLuint CubeMapUnit = 0;  // the environment cube

    // Compiles "Shaders/Cubemap.vert" and "Shaders/PrefilterCubemap.frag" of the "Shaders" resource group (each carries its own
    // version line). Needs a current OpenGL 4.6 context; a compile or link failure stops the program.
    PrefilterShader();
    explicit PrefilterShader(NoCreateTag) noexcept : ShaderProgram{NoCreate} {}
    PrefilterShader(PrefilterShader&&) noexcept = default;
    PrefilterShader& operator=(PrefilterShader&&) noexcept = default;
    ~PrefilterShader() override;
};

}  // namespace Plastivox
