// GridItemGLTest.cpp: the grid seen from above: one line per whole unit each way, and the axis
// lines in red, green and blue over it.
#include <gtest/gtest.h>

#include "Items/GridItem.h"
#include "ItemGLFixture.h"

namespace Plastivox::ItemGLTest {
namespace {

class GridItemGLTest : public ItemGLTest {
protected:
    void SetUp() override {
        ItemGLTest::SetUp();
        // From 10 units above, looking straight down: screen right is +X, screen up is -Z. Half
        // a pixel off the origin, so that the lines through it cover pixel centres.
        const float halfPixel = 10.0f / Size;
        Camera = Math::Inverted(Math::Translation({halfPixel, 10.0f, halfPixel}) * Math::RotationX(Deg{-90.0f}));
    }
    GridItem* AddGrid(int halfSize) {
        auto* grid = new GridItem(Root(), "Grid", halfSize, Color4{0.0f, 0.0f, 0.0f, 48.0f / 255.0f});
        Registry::AddItem(grid, false);
        Registry::ProcessChanges();
        return grid;
    }
    // Runs of lit pixels along the image row through the point.
    int LitRunsAlongRow(const PixelImage<Rgba8>& image, const Vector3& point) const {
        const int row = PixelOf(point).y;
        int runs = 0;
        bool inRun = false;
        for (int x = 0; x != Size; ++x) {
            const bool lit = Lit(image.At(x, row));
            if (lit && !inRun) ++runs;
            inRun = lit;
        }
        return runs;
    }
};

TEST_F(GridItemGLTest, DrawsALinePerUnitEachWay) {
    struct Case {
        int HalfSize;
        int Lines;
    };
    for (const Case c : {Case{1, 3}, Case{2, 5}, Case{3, 7}}) {
        SCOPED_TRACE(c.HalfSize);
        GridItem* grid = AddGrid(c.HalfSize);
        OffscreenTarget target{{Size, Size}};
        target.Clear();
        grid->Render(View, Projection, Camera);
        const auto image = target.ReadRGBA8();
        // Half a unit off the lines along Z, the lines along Z cross the row.
        EXPECT_EQ(LitRunsAlongRow(image, {0, 0, 0.5f}), c.Lines);
        const glm::ivec2 outside = PixelOf({c.HalfSize + 0.5f, 0, 0.5f});
        EXPECT_FALSE(Lit(image.At(outside.x, outside.y)));
    }
}

TEST_F(GridItemGLTest, AxesInTheirColoursWithTheGridsAlpha) {
    GridItem* grid = AddGrid(2);
    grid->Attributes().Get(GridItem::ColorKey).Set<ColorRgba>(Color4{0.5f, 0.5f, 0.5f, 0.25f});
    Registry::ProcessChanges();
    OffscreenTarget target{{Size, Size}, TextureFormat::RGBA32F};
    target.Clear();
    grid->Render(View, Projection, Camera);
    const auto image = target.ReadRGBA32F();

    const glm::ivec2 onX = PixelOf({1.5f, 0, 0});
    const glm::ivec2 onZ = PixelOf({0, 0, 1.5f});
    const glm::ivec2 onGrid = PixelOf({1, 0, 1.5f});
    const Vector4 x = image.At(onX.x, onX.y);
    const Vector4 z = image.At(onZ.x, onZ.y);
    const Vector4 line = image.At(onGrid.x, onGrid.y);
    EXPECT_GT(x.r, 0.0f);
    EXPECT_EQ(x.g, 0.0f);
    EXPECT_EQ(x.b, 0.0f);
    EXPECT_GT(z.b, 0.0f);
    EXPECT_EQ(z.r, 0.0f);
    EXPECT_EQ(z.g, 0.0f);
    // Premultiplied: colour = rgb x alpha on the line's centre, for axes and grid alike.
    EXPECT_NEAR(x.r / x.a, 1.0f, 1.0e-3f);
    EXPECT_NEAR(line.r / line.a, 0.5f, 1.0e-3f);
    EXPECT_NEAR(line.g / line.a, 0.5f, 1.0e-3f);
}

}  // namespace
}  // namespace Plastivox::ItemGLTest
