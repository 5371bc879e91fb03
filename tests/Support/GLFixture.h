// GLFixture.h: Plastivox::Test::GLFixture, a GoogleTest fixture with a current OpenGL 4.6
// core context on an offscreen surface.
#pragma once

#include <memory>

#include <gtest/gtest.h>

class QOpenGLContext;
class QOffscreenSurface;

namespace Plastivox::Test {

// SetUp makes a fresh context current and fails the test (skipping its body) when the
// context is not OpenGL 4.6; TearDown fails the test if GL recorded an error meanwhile, so
// every GL test also checks that it issued only valid calls. Render into an OffscreenTarget.
class GLFixture : public ::testing::Test {
protected:
    GLFixture();
    ~GLFixture() override;  // out of line: the Qt types are incomplete here

    void SetUp() override;
    void TearDown() override;

    // Drains GL's error flags; GL_NO_ERROR when none was set.
    static unsigned FirstGLError();

private:
    std::unique_ptr<QOffscreenSurface> mSurface;
    std::unique_ptr<QOpenGLContext> mContext;
};

}  // namespace Plastivox::Test
