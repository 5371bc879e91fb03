/*
 * Turns one base name into a linked program: the GL version is checked before any shader object
 * exists, then the three stages are compiled as a batch, attached and linked, so a derived
 * constructor that gets past this one has a usable program.
 */
#include "Shaders/TriangleMeshProgram.h"

#include "Core/GLContext.h"
#include "Core/Shader.h"

using namespace Plastivox;

TriangleMeshProgram::TriangleMeshProgram(const std::string& name) {
    GLContext::RequireVersion(4, 6);
    // The sources carry their own "#version 460 core" line.
    Shader vert{ShaderStage::Vertex};
    Shader geom{ShaderStage::Geometry};
    Shader frag{ShaderStage::Fragment};
    vert.AddResource("Shaders", "Shaders/" + name + ".vert");
    geom.AddResource("Shaders", "Shaders/" + name + ".geom");
    frag.AddResource("Shaders", "Shaders/" + name + ".frag");
    Shader::CompileOrAbort({vert, geom, frag});

    AttachShaders({vert, geom, frag});
    LinkOrAbort();
}

TriangleMeshProgram::~TriangleMeshProgram() = default;
