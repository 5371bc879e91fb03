// ShapeCanvasGLTest.cpp: ShapeCanvas drawing: shapes reach the framebuffer where their placement
// puts them, empty shapes draw nothing without error, and the depth and culling switches the
// shapes turn off are put back.
#include <array>

#include <gtest/gtest.h>

#include "Core/GLState.h"
#include "Core/Math.h"
#include "Items/ShapeCanvas.h"
#include "Support/GLFixture.h"
#include "Support/OffscreenTarget.h"

namespace Plastivox {
namespace {

using Test::OffscreenTarget;
using Test::PixelImage;
using Test::Rgba8;

class ShapeCanvasGLTest : public Test::GLFixture {};

constexpr int Size = 64;

bool Lit(const Rgba8& pixel) { return pixel.r != 0 || pixel.g != 0 || pixel.b != 0 || pixel.a != 0; }

int LitCount(const PixelImage<Rgba8>& image) {
    int count = 0;
    for (const Rgba8& pixel : image.Pixels) count += Lit(pixel) ? 1 : 0;
    return count;
}

TEST_F(ShapeCanvasGLTest, DrawsShapesWherePlaced) {
    OffscreenTarget target{{Size, Size}};
    target.Clear();

    ShapeCanvas canvas;
    canvas.SetLineMode(ShapeStyle::Segments).SetColor({1, 0, 0, 1});
    // A vertical segment at x = +0.5 in normalized coordinates, placed there by the stack.
    canvas.PushMatrix(Math::Translation({0.5f, 0.0f, 0.0f}));
    canvas.BeginShape("Vertical").AddLine({0, -0.5f, 0}, {0, 0.5f, 0}).EndShape();
    canvas.PopMatrix();
    canvas.BeginShape("Empty").EndShape();
    canvas.Draw({float(Size), float(Size)}, Matrix4{1.0f}, Matrix4{1.0f});

    const auto image = target.ReadRGBA8();
    // x = 0.5 is pixel column 48; the segment spans rows 16 to 47.
    EXPECT_TRUE(Lit(image.At(48, 32)) || Lit(image.At(47, 32)));
    EXPECT_FALSE(Lit(image.At(32, 32)));
    EXPECT_FALSE(Lit(image.At(48, 5)));
    EXPECT_FALSE(Lit(image.At(48, 58)));
    EXPECT_GT(image.At(48, 32).r + image.At(47, 32).r, 0);
    EXPECT_EQ(image.At(48, 32).g, 0);

    // Drawn again, the points are uploaded again into the same shape; the result is the same.
    target.Clear();
    canvas.Draw({float(Size), float(Size)}, Matrix4{1.0f}, Matrix4{1.0f});
    EXPECT_EQ(target.ReadRGBA8().Pixels, image.Pixels);
}

TEST_F(ShapeCanvasGLTest, FansAndPointsDraw) {
    OffscreenTarget target{{Size, Size}};
    target.Clear();
    ShapeCanvas canvas;
    canvas.BeginShape("Fan").SetLineMode(ShapeStyle::TriangleFan).SetLineWidth(1000.0f);
    canvas.AddPoints(4, std::array<Vector3, 4>{{{-1, -1, 0}, {0, -1, 0}, {0, 0, 0}, {-1, 0, 0}}}.data());
    canvas.EndShape();
    canvas.BeginShape("Point").SetFlags(ShapeStyle::AsPoints).SetPointSize(8.0f).AddPoints(1, std::array<Vector3, 1>{{{0.5f, 0.5f, 0}}}.data()).EndShape();
    GLState::Enable(GLFeature::ProgramPointSize);
    canvas.Draw({float(Size), float(Size)}, Matrix4{1.0f}, Matrix4{1.0f});
    GLState::Disable(GLFeature::ProgramPointSize);

    const auto image = target.ReadRGBA8();
    EXPECT_TRUE(Lit(image.At(16, 16)));   // inside the fan's quad
    EXPECT_FALSE(Lit(image.At(16, 48)));  // outside it
    EXPECT_TRUE(Lit(image.At(48, 48)));   // the point's centre
    EXPECT_FALSE(Lit(image.At(56, 56)));  // beyond its 8 pixels
}

TEST_F(ShapeCanvasGLTest, ConstantScreenSizeShapeKeepsItsPixelLength) {
    const Matrix4 projection = Math::PerspectiveProjection(Deg{90.0f}, 1.0f, 0.1f, 100.0f);
    int lengths[2]{};
    for (int i = 0; i != 2; ++i) {
        const float distance = i == 0 ? 2.0f : 8.0f;
        OffscreenTarget target{{Size, Size}};
        target.Clear();
        ShapeCanvas canvas;
        canvas.SetFlags(ShapeStyle::ConstantScreenSize).SetScreenSize(16.0f).SetLineMode(ShapeStyle::Segments);
        canvas.PushMatrix(Math::Translation({0, 0, -distance}) * Math::Scaling({3, 3, 3}));
        canvas.BeginShape("Unit").AddLine({0, 0, 0}, {1, 0, 0}).EndShape();
        canvas.PopMatrix();
        canvas.Draw({float(Size), float(Size)}, projection, Matrix4{1.0f});
        lengths[i] = LitCount(target.ReadRGBA8());
    }
    // One unit covers 16 pixels at both distances and whatever the placement's scale.
    EXPECT_NEAR(lengths[0], 16, 2);
    EXPECT_NEAR(lengths[1], 16, 2);
}

TEST_F(ShapeCanvasGLTest, PutsBackDepthTestAndCulling) {
    OffscreenTarget target{{Size, Size}};
    target.Clear();
    ShapeCanvas canvas;
    canvas.BeginShape("Line").AddLine({-1, 0, 0}, {1, 0, 0}).EndShape();
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        GLState::SetFeature(GLFeature::DepthTest, on);
        GLState::SetFeature(GLFeature::FaceCulling, on);
        canvas.Draw({float(Size), float(Size)}, Matrix4{1.0f}, Matrix4{1.0f});
        EXPECT_EQ(GLState::IsEnabled(GLFeature::DepthTest), on);
        EXPECT_EQ(GLState::IsEnabled(GLFeature::FaceCulling), on);
    }
}

}  // namespace
}  // namespace Plastivox
