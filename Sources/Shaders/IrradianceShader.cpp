/*
 * Builds the irradiance bake program by pairing the common cube-face vertex stage with its own
 * fragment stage.
 */
#include "Shaders/IrradianceShader.h"

#include "Core/GLContext.h"
#include "Core/Shader.h"

namespace Plastivox {

IrradianceShader::IrradianceShader() {
    GLContext::RequireVersion(4, 6);
    Shader vert{ShaderStage::Vertex};
    Shader frag{ShaderStage::Fragment};
    // The panorama and prefilter programs use this vertex source too, so its uniform locations
    // must suit all three.
    vert.AddResource("Shaders", "Shaders/Cubemap.vert");
    frag.AddResource("Shaders", "Shaders/CubemapToIrradiance.frag");
    Shader::CompileOrAbort({vert, frag});
    AttachShaders({vert, frag});
    LinkOrAbort();
}

IrradianceShader::~IrradianceShader() = default;

}  // namespace Plastivox
