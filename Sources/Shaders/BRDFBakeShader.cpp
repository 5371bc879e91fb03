/*
 * Compiles the screen-space vertex stage and the bake's fragment stage and links them, after
 * checking the context version before the first shader object is made.
 */
#include "Shaders/BRDFBakeShader.h"

#include "Core/GLContext.h"
#include "Core/Shader.h"

namespace Plastivox {

BRDFBakeShader::BRDFBakeShader() {
    GLContext::RequireVersion(4, 6);
    Shader vert{ShaderStage::Vertex};
    Shader frag{ShaderStage::Fragment};
    vert.AddResource("Shaders", "Shaders/ScreenSpace.vert");
    frag.AddResource("Shaders", "Shaders/BRDFBakeShader.frag");
    Shader::CompileOrAbort({vert, frag});
    AttachShaders({vert, frag});
    LinkOrAbort();
}

BRDFBakeShader::~BRDFBakeShader() = default;

}  // namespace Plastivox
