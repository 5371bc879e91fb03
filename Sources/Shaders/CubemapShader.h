// CubemapShader.h: class Plastivox::CubemapShader, one face of the environment cube from the equirectangular panorama.
#pragma once

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/ShaderProgram.h"

namespace Plastivox {

// Locations and bindings are fixed in the GLSL; a bake sets them by number.
class CubemapShader : public ShaderProgram {
public:
    static constexpr GLint ViewLocation = 1;  // view matrix of the cube face
    static constexpr GLint ProjectionLocation = 2;  // the 90-degree bake projection
    static constexpr GLuint EquirectangularMapUnit = 0;  // the panorama

    // Compiles "Shaders/Cubemap.vert" and "Shaders/EquirectangularToCubemap.frag" of the "Shaders" resource group (each carries its own
    // version line). Needs a current OpenGL 4.6 context; a compile or link failure stops the program.
    CubemapShader();
    explicit CubemapShader(NoCreateTag) noexcept : ShaderProgram{NoCreate} {}
    CubemapShader(CubemapShader&&) noexcept = default;
    CubemapShader& operator=(CubemapShader&&) noexcept = default;
    ~CubemapShader() override;
};

}  // namespace Plastivox
