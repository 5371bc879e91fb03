// OITCompositeShader.h: class Plastivox::OITCompositeShader, the composite of the order-independent transparency targets over the opaque image.
#pragma once

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/ShaderProgram.h"

namespace Plastivox {

// Drawn over a screen-filling mesh (attribute 0 the clip-space position, 1 the texture
// coordinate); the locations and texture units are fixed in the GLSL.
class OITCompositeShader : public ShaderProgram {
public:
    static constexpr GLuint AccumMapUnit = 0;
    static constexpr GLuint AlphaMapUnit = 1;

    // Compiles "Shaders/ScreenSpace.vert" and "Shaders/OITCompositeShader.frag". Needs a current OpenGL 4.6
    // context; a compile or link failure stops the program.
    OITCompositeShader();
    explicit OITCompositeShader(NoCreateTag) noexcept : ShaderProgram{NoCreate} {}
    OITCompositeShader(OITCompositeShader&&) noexcept = default;
    OITCompositeShader& operator=(OITCompositeShader&&) noexcept = default;
    ~OITCompositeShader() override;
};

}  // namespace Plastivox
