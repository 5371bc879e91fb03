// ColorCorrectionShader.h: class Plastivox::ColorCorrectionShader, the luminance tone curve (white 2.0) and the 1/2.2 gamma of the scene image.
#pragma once

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/ShaderProgram.h"

namespace Plastivox {

// Drawn over a screen-filling mesh (attribute 0 the clip-space position, 1 the texture
// coordinate); the locations and texture units are fixed in the GLSL.
class ColorCorrectionShader : public ShaderProgram {
public:
    static constexpr GLuint TextureMapUnit = 0;

    // Compiles "Shaders/ScreenSpace.vert" and "Shaders/ColorCorrectionShader.frag". Needs a current OpenGL 4.6
    // context; a compile or link failure stops the program.
    ColorCorrectionShader();
    explicit ColorCorrectionShader(NoCreateTag) noexcept : ShaderProgram{NoCreate} {}
    ColorCorrectionShader(ColorCorrectionShader&&) noexcept = default;
    ColorCorrectionShader& operator=(ColorCorrectionShader&&) noexcept = default;
    ~ColorCorrectionShader() override;
};

}  // namespace Plastivox
