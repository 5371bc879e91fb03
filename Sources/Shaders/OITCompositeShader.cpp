/*
 * Builds the transparency composite as a two-stage screen pass, ready to use once the constructor
 * returns.
 */
#include "Shaders/OITCompositeShader.h"

#include "Core/GLContext.h"
#include "Core/Shader.h"

namespace Plastivox {

OITCompositeShader::OITCompositeShader() {
    GLContext::RequireVersion(4, 6);
    // The sources carry their own "#version 460 core" line.
    Shader vert{ShaderStage::Vertex};
    Shader frag{ShaderStage::Fragment};
    vert.AddResource("Shaders", "Shaders/ScreenSpace.vert");
    frag.AddResource("Shaders", "Shaders/OITCompositeShader.frag");
    // Both stages must compile before the link below, since OpenGL fails to link a program with an
    // uncompiled shader.
    Shader::CompileOrAbort({vert, frag});

    AttachShaders({vert, frag});
    LinkOrAbort();
}

OITCompositeShader::~OITCompositeShader() = default;

}  // namespace Plastivox
