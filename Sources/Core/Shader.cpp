/*
 * Gathers source strings on the CPU and compiles them in two steps: mSubmit hands them to GL and
 * starts the compilation, mCheck fetches the result and prints the log of a failure. Sources must
 * therefore be added before compiling. Compile reports failure as a bool, while CompileOrAbort
 * turns it into an assertion at the caller's line.
 */
#include "Core/Shader.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "Core/Assert.h"
#include "Core/GLContext.h"
#include "Core/GLCounters.h"
#include "Core/Resource.h"

namespace Plastivox {

namespace {

const char* StageName(ShaderStage stage) {
    switch (stage) {
        case ShaderStage::Vertex: return "vertex";
        case ShaderStage::TessellationControl: return "tessellation control";
        case ShaderStage::TessellationEvaluation: return "tessellation evaluation";
        case ShaderStage::Geometry: return "geometry";
        case ShaderStage::Fragment: return "fragment";
        case ShaderStage::Compute: return "compute";
    }
    return "unknown";
}

}  // namespace

Shader::Shader(ShaderStage stage) : mId{glCreateShader(GLenum(stage))}, mStage{stage} { GLCounters::Created(); }

// Swapping hands this shader's old GL object to `other`, whose destructor then releases it.
Shader& Shader::operator=(Shader&& other) noexcept {
    std::swap(mId, other.mId);
    std::swap(mStage, other.mStage);
    std::swap(mSources, other.mSources);
    return *this;
}

Shader::~Shader() {
    if (mId != 0) {
        if (GLContext::IsCurrent())
            glDeleteShader(mId);
        else
            GLCounters::FreedWithoutContext();
    }
}

Shader& Shader::AddSource(std::string source) {
    mSources.push_back(std::move(source));
    return *this;
}

Shader& Shader::AddResource(std::string_view group, std::string_view name, std::source_location where) {
    mSources.push_back(Resource{std::string{group}}.GetString(name, where));
    return *this;
}

// The sources stay in mSources afterwards, so a later call submits the earlier strings again along
// with new ones.
void Shader::mSubmit() {
    std::vector<const GLchar*> strings;
    std::vector<GLint> lengths;
    for (const std::string& source : mSources) {
        // These pointers borrow the buffers of mSources. That suffices because glShaderSource
        // copies the text before it returns.
        strings.push_back(source.data());
        lengths.push_back(GLint(source.size()));
    }
    glShaderSource(mId, GLsizei(strings.size()), strings.data(), lengths.data());
    glCompileShader(mId);
}

bool Shader::mCheck() const {
    GLint success = GL_FALSE, logLength = 0;
    glGetShaderiv(mId, GL_COMPILE_STATUS, &success);
    glGetShaderiv(mId, GL_INFO_LOG_LENGTH, &logLength);
    // A successful compile stays quiet: drivers fill the log with chatter nobody acts on.
    if (success == GL_TRUE) return true;
    // The reported length includes the terminating null and is 0 when there is no log; the minimum
    // of 1 keeps the buffer non-empty.
    std::string log(std::size_t(std::max(logLength, 1)), '\0');
    glGetShaderInfoLog(mId, GLsizei(log.size()), nullptr, log.data());
    // Drops the terminator and whatever follows it, so that the trimming below sees the real last
    // character.
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
    fmt::print(stderr, "Shader::Compile(): compilation of {} shader failed with the following message:\n{}\n",
               StageName(mStage), log);
    std::fflush(stderr);
    return false;
}

bool Shader::Compile() {
    mSubmit();
    return mCheck();
}

bool Shader::Compile(std::initializer_list<std::reference_wrapper<Shader>> shaders) {
    // Asking for a status can wait for the compiler, so all shaders are submitted before the first
    // query, which lets a driver work on them in parallel.
    for (Shader& shader : shaders) shader.mSubmit();
    bool success = true;
    // mCheck stands left of && so that it still runs after an earlier failure, and each broken
    // shader gets its log printed.
    for (const Shader& shader : shaders) success = shader.mCheck() && success;
    return success;
}

void Shader::CompileOrAbort(std::source_location where) {
    // The message is empty because mCheck has already printed the compiler's log.
    if (!Compile()) AssertionFailed("compile()", where.file_name(), int(where.line()), "");
}

void Shader::CompileOrAbort(std::initializer_list<std::reference_wrapper<Shader>> shaders, std::source_location where) {
    if (Compile(shaders)) return;
    std::string condition = "GL::Shader::compile( {";
    const char* separator = " ";
    // For a vertex and a fragment shader the text becomes "GL::Shader::compile( { vert, frag } )";
    // the separator is a space only before the first entry.
    for (const Shader& shader : shaders) {
        condition += separator;
        condition += StageSuffix(shader.Stage());
        separator = ", ";
    }
    condition += " } )";
    AssertionFailed(condition.c_str(), where.file_name(), int(where.line()), "");
}

const char* Shader::StageSuffix(ShaderStage stage) {
    switch (stage) {
        case ShaderStage::Vertex: return "vert";
        case ShaderStage::TessellationControl: return "tesc";
        case ShaderStage::TessellationEvaluation: return "tese";
        case ShaderStage::Geometry: return "geom";
        case ShaderStage::Fragment: return "frag";
        case ShaderStage::Compute: return "comp";
    }
    // Reached only by a value outside the listed stages.
    return "unknown";
}

}  // namespace Plastivox
