/*
 * Builds one core-profile OpenGL 4.6 context with an offscreen surface on first use, and makes it
 * current on each call. Function statics hold the application, context and surface between calls,
 * so later calls skip the setup. A step that fails returns early with its reason as text.
 */
#include <epoxy/gl.h>

#include "BenchGLContext.h"

#include <cstdlib>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include "Core/GLContext.h"

namespace Plastivox::Bench {

std::string MakeGLContextCurrent() {
    // Qt would abort the process without a display to connect to.
    if (!QGuiApplication::instance() && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return "no display for an OpenGL context (run under scripts/with-display.sh)";
    static int argc = 1;
    static char name[] = "plastivox-bench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: GL objects of the benchmarks may outlive their fixtures until exit.
    static QGuiApplication* application = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)application;
    static QOpenGLContext* context = nullptr;
    static QOffscreenSurface* surface = nullptr;
    if (!context) {
        QSurfaceFormat format;
        format.setVersion(4, 6);
        format.setProfile(QSurfaceFormat::CoreProfile);
        format.setDepthBufferSize(24);
        format.setStencilBufferSize(8);
        context = new QOpenGLContext;
        context->setFormat(format);
        if (!context->create()) return "could not create an OpenGL context";
        surface = new QOffscreenSurface;
        // The surface takes the format the context really got, which may differ from the one
        // requested, so that the two are compatible.
        surface->setFormat(context->format());
        surface->create();
    }
    if (!context->makeCurrent(surface)) return "could not make the OpenGL context current";
    // Creation can succeed with another version than the one requested, so the version is checked,
    // once the context is current.
    if (!GLContext::IsVersionSupported(4, 6)) return "the OpenGL context is not 4.6: " + GLContext::Current().Version;
    return {};
}

}  // namespace Plastivox::Bench
