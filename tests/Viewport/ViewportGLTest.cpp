// ViewportGLTest.cpp: Viewport::Draw end to end on an empty scene: the clear colour through the
// composite, colour correction and SMAA, the depth target, the pass index, and Resize drawing
// into the lower-left corner of the targets or growing them.
#include <cmath>

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <QOpenGLContext>

#include "ColorReference.h"
#include "ViewportGLFixture.h"

namespace Plastivox::ViewportGLTest {
namespace {

constexpr float Grey = 31.0f / 255.0f;

TEST_F(ViewportGLTest, CameraOnly) {
    Frame();
    EXPECT_EQ(View->ViewportPass, 1);

    const Image<Vector4> scene = ReadRGBA(View->mSceneTexture);
    const Image<Vector4> output = ReadRGBA(View->mOutputTexture);
    const Image<float> depth = ReadRed(View->mDepthTexture);
    const float corrected = Reference::ColorCorrect(Color3{Grey}).r;
    EXPECT_NEAR(corrected, 0.369f, 0.001f);
    for (const Vector2i& p : {Vector2i{0, 0}, Vector2i{31, 17}, Vector2i{Size - 1, Size - 1}}) {
        SCOPED_TRACE(testing::Message() << "pixel " << p.x << ", " << p.y);
        EXPECT_NEAR(scene.At(p.x, p.y).r, Grey, 1e-3f);
        EXPECT_NEAR(scene.At(p.x, p.y).b, Grey, 1e-3f);
        EXPECT_NEAR(output.At(p.x, p.y).r, corrected, 1e-3f);
        EXPECT_NEAR(output.At(p.x, p.y).g, corrected, 1e-3f);
        EXPECT_EQ(output.At(p.x, p.y).a, 1.0f);
        EXPECT_EQ(depth.At(p.x, p.y), 10000.0f);
    }
}

TEST_F(ViewportGLTest, ASmallerViewDrawsIntoTheLowerLeftCorner) {
    Frame();
    View->Resize(Range2D{Vector2{0.0f}, Vector2{20.0f, 10.0f}});
    EXPECT_FLOAT_EQ(Camera->Attributes().Get(CameraItem::AspectRatioKey).Get<Float>(), 2.0f);
    Frame();

    const float corrected = Reference::ColorCorrect(Color3{Grey}).r;
    const Image<Vector4> output = ReadRGBA(View->mOutputTexture);
    EXPECT_EQ(output.Size, (Vector2i{Size, Size}));  // never shrunk
    EXPECT_NEAR(output.At(0, 0).r, corrected, 1e-3f);
    EXPECT_NEAR(output.At(19, 9).g, corrected, 1e-3f);
    // Outside the corner only the clear of the output is left (the region never shows it).
    EXPECT_EQ(output.At(20, 9), Vector4{0.0f});
    EXPECT_EQ(output.At(19, 10), Vector4{0.0f});
}

TEST_F(ViewportGLTest, ALargerViewGrowsTheTargetsAndFillsThem) {
    Frame();
    View->Resize(Range2D{Vector2{0.0f}, Vector2{100.0f, 80.0f}});
    EXPECT_EQ(View->mTextureRect.Max, (Vector2{100.0f, 80.0f}));
    Frame();

    const float corrected = Reference::ColorCorrect(Color3{Grey}).r;
    const Image<Vector4> output = ReadRGBA(View->mOutputTexture);
    ASSERT_EQ(output.Size, (Vector2i{100, 80}));
    EXPECT_NEAR(output.At(99, 79).r, corrected, 1e-3f);
    EXPECT_NEAR(output.At(70, 5).r, corrected, 1e-3f);
    EXPECT_EQ(ReadRed(View->mDepthTexture).At(99, 79), 10000.0f);

    // Smaller again: the allocation stays.
    View->Resize(Range2D{Vector2{0.0f}, Vector2{10.0f, 10.0f}});
    EXPECT_EQ(View->mTextureRect.Max, (Vector2{100.0f, 80.0f}));
}

TEST_F(ViewportGLTest, AZeroSizedViewDrawsWithoutErrors) {
    View->Resize(Range2D{Vector2{0.0f}, Vector2{0.0f, 30.0f}});
    Frame();
    View->Resize(Range2D{Vector2{0.0f}, Vector2{0.0f, 0.0f}});
    Frame();
    EXPECT_TRUE(std::isfinite(Camera->Attributes().Get(CameraItem::AspectRatioKey).Get<Float>()));
}

TEST_F(ViewportGLTest, TheTargetFramebufferIsBoundAgain) {
    GLuint framebuffer = 0;
    glCreateFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    Frame();
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
}

// The shell may tear a viewport down after the window's context is gone: the wrappers then make
// no GL call (libepoxy would abort on one).
TEST_F(ViewportGLTest, DestroyedWithoutAContextMakesNoGLCall) {
    Frame();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    ASSERT_NE(context, nullptr);
    QSurface* surface = context->surface();
    context->doneCurrent();
    View.reset();
    ASSERT_TRUE(context->makeCurrent(surface));
}

}  // namespace
}  // namespace Plastivox::ViewportGLTest
