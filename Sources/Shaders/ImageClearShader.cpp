/*
 * Builds a compute program from one source, going from context check to link inside the
 * constructor.
 */
#include "Shaders/ImageClearShader.h"

#include "Core/GLContext.h"
#include "Core/Shader.h"

namespace Plastivox {

ImageClearShader::ImageClearShader() {
    GLContext::RequireVersion(4, 6);
    Shader comp{ShaderStage::Compute};
    comp.AddResource("Shaders", "Shaders/ImageClear.comp");
    Shader::CompileOrAbort({comp});
    // OpenGL links a compute stage on its own, without graphics stages.
    AttachShaders({comp});
    LinkOrAbort();
}

ImageClearShader::~ImageClearShader() = default;

}  // namespace Plastivox
