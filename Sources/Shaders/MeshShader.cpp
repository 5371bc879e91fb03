#include "Shaders/MeshShader.h"

#include "Core/GLContext.h"
#include "Core/Shader.h"

using namespace Plastivox;

MeshShader::MeshShader() {
    GLContext::RequireVersion(4, 6);
    // The sources carry their own "#version 460 core" line.
    Shader vert{ShaderStage::Vertex};
    Shader geom{ShaderStage::Geometry};
    Shader frag{ShaderStage::Fragment};
    vert.AddResource("Shaders", "Shaders/MeshShader.vert");
    geom.AddResource("Shaders", "Shaders/MeshShader.geom");
    frag.AddResource("Shaders", "Shaders/MeshShader.frag");
    Shader::CompileOrAbort({vert, geom, frag});

    AttachShaders({vert, geom, frag});
    LinkOrAbort();
}

MeshShader::~MeshShader() = default;

std::shared_ptr<MeshShader> MeshShader::Shared() {
    // Only a weak reference stays here, so the program never outlives the materials (and their
    // context) and nothing GL is left for static destruction.
    static std::weak_ptr<MeshShader> shared;
    std::shared_ptr<MeshShader> program = shared.lock();
    if (!program) {
        program = std::make_shared<MeshShader>();
        shared = program;
    }
    return program;
}
