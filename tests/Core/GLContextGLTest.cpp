// GLContextGLTest.cpp: the start-up check of the context and the version requirement of
// program classes.
#include <epoxy/gl.h>

#include <string>

#include <gtest/gtest.h>

#include "Core/GLContext.h"
#include "Support/GLFixture.h"

namespace Plastivox {
namespace {

class GLContextGLTest : public Test::GLFixture {};

TEST_F(GLContextGLTest, CheckAcceptsTheTestContextAndPrintsItsVersion) {
    testing::internal::CaptureStdout();
    const bool ok = GLContext::Check();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok);
    const GLContextInfo info = GLContext::Current();
    EXPECT_EQ(info.Major, 4);
    EXPECT_GE(info.Minor, 6);
    EXPECT_FALSE(info.Renderer.empty());
    EXPECT_NE(printed.find("OpenGL version: " + info.Version), std::string::npos) << printed;
    EXPECT_TRUE(GLContext::IsVersionSupported(4, 5));
    EXPECT_TRUE(GLContext::IsVersionSupported(3, 9));
    EXPECT_FALSE(GLContext::IsVersionSupported(4, 7));
    EXPECT_FALSE(GLContext::IsVersionSupported(5, 0));
}

TEST_F(GLContextGLTest, UnsupportedVersionStopsTheProgram) {
    GLContext::RequireVersion(4, 6);  // supported: returns
    EXPECT_EXIT(GLContext::RequireVersion(5, 1), testing::ExitedWithCode(1),
                "Magnum: required version OpenGL 5.1 is not supported");
}

// No fixture: no context is current here.
TEST(GLContextWithoutContextGLTest, CheckFailsWithoutTouchingGL) {
    EXPECT_FALSE(GLContext::IsCurrent());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(GLContext::Check());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no OpenGL context is current"), std::string::npos);
    EXPECT_EQ(GLContext::Current().Major, 0);
}

}  // namespace
}  // namespace Plastivox
