/*
 * Builds the panorama-to-cube-face program in one go: context check, two stages compiled,
 * attached, then linked.
 */
#include "Shaders/CubemapShader.h"

#include "Core/GLContext.h"
#include "Core/Shader.h"

namespace Plastivox {

CubemapShader::CubemapShader() {
    GLContext::RequireVersion(4, 6);
    Shader vert{ShaderStage::Vertex};
    Shader frag{ShaderStage::Fragment};
    // Cubemap.vert is shared with the irradiance and prefilter programs, so changing it affects
    // all three.
    vert.AddResource("Shaders", "Shaders/Cubemap.vert");
    frag.AddResource("Shaders", "Shaders/EquirectangularToCubemap.frag");
    Shader::CompileOrAbort({vert, frag});
    AttachShaders({vert, frag});
    LinkOrAbort();
}

CubemapShader::~CubemapShader() = default;

}  // namespace Plastivox
