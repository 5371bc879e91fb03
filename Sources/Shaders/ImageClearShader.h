// ImageClearShader.h: class Plastivox::ImageClearShader, the compute pass that clears the panorama image to zero.
#pragma once

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/ShaderProgram.h"

namespace Plastivox {

// Locations and bindings are fixed in the GLSL; a bake sets them by number.
class ImageClearShader : public ShaderProgram {
public:
    static constexpr GLuint DestinationImageUnit = 0;  // rgba16f image

    // Compiles "Shaders/ImageClear.comp" of the "Shaders" resource group (each carries its own
    // version line). Needs a current OpenGL 4.6 context; a compile or link failure stops the program.
    ImageClearShader();
    explicit ImageClearShader(NoCreateTag) noexcept : ShaderProgram{NoCreate} {}
    ImageClearShader(ImageClearShader&&) noexcept = default;
    ImageClearShader& operator=(ImageClearShader&&) noexcept = default;
    ~ImageClearShader() override;
};

}  // namespace Plastivox
