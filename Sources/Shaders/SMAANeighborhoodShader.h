// SMAANeighborhoodShader.h: class Plastivox::SMAANeighborhoodShader, SMAA's third pass: blending each pixel with its neighbour by the weights.
#pragma once

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/ShaderProgram.h"

namespace Plastivox {

// Drawn over a screen-filling mesh (attribute 0 the clip-space position, 1 the texture
// coordinate); the locations and texture units are fixed in the GLSL.
class SMAANeighborhoodShader : public ShaderProgram {
public:
    static constexpr GLint PixelSizeLocation = 2;  // vec2: one over the allocation size
    static constexpr GLint DimensionsLocation = 3;  // vec2: drawn size / allocation size
    static constexpr GLuint AlbedoTextureUnit = 0;
    static constexpr GLuint BlendTextureUnit = 1;

    // Compiles "Shaders/SMAANeighborhoodShader.vert" and "Shaders/SMAANeighborhoodShader.frag". Needs a current OpenGL 4.6
    // context; a compile or link failure stops the program.
    SMAANeighborhoodShader();
    explicit SMAANeighborhoodShader(NoCreateTag) noexcept : ShaderProgram{NoCreate} {}
    SMAANeighborhoodShader(SMAANeighborhoodShader&&) noexcept = default;
    SMAANeighborhoodShader& operator=(SMAANeighborhoodShader&&) noexcept = default;
    ~SMAANeighborhoodShader() override;
};

}  // namespace Plastivox
