#include "Shaders/MatCapShader.h"

#include "Core/GLContext.h"
#include "Core/Shader.h"

using namespace Plastivox;

MatCapShader::MatCapShader() {
    GLContext::RequireVersion(4, 6);
    // The sources carry their own "#version 460 core" line.
    Shader vert{ShaderStage::Vertex};
    Shader geom{ShaderStage::Geometry};
    Shader frag{ShaderStage::Fragment};
    vert.AddResource("Shaders", "Shaders/MatCapShader.vert");
    geom.AddResource("Shaders", "Shaders/MatCapShader.geom");
    frag.AddResource("Shaders", "Shaders/MatCapShader.frag");
    Shader::CompileOrAbort({vert, geom, frag});

    AttachShaders({vert, geom, frag});
    LinkOrAbort();
}

MatCapShader::~MatCapShader() = default;

std::shared_ptr<MatCapShader> MatCapShader::Shared() {
    // Only a weak reference stays here, so the program never outlives the materials (and their
    // context) and nothing GL is left for static destruction.
    static std::weak_ptr<MatCapShader> shared;
    std::shared_ptr<MatCapShader> program = shared.lock();
    if (!program) {
        program = std::make_shared<MatCapShader>();
        shared = program;
    }
    return program;
}
