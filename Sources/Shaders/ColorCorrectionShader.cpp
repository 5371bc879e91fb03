/*
 * Builds a program that pairs the screen-space vertex source, which the BRDF bake uses too, with
 * its own fragment source.
 */
#include "Shaders/ColorCorrectionShader.h"

#include "Core/GLContext.h"
#include "Core/Shader.h"

namespace Plastivox {

ColorCorrectionShader::ColorCorrectionShader() {
    GLContext::RequireVersion(4, 6);
    // The sources carry their own "#version 460 core" line.
    Shader vert{ShaderStage::Vertex};
    Shader frag{ShaderStage::Fragment};
    vert.AddResource("Shaders", "Shaders/ScreenSpace.vert");
    frag.AddResource("Shaders", "Shaders/ColorCorrectionShader.frag");
    // Compiled before attaching, so a source error stops the program here, ahead of the link.
    Shader::CompileOrAbort({vert, frag});

    AttachShaders({vert, frag});
    LinkOrAbort();
}

ColorCorrectionShader::~ColorCorrectionShader() = default;

}  // namespace Plastivox
