// GLContext.h: class Plastivox::GLContext, what the current OpenGL context is (version,
// renderer) and the start-up check that it is OpenGL 4.6.
#pragma once

#include <string>

namespace Plastivox {

struct GLContextInfo {
    int Major = 0;
    int Minor = 0;
    bool CoreProfile = false;
    std::string Version;        // GL_VERSION as the driver reports it
    std::string ShadingLanguage;
    std::string Renderer;
    std::string Vendor;
};

class GLContext {
public:
    GLContext() = delete;

    // Whether a context is current on this thread; nothing else here may be called without one.
    static bool IsCurrent();
    // The current context (all fields empty or zero when there is none).
    static GLContextInfo Current();
    static bool IsVersionSupported(int major, int minor);

    // The start-up check: prints the renderer and the version string to the standard output
    // and returns true when the current context is OpenGL 4.6 or newer; otherwise prints why
    // not to the error output and returns false (the caller exits).
    static bool Check();

    // For program classes that need a version: when it is not supported, prints
    // "Magnum: required version OpenGL <major>.<minor> is not supported" and stops the program.
    static void RequireVersion(int major, int minor);
};

}  // namespace Plastivox
