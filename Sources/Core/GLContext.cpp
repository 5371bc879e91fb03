/*
 * Answers what the current OpenGL context is and whether its version is high enough. Qt is asked
 * whether a context is current, and Current turns the GL queries into a plain GLContextInfo that
 * the version checks compare. Without a context the info stays at version 0.0. Check reports
 * failure to its caller, while RequireVersion ends the process.
 */
#include "Core/GLContext.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>

#include <QOpenGLContext>
#include <fmt/format.h>

namespace Plastivox {

namespace {

std::string GetString(GLenum name) {
    // glGetString returns null on an error, and building a std::string from null is undefined, so
    // null becomes an empty string.
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? std::string{text} : std::string{};
}

}  // namespace

bool GLContext::IsCurrent() { return QOpenGLContext::currentContext() != nullptr; }

GLContextInfo GLContext::Current() {
    GLContextInfo info;
    if (!IsCurrent()) return info;
    glGetIntegerv(GL_MAJOR_VERSION, &info.Major);
    glGetIntegerv(GL_MINOR_VERSION, &info.Minor);
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    info.CoreProfile = (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
    info.Version = GetString(GL_VERSION);
    info.ShadingLanguage = GetString(GL_SHADING_LANGUAGE_VERSION);
    info.Renderer = GetString(GL_RENDERER);
    info.Vendor = GetString(GL_VENDOR);
    return info;
}

bool GLContext::IsVersionSupported(int major, int minor) {
    const GLContextInfo info = Current();
    // The minor version counts only when the majors are equal: for a required 4.3, both 4.6 and
    // 5.0 pass, 4.2 and 3.3 do not.
    return info.Major > major || (info.Major == major && info.Minor >= minor);
}

bool GLContext::Check() {
    if (!IsCurrent()) {
        fmt::print(stderr, "GLContext::Check(): no OpenGL context is current\n");
        std::fflush(stderr);
        return false;
    }
    const GLContextInfo info = Current();
    fmt::print("Renderer: {} by {}\nOpenGL version: {}\n", info.Renderer, info.Vendor, info.Version);
    // Flushed so that these lines are out before a message on the unbuffered error output.
    std::fflush(stdout);
    if (info.Major > 4 || (info.Major == 4 && info.Minor >= 6)) return true;
    fmt::print(stderr, "GLContext::Check(): OpenGL 4.6 is required, the context is {}.{} ({})\n", info.Major,
               info.Minor, info.Version);
    std::fflush(stderr);
    return false;
}

void GLContext::RequireVersion(int major, int minor) {
    if (IsVersionSupported(major, minor)) return;
    fmt::print(stderr, "Magnum: required version OpenGL {}.{} is not supported\n", major, minor);
    std::fflush(stderr);
    // std::exit does not unwind the stack, so destructors of local objects in the callers do not
    // run.
    std::exit(1);
}

}  // namespace Plastivox
