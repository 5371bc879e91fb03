// BackdropShader.h: class Plastivox::BackdropShader, the backdrop behind the scene: the environment cube map seen along each pixel's ray, or a flat colour.
#pragma once

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/ShaderProgram.h"

namespace Plastivox {

// Drawn over a screen-filling mesh (attribute 0 the clip-space position, 1 the texture
// coordinate); the locations and texture units are fixed in the GLSL.
class BackdropShader : public ShaderProgram {
public:
    static constexpr GLint ModelViewMatrixInverseLocation = 2;  // inverse of projection x camera
    static constexpr GLint EnvironmentRotationLocation = 3;  // mat3
    static constexpr GLint CameraPosLocation = 4;  // vec3
    static constexpr GLint UseEnvLocation = 5;  // bool
    static constexpr GLint BackdropColorLocation = 6;  // vec3
    static constexpr GLuint CubeMapUnit = 0;

    // Compiles "Shaders/BackdropShader.vert" and "Shaders/BackdropShader.frag". Needs a current OpenGL 4.6
    // context; a compile or link failure stops the program.
    BackdropShader();
    explicit BackdropShader(NoCreateTag) noexcept : ShaderProgram{NoCreate} {}
    BackdropShader(BackdropShader&&) noexcept = default;
    BackdropShader& operator=(BackdropShader&&) noexcept = default;
    ~BackdropShader() override;
};

}  // namespace Plastivox
