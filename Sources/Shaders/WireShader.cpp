#include "Shaders/WireShader.h"

#include "Core/GLContext.h"
#include "Core/Shader.h"

namespace Plastivox {

WireShader::WireShader() {
    GLContext::RequireVersion(4, 6);

    // The sources carry their own "#version 460 core" line.
    Shader vert{ShaderStage::Vertex};
    Shader frag{ShaderStage::Fragment};
    vert.AddResource("Shaders", "Shaders/WireShader.vert");
    frag.AddResource("Shaders", "Shaders/WireShader.frag");
    Shader::CompileOrAbort({vert, frag});

    AttachShaders({vert, frag});
    LinkOrAbort();
}

WireShader::~WireShader() = default;

}  // namespace Plastivox
