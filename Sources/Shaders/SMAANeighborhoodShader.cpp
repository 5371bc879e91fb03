/*
 * Builds the last SMAA pass, which samples both the scene colour and the weights left by the
 * second pass.
 */
#include "Shaders/SMAANeighborhoodShader.h"

#include "Core/GLContext.h"
#include "Core/Shader.h"

namespace Plastivox {

SMAANeighborhoodShader::SMAANeighborhoodShader() {
    GLContext::RequireVersion(4, 6);
    // The sources carry their own "#version 460 core" line.
    Shader vert{ShaderStage::Vertex};
    Shader frag{ShaderStage::Fragment};
    vert.AddResource("Shaders", "Shaders/SMAANeighborhoodShader.vert");
    frag.AddResource("Shaders", "Shaders/SMAANeighborhoodShader.frag");
    Shader::CompileOrAbort({vert, frag});

    // Both stages are attached before linking, because a later attachment has no effect until the
    // program is linked again.
    AttachShaders({vert, frag});
    LinkOrAbort();
}

SMAANeighborhoodShader::~SMAANeighborhoodShader() = default;

}  // namespace Plastivox
