/*
 * Passes the base class the name shared by its stage files.
 */
#include "Shaders/MeshShader.h"

MeshShader::MeshShader() : TriangleMeshProgram{"MeshShader"} {}

MeshShader::~MeshShader() = default;

std::shared_ptr<MeshShader> MeshShader::Shared() { return SharedOf<MeshShader>(); }
