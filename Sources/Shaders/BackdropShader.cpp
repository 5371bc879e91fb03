/*
 * Builds the backdrop program from its own vertex and fragment sources, checking the context
 * version first.
 */
#include "Shaders/BackdropShader.h"

#include "Core/GLContext.h"
#include "Core/Shader.h"

namespace Plastivox {

BackdropShader::BackdropShader() {
    GLContext::RequireVersion(4, 6);
    // The sources carry their own "#version 460 core" line.
    Shader vert{ShaderStage::Vertex};
    Shader frag{ShaderStage::Fragment};
    vert.AddResource("Shaders", "Shaders/BackdropShader.vert");
    frag.AddResource("Shaders", "Shaders/BackdropShader.frag");
    Shader::CompileOrAbort({vert, frag});

    // The link works on the attached stages, so this must come before LinkOrAbort.
    AttachShaders({vert, frag});
    LinkOrAbort();
}

BackdropShader::~BackdropShader() = default;

}  // namespace Plastivox
