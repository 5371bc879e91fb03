// SMAAEdgeShader.h: class Plastivox::SMAAEdgeShader, SMAA's first pass: colour edge detection with local contrast adaptation.
#pragma once

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/ShaderProgram.h"

namespace Plastivox {

// Drawn over a screen-filling mesh (attribute 0 the clip-space position, 1 the texture
// coordinate); the locations and texture units are fixed in the GLSL.
class SMAAEdgeShader : public ShaderProgram {
public:
    static constexpr GLint PixelSizeLocation = 2;  // vec2: one over the allocation size
    static constexpr GLint DimensionsLocation = 3;  // vec2: drawn size / allocation size
    static constexpr GLuint AlbedoTextureUnit = 0;

    // Compiles "Shaders/SMAAEdgeShader.vert" and "Shaders/SMAAEdgeShader.frag". Needs a current OpenGL 4.6
    // context; a compile or link failure stops the program.
    SMAAEdgeShader();
    explicit SMAAEdgeShader(NoCreateTag) noexcept : ShaderProgram{NoCreate} {}
    SMAAEdgeShader(SMAAEdgeShader&&) noexcept = default;
    SMAAEdgeShader& operator=(SMAAEdgeShader&&) noexcept = default;
    ~SMAAEdgeShader() override;
};

}  // namespace Plastivox
