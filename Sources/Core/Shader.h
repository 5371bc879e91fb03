// Shader.h: class Plastivox::Shader, one OpenGL shader stage compiled from strings or from a
// compiled-in resource, and ShaderStage.
#pragma once

#include <functional>
#include <initializer_list>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

#include "Core/GLTags.h"

namespace Plastivox {

enum class ShaderStage : GLenum {
    Vertex = GL_VERTEX_SHADER,
    TessellationControl = GL_TESS_CONTROL_SHADER,
    TessellationEvaluation = GL_TESS_EVALUATION_SHADER,
    Geometry = GL_GEOMETRY_SHADER,
    Fragment = GL_FRAGMENT_SHADER,
    Compute = GL_COMPUTE_SHADER,
};

// Sources are concatenated in the order added; each carries its own "#version" line, no
// version is prepended. A shader that fails to compile is a programming error: program
// classes use the CompileOrAbort forms, which print GL's info log and then stop with the
// assertion naming the caller's file and line.
class Shader {
public:
    explicit Shader(ShaderStage stage);         // needs a current context
    explicit Shader(NoCreateTag) noexcept {}    // no GL call
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    Shader(Shader&& other) noexcept
        : mId{std::exchange(other.mId, 0)}, mStage{other.mStage}, mSources{std::move(other.mSources)} {}
    Shader& operator=(Shader&& other) noexcept;
    ~Shader();

    GLuint Id() const { return mId; }
    GLuint Release() { return std::exchange(mId, 0); }
    ShaderStage Stage() const { return mStage; }
    const std::vector<std::string>& Sources() const { return mSources; }

    Shader& AddSource(std::string source);
    // Appends the file name of the compiled-in resource group (Resource{group}.GetString(name),
    // e.g. "Shaders", "Shaders/WireShader.vert"). A missing file is a fatal assertion naming
    // the caller.
    Shader& AddResource(std::string_view group, std::string_view name,
                        std::source_location where = std::source_location::current());

    // Compiles; on failure prints the info log and returns false.
    bool Compile();
    // Hands all shaders to the driver before waiting for any, so they can compile in parallel.
    static bool Compile(std::initializer_list<std::reference_wrapper<Shader>> shaders);

    // Compile, and on failure stop with "Assertion compile() failed at <file>:<line>".
    void CompileOrAbort(std::source_location where = std::source_location::current());
    // Compile all, and on failure stop with "Assertion GL::Shader::compile( { vert, frag } )
    // failed at <file>:<line>", the list naming the stages given.
    static void CompileOrAbort(std::initializer_list<std::reference_wrapper<Shader>> shaders,
                               std::source_location where = std::source_location::current());

    // The short name of a stage as shader files are suffixed: "vert", "frag", "geom", "comp", ...
    static const char* StageSuffix(ShaderStage stage);

private:
    void mSubmit();
    bool mCheck() const;

    GLuint mId = 0;
    ShaderStage mStage = ShaderStage::Vertex;
    std::vector<std::string> mSources;
};

}  // namespace Plastivox
