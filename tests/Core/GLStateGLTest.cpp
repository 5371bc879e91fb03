// GLStateGLTest.cpp: the state switches, and a guard restoring exactly what it saved.
#include <epoxy/gl.h>

#include <array>

#include <gtest/gtest.h>

#include "Core/GLState.h"
#include "Core/GLStateGuard.h"
#include "Core/Shader.h"
#include "Core/ShaderProgram.h"
#include "Support/GLFixture.h"

namespace Plastivox {
namespace {

class GLStateGLTest : public Test::GLFixture {};

GLint Integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

TEST_F(GLStateGLTest, StartUpSwitchesTakeEffect) {
    // What the program switches on at start-up.
    GLState::Enable(GLFeature::FaceCulling);
    GLState::Enable(GLFeature::DepthTest);
    GLState::Enable(GLFeature::Blending);
    GLState::SetBlendFunction(BlendFunction::SourceAlpha, BlendFunction::OneMinusSourceAlpha);
    GLState::Enable(GLFeature::SeamlessCubeMapTexture);
    GLState::Enable(GLFeature::ProgramPointSize);
    GLState::Disable(GLFeature::ScissorTest);
    for (GLFeature on : {GLFeature::FaceCulling, GLFeature::DepthTest, GLFeature::Blending,
                         GLFeature::SeamlessCubeMapTexture, GLFeature::ProgramPointSize})
        EXPECT_TRUE(GLState::IsEnabled(on)) << GLenum(on);
    EXPECT_FALSE(GLState::IsEnabled(GLFeature::ScissorTest));
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
    GLState::SetFeature(GLFeature::DepthTest, false);
    EXPECT_FALSE(GLState::IsEnabled(GLFeature::DepthTest));
}

TEST_F(GLStateGLTest, GuardRestoresWhatItSavedAndNothingElse) {
    GLState::Enable(GLFeature::Blending);
    GLState::SetBlendFunction(BlendFunction::SourceAlpha, BlendFunction::OneMinusSourceAlpha);
    GLState::Disable(GLFeature::ScissorTest);
    GLState::SetScissor({1, 2}, {3, 4});
    GLState::Enable(GLFeature::DepthTest);
    GLState::SetDepthFunction(DepthFunction::LessOrEqual);
    GLState::SetViewport({0, 0}, {10, 20});
    GLState::Enable(GLFeature::SeamlessCubeMapTexture);
    {
        GLStateGuard guard{GLState::Blend | GLState::Scissor | GLState::Depth | GLState::Switches};
        GLState::Disable(GLFeature::Blending);
        GLState::SetBlendFunction(BlendFunction::One, BlendFunction::One);
        GLState::SetBlendEquation(BlendEquation::Max);
        GLState::Enable(GLFeature::ScissorTest);
        GLState::SetScissor({5, 6}, {7, 8});
        GLState::Disable(GLFeature::DepthTest);
        GLState::SetDepthFunction(DepthFunction::Always);
        GLState::SetDepthMask(false);
        GLState::Disable(GLFeature::SeamlessCubeMapTexture);
        GLState::SetViewport({1, 1}, {2, 2});  // not guarded
    }
    EXPECT_TRUE(GLState::IsEnabled(GLFeature::Blending));
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
    EXPECT_FALSE(GLState::IsEnabled(GLFeature::ScissorTest));
    std::array<GLint, 4> box{};
    glGetIntegerv(GL_SCISSOR_BOX, box.data());
    EXPECT_EQ(box, (std::array<GLint, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(GLState::IsEnabled(GLFeature::DepthTest));
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LEQUAL);
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(depthMask, GL_TRUE);
    EXPECT_TRUE(GLState::IsEnabled(GLFeature::SeamlessCubeMapTexture));
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{1, 1, 2, 2}));

    Shader vert{ShaderStage::Vertex}, frag{ShaderStage::Fragment};
    vert.AddSource("#version 460 core\nvoid main() { gl_Position = vec4(0.0); }\n");
    frag.AddSource("#version 460 core\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n");
    Shader::CompileOrAbort({vert, frag});
    ShaderProgram program;
    program.AttachShaders({vert, frag}).LinkOrAbort();
    program.Use();
    {
        GLStateGuard guard{GLState::Program | GLState::Viewport};
        glUseProgram(0);
        GLState::SetViewport({0, 0}, {5, 5});
    }
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{1, 1, 2, 2}));
    EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), GLint(program.Id()));
    glUseProgram(0);
}

}  // namespace
}  // namespace Plastivox
