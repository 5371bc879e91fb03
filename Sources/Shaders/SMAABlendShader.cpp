/*
 * Builds the weight pass, which reads the edges found by the first pass and feeds the
 * neighbourhood blend.
 */
#include "Shaders/SMAABlendShader.h"

#include "Core/GLContext.h"
#include "Core/Shader.h"

namespace Plastivox {

SMAABlendShader::SMAABlendShader() {
    GLContext::RequireVersion(4, 6);
    // The sources carry their own "#version 460 core" line.
    Shader vert{ShaderStage::Vertex};
    Shader frag{ShaderStage::Fragment};
    // Unlike the transparency composite, this pass has its own vertex source instead of the common
    // ScreenSpace.vert.
    vert.AddResource("Shaders", "Shaders/SMAABlendShader.vert");
    frag.AddResource("Shaders", "Shaders/SMAABlendShader.frag");
    Shader::CompileOrAbort({vert, frag});

    AttachShaders({vert, frag});
    LinkOrAbort();
}

SMAABlendShader::~SMAABlendShader() = default;

}  // namespace Plastivox
