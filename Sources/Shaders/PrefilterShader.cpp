/*
 * Builds the specular prefilter program, whose fragment stage does the roughness-dependent work
 * for one cube face.
 */
#include "Shaders/PrefilterShader.h"

#include "Core/GLContext.h"
#include "Core/Shader.h"

namespace Plastivox {

PrefilterShader::PrefilterShader() {
    GLContext::RequireVersion(4, 6);
    Shader vert{ShaderStage::Vertex};
    Shader frag{ShaderStage::Fragment};
    vert.AddResource("Shaders", "Shaders/Cubemap.vert");
    frag.AddResource("Shaders", "Shaders/PrefilterCubemap.frag");
    Shader::CompileOrAbort({vert, frag});
    AttachShaders({vert, frag});
    // The shader objects are locals; the linked program keeps its own executable after they go.
    LinkOrAbort();
}

PrefilterShader::~PrefilterShader() = default;

}  // namespace Plastivox
