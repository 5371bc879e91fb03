/*
 * Wraps one OpenGL program object, from creation through linking and uniform setup to drawing and
 * compute dispatch. Shaders are attached first, then linked; locations, uniform values and block
 * bindings refer to the linked result, so they come after a successful link. The methods share
 * only the program id, which is zero for an object that was moved from or released. Setters return
 * the object so that calls can be chained, while drawing and dispatching make the program current
 * and leave it so.
 */
#include "Core/ShaderProgram.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "Core/Assert.h"
#include "Core/GLContext.h"
#include "Core/GLCounters.h"

namespace Plastivox {

ShaderProgram::ShaderProgram() : mId{glCreateProgram()} { GLCounters::Created(); }

// An id of zero owns nothing and is skipped. Deleting needs a current context, so without one the
// GL call is left out and the program is only counted.
ShaderProgram::~ShaderProgram() {
    if (mId != 0) {
        if (GLContext::IsCurrent())
            glDeleteProgram(mId);
        else
            GLCounters::FreedWithoutContext();
    }
}

ShaderProgram& ShaderProgram::AttachShader(const Shader& shader) {
    // Attaching affects the next link only. GL keeps an attached shader alive until it is detached
    // or the program is deleted, so the Shader object may go away earlier.
    glAttachShader(mId, shader.Id());
    return *this;
}

ShaderProgram& ShaderProgram::AttachShaders(std::initializer_list<std::reference_wrapper<const Shader>> shaders) {
    for (const Shader& shader : shaders) AttachShader(shader);
    return *this;
}

bool ShaderProgram::Link() {
    glLinkProgram(mId);
    GLint success = GL_FALSE, logLength = 0;
    glGetProgramiv(mId, GL_LINK_STATUS, &success);
    if (success == GL_TRUE) return true;
    glGetProgramiv(mId, GL_INFO_LOG_LENGTH, &logLength);
    // The reported length includes the terminating null and is zero when there is no log; the
    // minimum of one keeps the buffer able to hold a terminator.
    std::string log(std::size_t(std::max(logLength, 1)), '\0');
    glGetProgramInfoLog(mId, GLsizei(log.size()), nullptr, log.data());
    // Cuts at the terminator: a reported length of 6 gives a 6-byte buffer holding five characters
    // and the null, so the string shrinks to 5.
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
    fmt::print(stderr, "ShaderProgram::Link(): linking failed with the following message:\n{}\n", log);
    std::fflush(stderr);
    return false;
}

void ShaderProgram::LinkOrAbort(std::source_location where) {
    if (!Link()) AssertionFailed("link()", where.file_name(), int(where.line()), "");
}

GLint ShaderProgram::UniformLocation(const std::string& name) const { return glGetUniformLocation(mId, name.c_str()); }

GLuint ShaderProgram::UniformBlockIndex(const std::string& name) const {
    return glGetUniformBlockIndex(mId, name.c_str());
}

GLuint ShaderProgram::StorageBlockIndex(const std::string& name) const {
    return glGetProgramResourceIndex(mId, GL_SHADER_STORAGE_BLOCK, name.c_str());
}

ShaderProgram& ShaderProgram::SetUniformBlockBinding(GLuint blockIndex, GLuint binding) {
    glUniformBlockBinding(mId, blockIndex, binding);
    return *this;
}

ShaderProgram& ShaderProgram::SetStorageBlockBinding(GLuint blockIndex, GLuint binding) {
    glShaderStorageBlockBinding(mId, blockIndex, binding);
    return *this;
}

ShaderProgram& ShaderProgram::SetUniform(GLint location, float value) {
    glProgramUniform1f(mId, location, value);
    return *this;
}

// The argument's C++ type picks the overload and so the GL call: a literal 1 arrives here, and GL
// rejects it with GL_INVALID_OPERATION if the uniform is a float.
ShaderProgram& ShaderProgram::SetUniform(GLint location, GLint value) {
    glProgramUniform1i(mId, location, value);
    return *this;
}

ShaderProgram& ShaderProgram::SetUniform(GLint location, GLuint value) {
    glProgramUniform1ui(mId, location, value);
    return *this;
}

ShaderProgram& ShaderProgram::SetUniform(GLint location, bool value) {
    glProgramUniform1i(mId, location, value ? 1 : 0);
    return *this;
}

ShaderProgram& ShaderProgram::SetUniform(GLint location, const Vector2& value) {
    glProgramUniform2fv(mId, location, 1, &value.x);
    return *this;
}

ShaderProgram& ShaderProgram::SetUniform(GLint location, const Vector3& value) {
    glProgramUniform3fv(mId, location, 1, &value.x);
    return *this;
}

ShaderProgram& ShaderProgram::SetUniform(GLint location, const Vector4& value) {
    glProgramUniform4fv(mId, location, 1, &value.x);
    return *this;
}

ShaderProgram& ShaderProgram::SetUniform(GLint location, const Vector2i& value) {
    glProgramUniform2iv(mId, location, 1, &value.x);
    return *this;
}

ShaderProgram& ShaderProgram::SetUniform(GLint location, const Vector3i& value) {
    glProgramUniform3iv(mId, location, 1, &value.x);
    return *this;
}

ShaderProgram& ShaderProgram::SetUniform(GLint location, const Vector4i& value) {
    glProgramUniform4iv(mId, location, 1, &value.x);
    return *this;
}

ShaderProgram& ShaderProgram::SetUniform(GLint location, const Matrix3& value) {
    // GL_FALSE means no transposition: GL takes the nine consecutive floats as three columns.
    glProgramUniformMatrix3fv(mId, location, 1, GL_FALSE, &value[0][0]);
    return *this;
}

ShaderProgram& ShaderProgram::SetUniform(GLint location, const Matrix4& value) {
    glProgramUniformMatrix4fv(mId, location, 1, GL_FALSE, &value[0][0]);
    return *this;
}

ShaderProgram& ShaderProgram::SetUniform(GLint location, std::span<const float> values) {
    // An empty span makes no GL call and leaves the uniform as it was.
    if (!values.empty()) glProgramUniform1fv(mId, location, GLsizei(values.size()), values.data());
    return *this;
}

ShaderProgram& ShaderProgram::SetUniform(GLint location, std::span<const Vector3> values) {
    if (!values.empty()) glProgramUniform3fv(mId, location, GLsizei(values.size()), &values[0].x);
    return *this;
}

ShaderProgram& ShaderProgram::SetUniform(GLint location, std::span<const Vector4> values) {
    if (!values.empty()) glProgramUniform4fv(mId, location, GLsizei(values.size()), &values[0].x);
    return *this;
}

ShaderProgram& ShaderProgram::SetUniform(GLint location, std::span<const Matrix4> values) {
    if (!values.empty())
        glProgramUniformMatrix4fv(mId, location, GLsizei(values.size()), GL_FALSE, &values[0][0][0]);
    return *this;
}

void ShaderProgram::Use() const { glUseProgram(mId); }

void ShaderProgram::Draw(const Mesh& mesh) const {
    Use();
    mesh.Draw();
}

void ShaderProgram::DispatchCompute(GLuint groupsX, GLuint groupsY, GLuint groupsZ) const {
    Use();
    // A zero count in any dimension means no work, but the program has already been made current
    // by then.
    if (groupsX == 0 || groupsY == 0 || groupsZ == 0) return;
    glDispatchCompute(groupsX, groupsY, groupsZ);
}

}  // namespace Plastivox
