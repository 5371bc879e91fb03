#include <epoxy/gl.h>

#include "Support/GLFixture.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

namespace Plastivox::Test {

void GLFixture::SetUp() {
    mContext = std::make_unique<QOpenGLContext>();
    ASSERT_TRUE(mContext->create()) << "could not create an OpenGL context";
    mSurface = std::make_unique<QOffscreenSurface>();
    mSurface->setFormat(mContext->format());
    mSurface->create();
    ASSERT_TRUE(mContext->makeCurrent(mSurface.get()));
}

void GLFixture::TearDown() {
    if (mContext) mContext->doneCurrent();
    mSurface.reset();
    mContext.reset();
}

}  // namespace Plastivox::Test
