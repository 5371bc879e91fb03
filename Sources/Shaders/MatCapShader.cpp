/*
 * Hands the base class the name its three stage files share.
 */
#include "Shaders/MatCapShader.h"

MatCapShader::MatCapShader() : TriangleMeshProgram{"MatCapShader"} {}

MatCapShader::~MatCapShader() = default;

std::shared_ptr<MatCapShader> MatCapShader::Shared() { return SharedOf<MatCapShader>(); }
