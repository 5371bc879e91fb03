/*
 * Gives each test its own context and surface: SetUp builds them step by step, stopping at the
 * first failure, and TearDown releases whatever was made.
 */
#include <epoxy/gl.h>

#include "Support/GLFixture.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include "Core/GLContext.h"

namespace Plastivox::Test {

GLFixture::GLFixture() = default;

GLFixture::~GLFixture() = default;

void GLFixture::SetUp() {
    QSurfaceFormat format;
    format.setVersion(4, 6);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    mContext = std::make_unique<QOpenGLContext>();
    mContext->setFormat(format);
    ASSERT_TRUE(mContext->create()) << "could not create an OpenGL context";
    mSurface = std::make_unique<QOffscreenSurface>();
    // The context may get another format than the one requested, and the surface has to match it.
    mSurface->setFormat(mContext->format());
    mSurface->create();
    ASSERT_TRUE(mContext->makeCurrent(mSurface.get()));
    const GLContextInfo info = GLContext::Current();
    ASSERT_TRUE(GLContext::IsVersionSupported(4, 6))
        << "expected an OpenGL 4.6 context, got " << info.Version << " (run under scripts/with-display.sh)";
    ASSERT_TRUE(info.CoreProfile) << "expected a core profile context, got " << info.Version;
    // Drops errors from set-up, so that TearDown reports only the test's own.
    FirstGLError();
}

void GLFixture::TearDown() {
    // TearDown also runs after a failed SetUp, when there may be no current context for GL calls.
    if (mContext && QOpenGLContext::currentContext() == mContext.get()) {
        glFinish();
        EXPECT_EQ(FirstGLError(), unsigned(GL_NO_ERROR)) << "the test left a GL error";
        mContext->doneCurrent();
    }
    mSurface.reset();
    mContext.reset();
}

unsigned GLFixture::FirstGLError() {
    GLenum first = GL_NO_ERROR;
    // Several flags can be set at once and each call clears one.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        if (first == GL_NO_ERROR) first = error;
    return first;
}

}  // namespace Plastivox::Test
