// ImageOpsShader.h: class Plastivox::ImageOpsShader, the compute pass that blends one child image over the panorama, scaled by nearest sampling.
#pragma once

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/ShaderProgram.h"

namespace Plastivox {

// Locations and bindings are fixed in the GLSL; a bake sets them by number.
class ImageOpsShader : public ShaderProgram {
public:
    static constexpr GLint SourceImageOpacityLocation = 0;  // the child's opacity
    static constexpr GLuint DestinationImageUnit = 0;  // rgba16f image
    static constexpr GLuint SourceImageUnit = 1;  // rgba16f image

    // Compiles "Shaders/ImageOps.comp" of the "Shaders" resource group (each carries its own
    // version line). Needs a current OpenGL 4.6 context; a compile or link failure stops the program.
    ImageOpsShader();
    explicit ImageOpsShader(NoCreateTag) noexcept : ShaderProgram{NoCreate} {}
    ImageOpsShader(ImageOpsShader&&) noexcept = default;
    ImageOpsShader& operator=(ImageOpsShader&&) noexcept = default;
    ~ImageOpsShader() override;
};

}  // namespace Plastivox
