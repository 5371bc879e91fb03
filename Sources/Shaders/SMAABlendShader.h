// SMAABlendShader.h: class Plastivox::SMAABlendShader, SMAA's second pass: the blending weights of every edge from the area and search tables.
#pragma once

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/ShaderProgram.h"

namespace Plastivox {

// Drawn over a screen-filling mesh (attribute 0 the clip-space position, 1 the texture
// coordinate); the locations and texture units are fixed in the GLSL.
class SMAABlendShader : public ShaderProgram {
public:
    static constexpr GLint PixelSizeLocation = 2;  // vec4: one over the allocation size, then the allocation size
    static constexpr GLint DimensionsLocation = 3;  // vec2: drawn size / allocation size
    static constexpr GLuint EdgeTextureUnit = 0;
    static constexpr GLuint AreaTextureUnit = 1;
    static constexpr GLuint SearchTextureUnit = 2;

    // Compiles "Shaders/SMAABlendShader.vert" and "Shaders/SMAABlendShader.frag". Needs a current OpenGL 4.6
    // context; a compile or link failure stops the program.
    SMAABlendShader();
    explicit SMAABlendShader(NoCreateTag) noexcept : ShaderProgram{NoCreate} {}
    SMAABlendShader(SMAABlendShader&&) noexcept = default;
    SMAABlendShader& operator=(SMAABlendShader&&) noexcept = default;
    ~SMAABlendShader() override;
};

}  // namespace Plastivox
