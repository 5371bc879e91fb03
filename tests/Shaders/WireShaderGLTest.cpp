// WireShaderGLTest.cpp: WireShader builds from its compiled-in sources and writes the two
// transparency targets: weighted premultiplied colour and the line's alpha, fading with the
// distance from the line's centre.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Buffer.h"
#include "Core/Framebuffer.h"
#include "Core/Mesh.h"
#include "Core/Texture2D.h"
#include "Shaders/WireShader.h"
#include "Support/GLFixture.h"

namespace Plastivox {
namespace {

class WireShaderGLTest : public Test::GLFixture {};

constexpr int Size = 64;

// A horizontal line through the centre of the pixel row `row`, across the whole viewport.
struct HorizontalLine {
    Buffer Vertices;
    Mesh LineMesh{MeshPrimitive::Lines};

    explicit HorizontalLine(int row) {
        const float y = (float(row) + 0.5f) / (Size / 2.0f) - 1.0f;
        const Vector3 points[]{{-1.0f, y, 0.0f}, {1.0f, y, 0.0f}};
        Vertices.SetData(points, sizeof(points));
        LineMesh.AddVertexBuffer(Vertices, 0, sizeof(Vector3), {VertexAttribute{0, 3, VertexType::Float, 0}}).SetCount(2);
    }
};

TEST_F(WireShaderGLTest, CompilesAndLinks) {
    WireShader shader;
    EXPECT_NE(shader.Id(), 0u);
    GLint linked = GL_FALSE;
    glGetProgramiv(shader.Id(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // The uniform locations are fixed in the GLSL; every draw sets them by location.
    EXPECT_EQ(shader.UniformLocation("modelViewProjectionMatrix"), WireShader::ModelViewProjectionMatrixLocation);
    EXPECT_EQ(shader.UniformLocation("dimensions"), WireShader::DimensionsLocation);
    EXPECT_EQ(shader.UniformLocation("lineWidth"), WireShader::LineWidthLocation);
    EXPECT_EQ(shader.UniformLocation("lineColor"), WireShader::LineColorLocation);
    EXPECT_EQ(glGetFragDataLocation(shader.Id(), "accumColor"), 0);
    EXPECT_EQ(glGetFragDataLocation(shader.Id(), "alphaValue"), 1);
}

TEST_F(WireShaderGLTest, WritesWeightedColourAndAlphaOnTheLine) {
    Texture2D accumulation;
    accumulation.SetStorage(1, TextureFormat::RGBA32F, {Size, Size});
    Texture2D revealage;
    revealage.SetStorage(1, TextureFormat::R32F, {Size, Size});
    Framebuffer target{{Size, Size}};
    target.AttachTexture(FramebufferAttachment::Color(0), accumulation, 0)
        .AttachTexture(FramebufferAttachment::Color(1), revealage, 0)
        .MapForDraw({0, 1});
    ASSERT_TRUE(target.IsComplete());
    target.Bind();
    target.ClearColor(0, Color4{0.0f}).ClearColor(1, Color4{0.0f});

    WireShader shader;
    const Color4 color{1.0f, 0.5f, 0.25f, 0.8f};
    shader.SetModelViewProjectionMatrix(Matrix4{1.0f})
        .SetDimensions({float(Size), float(Size)})
        .SetLineWidth(4.0f)
        .SetLineColor(color);
    const HorizontalLine line{40};
    shader.Draw(line.LineMesh);

    target.MapForRead(0);
    const auto accum = target.Read<Vector4>({0, 0}, {Size, Size}, PixelFormat::RGBA, PixelType::Float);
    target.MapForRead(1);
    const auto alpha = target.Read<float>({0, 0}, {Size, Size}, PixelFormat::Red, PixelType::Float);
    const auto at = [](int x, int y) { return std::size_t(y) * Size + std::size_t(x); };

    // On the line's centre: alpha is the colour's, and the weight of a fragment one unit away
    // (w = 1) saturates at 0.03 / 1e-5 = 3000.
    const Vector4 centre = accum[at(Size / 2, 40)];
    EXPECT_NEAR(alpha[at(Size / 2, 40)], 0.8f, 1.0e-3f);
    const float weight = centre.a / 0.8f;
    EXPECT_NEAR(weight, 3000.0f, 2.0f);
    EXPECT_NEAR(centre.r, 1.0f * 0.8f * weight, 1.0f);
    EXPECT_NEAR(centre.g, 0.5f * 0.8f * weight, 1.0f);
    EXPECT_NEAR(centre.b, 0.25f * 0.8f * weight, 1.0f);

    // Well off the line nothing is written.
    for (int row : {0, 20, 35, 45, 63}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(alpha[at(Size / 2, row)], 0.0f);
        EXPECT_EQ(accum[at(Size / 2, row)], Vector4{0.0f});
    }
}

}  // namespace
}  // namespace Plastivox
