// NullItemGLTest.cpp: a null's shape on screen and its link lines to its children.
#include <cstdlib>

#include <gtest/gtest.h>

#include "Core/GLState.h"
#include "Items/NullItem.h"
#include "Items/ShapeCanvas.h"
#include "ItemGLFixture.h"
#include "SceneModelFixture.h"

namespace Plastivox::ItemGLTest {
namespace {

using SceneTest::TestItem;

class NullItemGLTest : public ItemGLTest {
protected:
    NullItem* AddNull() {
        auto* null = new NullItem(Root(), "Null", {0.5f, 1.0f, 0.5f, 0.75f}, {1.0f, 1.0f, 1.0f, 0.75f});
        Registry::AddItem(null, false);
        Registry::ProcessChanges();
        // Unselected, so that its selection brackets are not drawn.
        Registry::Selection.clear();
        return null;
    }
    TestItem* AddChild(NullItem* null, const Vector3& position) {
        auto* child = new TestItem(Root(), "Child");
        Registry::AddItem(child, false);
        Registry::Reparent(child, null);
        child->Get(SceneItem::PositionXKey).Set<Float>(position.x);
        child->Get(SceneItem::PositionYKey).Set<Float>(position.y);
        child->Get(SceneItem::PositionZKey).Set<Float>(position.z);
        Registry::ProcessChanges();
        return child;
    }
    static void SetLink(NullItem& null, int link) {
        null.Attributes().Get(NullItem::LinkKey).Get<Choice>().Selected = link;
        null.Attributes().Get(NullItem::LinkKey).MarkChanged();
        Registry::ProcessChanges();
    }
    void Render(NullItem& null) { null.Render(View, Projection, Camera); }
};

TEST_F(NullItemGLTest, CrosshairAtTheCentreAndNothingBeyondTheLineWidth) {
    NullItem* null = AddNull();
    OffscreenTarget target{{Size, Size}, TextureFormat::RGBA32F};
    target.Clear();
    GLState::Enable(GLFeature::DepthTest);
    Render(*null);
    EXPECT_TRUE(GLState::IsEnabled(GLFeature::DepthTest));  // off for the shape only
    const auto image = target.ReadRGBA32F();

    const glm::ivec2 centre = PixelOf({0, 0, 0});
    ASSERT_EQ(centre, glm::ivec2(Size / 2, Size / 2));
    const Vector4 middle = image.At(centre.x, centre.y);
    EXPECT_TRUE(Lit(middle));
    // The colour (0.5, 1, 0.5) survives the weighting as the ratio of the channels.
    EXPECT_NEAR(middle.r / middle.g, 0.5f, 1.0e-3f);
    EXPECT_NEAR(middle.b / middle.g, 0.5f, 1.0e-3f);

    // Each arm is half a unit long: lit up to its end, dark past it.
    for (const Vector3& direction : {Vector3{1, 0, 0}, Vector3{-1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, -1, 0}}) {
        SCOPED_TRACE(testing::Message() << direction.x << "," << direction.y);
        const glm::ivec2 inside = PixelOf(direction * 0.4f);
        const glm::ivec2 beyond = PixelOf(direction * 0.7f);
        EXPECT_TRUE(Lit(image.At(inside.x, inside.y)));
        EXPECT_FALSE(Lit(image.At(beyond.x, beyond.y)));
    }

    // Every lit pixel lies within the line width (2 pixels) of one of the two lines.
    int lit = 0;
    for (int y = 0; y != Size; ++y)
        for (int x = 0; x != Size; ++x) {
            if (!Lit(image.At(x, y))) continue;
            ++lit;
            EXPECT_TRUE(std::abs(x - centre.x) <= 2 || std::abs(y - centre.y) <= 2) << x << "," << y;
        }
    EXPECT_GT(lit, 20);
}

TEST_F(NullItemGLTest, NothingInTheOpaquePass) {
    NullItem* null = AddNull();
    OffscreenTarget target{{Size, Size}};
    target.Clear();
    View.ViewportPass = 0;
    Render(*null);
    for (const Rgba8& pixel : target.ReadRGBA8().Pixels) ASSERT_FALSE(Lit(pixel));
}

TEST_F(NullItemGLTest, LinkLinesFollowTheChildren) {
    NullItem* null = AddNull();
    OffscreenTarget target{{Size, Size}};
    target.Clear();
    TestItem* first = AddChild(null, {1, 0, 0});
    AddChild(null, {0, 1, 0});
    const CanvasShape* lines = nullptr;

    // Without "Link" there are no lines.
    Render(*null);
    EXPECT_EQ(null->GetCustomCanvas().FindShape("LinkLines"), nullptr);

    SetLink(*null, 1);
    Render(*null);
    lines = null->GetCustomCanvas().FindShape("LinkLines");
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(null->IsLinkBuilt());
    EXPECT_EQ(lines->Points, (std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(ShapeCanvas::PrimitiveOf(lines->Style, MeshPrimitive::Triangles), MeshPrimitive::Lines);

    // The lines reach the screen (Render draws the "Custom" canvas in the transparent pass).
    target.Clear();
    Render(*null);
    const glm::ivec2 alongFirst = PixelOf({0.8f, 0, 0});
    EXPECT_TRUE(Lit(target.ReadRGBA8().At(alongFirst.x, alongFirst.y)));

    // Moving a child rebuilds them.
    first->Get(SceneItem::PositionXKey).Set<Float>(0.5f);
    Registry::ProcessChanges();
    Render(*null);
    Render(*null);
    lines = null->GetCustomCanvas().FindShape("LinkLines");
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->Points[1], Vector3(0.5f, 0, 0));

    // A new link colour restyles them in place.
    const Color4 red{1, 0, 0, 1};
    null->Attributes().Get(NullItem::LinkColorKey).Set<ColorRgba>(red);
    Registry::ProcessChanges();
    Render(*null);
    lines = null->GetCustomCanvas().FindShape("LinkLines");
    EXPECT_EQ(lines->Style.Color, red);
    EXPECT_EQ(lines->Points.size(), 4u);
    EXPECT_EQ(ShapeCanvas::PrimitiveOf(lines->Style, MeshPrimitive::Triangles), MeshPrimitive::Lines);

    // Moving the null moves them with it.
    null->Attributes().Get(SceneItem::PositionYKey).Set<Float>(0.25f);
    Registry::ProcessChanges();
    Render(*null);
    Render(*null);
    lines = null->GetCustomCanvas().FindShape("LinkLines");
    EXPECT_EQ(Math::TranslationPart(lines->Style.Placement), Vector3(0, 0.25f, 0));

    // A shape rebuild drops them; the next draw builds them again for the current children.
    null->Attributes().Get(NullItem::SizeKey).Set<Float>(2.0f);
    Registry::ProcessChanges();
    EXPECT_EQ(null->GetCustomCanvas().FindShape("LinkLines"), nullptr);
    Render(*null);
    Render(*null);
    lines = null->GetCustomCanvas().FindShape("LinkLines");
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->Points.size(), 4u);

    // Deleting a child leaves the line to the other; deleting the last one removes the lines.
    const std::uint64_t second = first->GetNextSibling()->Id;
    Registry::PendingDelete.insert(first->Id);
    Registry::DeleteItems();
    Render(*null);
    Render(*null);
    ASSERT_NE(null->GetCustomCanvas().FindShape("LinkLines"), nullptr);
    EXPECT_EQ(null->GetCustomCanvas().FindShape("LinkLines")->Points, (std::vector<Vector3>{{0, 0, 0}, {0, 1, 0}}));
    Registry::PendingDelete.insert(second);
    Registry::DeleteItems();
    Render(*null);
    EXPECT_EQ(null->GetCustomCanvas().FindShape("LinkLines"), nullptr);
    EXPECT_FALSE(null->IsLinkBuilt());

    // "Link" back to "(none)" removes them too.
    AddChild(null, {0, 0, 1});
    Render(*null);
    ASSERT_NE(null->GetCustomCanvas().FindShape("LinkLines"), nullptr);
    SetLink(*null, 0);
    Render(*null);
    EXPECT_EQ(null->GetCustomCanvas().FindShape("LinkLines"), nullptr);
    EXPECT_FALSE(null->IsLinkBuilt());
}

TEST_F(NullItemGLTest, EveryShapeAndStyleDraws) {
    NullItem* null = AddNull();
    OffscreenTarget target{{Size, Size}};
    for (int style = 0; style != 2; ++style)
        for (int shape = 0; shape != 11; ++shape) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " style " << style);
            null->Attributes().Get(NullItem::ShapeKey).Get<Choice>().Selected = shape;
            null->Attributes().Get(NullItem::ShapeKey).MarkChanged();
            null->Attributes().Get(NullItem::StyleKey).Get<Choice>().Selected = style;
            null->Attributes().Get(NullItem::StyleKey).MarkChanged();
            Registry::ProcessChanges();
            target.Clear();
            Render(*null);
            int lit = 0;
            for (const Rgba8& pixel : target.ReadRGBA8().Pixels) lit += Lit(pixel) ? 1 : 0;
            EXPECT_GT(lit, 0);
        }
}

}  // namespace
}  // namespace Plastivox::ItemGLTest
