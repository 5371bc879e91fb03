// GLFixture.h: Plastivox::Test::GLFixture, a GoogleTest fixture with a current OpenGL 4.6
// context on an offscreen surface.
#pragma once

#include <memory>

#include <gtest/gtest.h>

class QOpenGLContext;
class QOffscreenSurface;

namespace Plastivox::Test {

class GLFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<QOffscreenSurface> mSurface;
    std::unique_ptr<QOpenGLContext> mContext;
};

}  // namespace Plastivox::Test
