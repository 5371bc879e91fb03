/*
 * Builds the image-blending compute program from one source; once constructed, the object holds a
 * linked program.
 */
#include "Shaders/ImageOpsShader.h"

#include "Core/GLContext.h"
#include "Core/Shader.h"

namespace Plastivox {

ImageOpsShader::ImageOpsShader() {
    // Checked first because compiling and linking need a current context.
    GLContext::RequireVersion(4, 6);
    Shader comp{ShaderStage::Compute};
    comp.AddResource("Shaders", "Shaders/ImageOps.comp");
    Shader::CompileOrAbort({comp});
    AttachShaders({comp});
    LinkOrAbort();
}

ImageOpsShader::~ImageOpsShader() = default;

}  // namespace Plastivox
