// ShaderProgram.h: class Plastivox::ShaderProgram, an OpenGL program: attached shaders, link,
// uniforms by location or name, uniform and storage block bindings, draw and compute dispatch.
#pragma once

#include <functional>
#include <initializer_list>
#include <source_location>
#include <span>
#include <string>
#include <utility>

#include <epoxy/gl.h>

#include "Core/GLTags.h"
#include "Core/Math.h"
#include "Core/Mesh.h"
#include "Core/Shader.h"

namespace Plastivox {

// Program classes derive from this one and fix their locations and bindings in the GLSL;
// the by-name lookups are for the few places that cannot. Uniforms are set with direct state
// access (glProgramUniform*), so setting them neither needs nor changes the program in use.
// Setting location -1 (a uniform the linker optimised away) is silently ignored, as in GL.
class ShaderProgram {
public:
    ShaderProgram();                                  // needs a current context
    explicit ShaderProgram(NoCreateTag) noexcept {}   // no GL call
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    ShaderProgram(ShaderProgram&& other) noexcept : mId{std::exchange(other.mId, 0)} {}
    ShaderProgram& operator=(ShaderProgram&& other) noexcept {
        std::swap(mId, other.mId);
        return *this;
    }
    virtual ~ShaderProgram();

    GLuint Id() const { return mId; }
    GLuint Release() { return std::exchange(mId, 0); }

    ShaderProgram& AttachShader(const Shader& shader);
    ShaderProgram& AttachShaders(std::initializer_list<std::reference_wrapper<const Shader>> shaders);

    // Links; on failure prints the info log and returns false.
    bool Link();
    // Link, and on failure stop with "Assertion link() failed at <file>:<line>".
    void LinkOrAbort(std::source_location where = std::source_location::current());

    // -1 when the program has no active uniform of that name.
    GLint UniformLocation(const std::string& name) const;
    // GL_INVALID_INDEX when there is no such block.
    GLuint UniformBlockIndex(const std::string& name) const;
    GLuint StorageBlockIndex(const std::string& name) const;
    ShaderProgram& SetUniformBlockBinding(GLuint blockIndex, GLuint binding);
    ShaderProgram& SetStorageBlockBinding(GLuint blockIndex, GLuint binding);

    ShaderProgram& SetUniform(GLint location, float value);
    ShaderProgram& SetUniform(GLint location, GLint value);
    ShaderProgram& SetUniform(GLint location, GLuint value);
    ShaderProgram& SetUniform(GLint location, bool value);
    ShaderProgram& SetUniform(GLint location, const Vector2& value);
    ShaderProgram& SetUniform(GLint location, const Vector3& value);
    ShaderProgram& SetUniform(GLint location, const Vector4& value);
    ShaderProgram& SetUniform(GLint location, const Vector2i& value);
    ShaderProgram& SetUniform(GLint location, const Vector3i& value);
    ShaderProgram& SetUniform(GLint location, const Vector4i& value);
    ShaderProgram& SetUniform(GLint location, const Matrix3& value);
    ShaderProgram& SetUniform(GLint location, const Matrix4& value);
    ShaderProgram& SetUniform(GLint location, std::span<const float> values);
    ShaderProgram& SetUniform(GLint location, std::span<const Vector3> values);
    ShaderProgram& SetUniform(GLint location, std::span<const Vector4> values);
    ShaderProgram& SetUniform(GLint location, std::span<const Matrix4> values);
    template <typename T>
    ShaderProgram& SetUniform(const std::string& name, const T& value) {
        return SetUniform(UniformLocation(name), value);
    }

    void Use() const;
    // Uses the program and draws the mesh.
    void Draw(const Mesh& mesh) const;
    // Uses the program (a compute program) and runs the given number of work groups. Follow
    // with GLState::MemoryBarrier before reading what it wrote.
    void DispatchCompute(GLuint groupsX, GLuint groupsY, GLuint groupsZ) const;

private:
    GLuint mId = 0;
};

}  // namespace Plastivox
