/*
 * Builds the edge pass that starts the SMAA chain; its output is what the weight pass samples.
 */
#include "Shaders/SMAAEdgeShader.h"

#include "Core/GLContext.h"
#include "Core/Shader.h"

namespace Plastivox {

SMAAEdgeShader::SMAAEdgeShader() {
    // The version check precedes the shader objects, so an unsuitable context is met before
    // compiling starts.
    GLContext::RequireVersion(4, 6);
    // The sources carry their own "#version 460 core" line.
    Shader vert{ShaderStage::Vertex};
    Shader frag{ShaderStage::Fragment};
    vert.AddResource("Shaders", "Shaders/SMAAEdgeShader.vert");
    frag.AddResource("Shaders", "Shaders/SMAAEdgeShader.frag");
    Shader::CompileOrAbort({vert, frag});

    AttachShaders({vert, frag});
    LinkOrAbort();
}

SMAAEdgeShader::~SMAAEdgeShader() = default;

}  // namespace Plastivox
