// NullItemTest.cpp: the null's attributes, the mesh of each shape and the matrix that places it
// by axis, pivot and size, its bounding box and when the shape is rebuilt.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Core/Math.h"
#include "Items/NullItem.h"
#include "Items/ShapeCanvas.h"
#include "Items/Units.h"
#include "SceneModelFixture.h"

namespace Plastivox {
namespace {

// The two colours differ, so the Attributes test would notice if the constructor mixed up its
// shape colour and link colour.
const Color4 NullColor{0.5f, 1.0f, 0.5f, 0.75f};
const Color4 LinkColor{1.0f, 1.0f, 1.0f, 0.75f};

// Fixture for a single null in the scene. Its helpers run Registry::ProcessChanges after each
// edit, so the mesh, matrix and bounding box can be read as soon as a helper returns.
class NullItemTest : public SceneTest::SceneModelTest {
protected:
    // The null goes to the registry and is not deleted by the test. Processing once builds its
    // first mesh, so ShapeData is filled on return.
    NullItem* AddNull() {
        auto* null = new NullItem(Root(), "Null", NullColor, LinkColor);
        Registry::AddItem(null, false);
        Registry::ProcessChanges();
        return null;
    }
    // Writes the index in place through the reference, which by itself tells the record nothing;
    // MarkChanged is what makes the next ProcessChanges pick it up. The index is not checked, and
    // one test relies on that to select shapes 11 and -1.
    static void Choose(NullItem& null, const AttributeKey& key, int option) {
        null.Attributes().Get(key).Get<Choice>().Selected = option;
        null.Attributes().Get(key).MarkChanged();
        Registry::ProcessChanges();
    }
    // Set marks the record as changed itself, so no MarkChanged is needed here.
    static void SetSize(NullItem& null, float size) {
        null.Attributes().Get(NullItem::SizeKey).Set<Float>(size);
        Registry::ProcessChanges();
    }
};

// The extent of the shape as drawn: shape matrix x Scale(0.5) applied to its unit mesh.
Range3D DrawnExtent(const NullItem& null) {
    // The right-hand factor acts first: it halves a mesh reaching from -1 to 1, giving length 1,
    // and the shape matrix then applies size, axis and pivot.
    const Matrix4 m = null.ShapeMatrix() * Math::Scaling(Vector3{0.5f});
    // Starts inverted so that the first point sets both ends. The negated max is needed because
    // min() of a float type is its smallest positive normal value, not its lowest.
    Range3D extent{Vector3{std::numeric_limits<float>::max()}, Vector3{-std::numeric_limits<float>::max()}};
    for (const Vector3& p : null.ShapeData().Positions) {
        const Vector3 q = Math::TransformPoint(m, p);
        extent.Min = glm::min(extent.Min, q);
        extent.Max = glm::max(extent.Max, q);
    }
    return extent;
}

// Allows for the rounding left by turning and scaling; the tests use plain equality where a value
// should come out exact.
void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1.0e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1.0e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1.0e-5f);
}

TEST_F(NullItemTest, Attributes) {
    NullItem* null = AddNull();
    EXPECT_EQ(null->TypeName, "NullItem");
    EXPECT_EQ(null->Kind(), ItemKind::Null);
    EXPECT_TRUE(null->CanDelete());
    EXPECT_TRUE(null->AcceptParent(Root(), nullptr));

    struct ChoiceCase {
        const char* Name;
        int Selected;
        std::vector<std::string> Options;
    };
    // The order of the options is part of the contract: an index is what gets stored, and
    // BuildShapeData's shapes are selected by the same numbers. "Shape" 4 is therefore the
    // crosshair and "Pivot" 1 is "Left".
    const ChoiceCase choices[]{
        {"Shape", 4, {"Axis", "Capsule", "Circle", "Cone", "Crosshair", "Cube", "Cylinder", "Grid", "Line", "Plane", "Sphere"}},
        {"Axis", 0, {"X", "Y", "Z"}},
        {"Pivot", 0, {"Center", "Left", "Right", "Top", "Bottom", "Front", "Back"}},
        {"Style", 0, {"Wireframe", "Solid"}},
        {"Link", 0, {"(none)", "Line"}},
    };
    for (const ChoiceCase& c : choices) {
        SCOPED_TRACE(c.Name);
        // Looks the record up by the hash of its name instead of a key constant, so the spelling
        // of the name is checked as well.
        const TChoice& choice = null->Attributes().Get(AttributeKeyHash(c.Name)).Get<Choice>();
        EXPECT_EQ(choice.Selected, c.Selected);
        EXPECT_EQ(std::vector<std::string>(choice.Options.begin(), choice.Options.end()), c.Options);
    }

    auto record = null->Attributes().begin();
    // Steps over the ten records that precede the null's own; the loop after it then expects the
    // eight names directly one after another.
    for (int i = 0; i != 10; ++i) ++record;
    const char* order[]{"Shape", "Axis", "Pivot", "Style", "Size", "Color", "Link", "LinkColor"};
    for (const char* name : order) EXPECT_EQ((record++)->Name, name);

    const AttributeMap& attributes = null->Attributes();
    EXPECT_TRUE(*attributes.Get(NullItem::PivotKey).GetMeta<bool>("separator"));
    EXPECT_EQ(attributes.Get(NullItem::SizeKey).Get<Float>(), 1.0f);
    EXPECT_EQ(*attributes.Get(NullItem::SizeKey).GetMeta<int>("units"), Units::Percent);
    EXPECT_EQ(attributes.Get(NullItem::ColorKey).Get<ColorRgba>(), NullColor);
    EXPECT_TRUE(*attributes.Get(NullItem::ColorKey).GetMeta<bool>("separator"));
    EXPECT_EQ(attributes.Get(NullItem::LinkColorKey).Get<ColorRgba>(), LinkColor);
}

TEST_F(NullItemTest, NewNullIsACrosshairOfLengthOne) {
    NullItem* null = AddNull();
    const MeshData& data = null->ShapeData();
    EXPECT_EQ(data.Primitive, MeshPrimitive::Lines);
    // Three lines with two end points each, one line per axis.
    EXPECT_EQ(data.VertexCount(), 6u);
    const Range3D extent = DrawnExtent(*null);
    ExpectNear(extent.Min, {-0.5f, -0.5f, -0.5f});
    ExpectNear(extent.Max, {0.5f, 0.5f, 0.5f});
    const Range3D box = null->GetBoundingBox();
    // The box is compared exactly: at size 1 it reaches half a unit to each side of the origin.
    EXPECT_EQ(box.Min, Vector3(-0.5f));
    EXPECT_EQ(box.Max, Vector3(0.5f));
    EXPECT_EQ(null->mCachedBoundingBox.Max, Vector3(0.5f));
}

TEST_F(NullItemTest, ShapeMeshes) {
    using S = NullItem::Shape;
    using P = MeshPrimitive;
    // Each row gives the primitive and vertex count of one shape, first as wireframe, then as
    // solid.
    struct Case {
        const char* Name;
        S Shape;
        P Wire;
        std::size_t WireVertices;
        P Solid;
        std::size_t SolidVertices;
    };
    // Axis, crosshair, grid and line have the same entry twice because "Solid" does not change
    // them. A wire cube shares its 8 corners among the edges, while the solid one has 4 vertices
    // for each of its 6 faces, 24 in all.
    const Case cases[]{
        {"Axis", S::Axis, P::Lines, 12, P::Lines, 12},
        {"Capsule", S::Capsule, P::Lines, 186, P::Triangles, 1154},
        {"Circle", S::Circle, P::LineLoop, 48, P::TriangleFan, 50},
        {"Cone", S::Cone, P::Lines, 49, P::Triangles, 96},
        {"Crosshair", S::Crosshair, P::Lines, 6, P::Lines, 6},
        {"Cube", S::Cube, P::Lines, 8, P::Triangles, 24},
        {"Cylinder", S::Cylinder, P::Lines, 96, P::Triangles, 96},
        {"Grid", S::Grid, P::Lines, 121, P::Lines, 121},
        {"Line", S::Line, P::Lines, 2, P::Lines, 2},
        {"Plane", S::Plane, P::LineLoop, 4, P::TriangleStrip, 4},
        {"Sphere", S::Sphere, P::Lines, 138, P::Triangles, 1106},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Static and free of item state, so the meshes can be checked without choosing shapes on a
        // null.
        const MeshData wire = NullItem::BuildShapeData(c.Shape, false);
        EXPECT_EQ(wire.Primitive, c.Wire);
        EXPECT_EQ(wire.VertexCount(), c.WireVertices);
        const MeshData solid = NullItem::BuildShapeData(c.Shape, true);
        EXPECT_EQ(solid.Primitive, c.Solid);
        EXPECT_EQ(solid.VertexCount(), c.SolidVertices);
    }
    EXPECT_EQ(NullItem::BuildShapeData(S::Axis, false).IndexCount(), 18u);
    // 12 edges with 2 indices each make 24; the solid cube has 6 faces of 2 triangles, so 36.
    EXPECT_EQ(NullItem::BuildShapeData(S::Cube, false).IndexCount(), 24u);
    EXPECT_EQ(NullItem::BuildShapeData(S::Cube, true).IndexCount(), 36u);
    const MeshData line = NullItem::BuildShapeData(S::Line, false);
    // The line runs from +1 to -1 along Y, a length of 2 that the halving at draw time turns into
    // 1.
    EXPECT_EQ(line.Positions[0], Vector3(0, 1, 0));
    EXPECT_EQ(line.Positions[1], Vector3(0, -1, 0));
}

TEST_F(NullItemTest, PivotOffsetDoesNotScaleWithSize) {
    NullItem* null = AddNull();
    Choose(*null, NullItem::ShapeKey, int(NullItem::Shape::Cube));
    Choose(*null, NullItem::PivotKey, 1);  // "Left"
    SetSize(*null, 2.0f);
    Range3D extent = DrawnExtent(*null);
    // At size 2 the cube spans -1 to 1, and the pivot moves it by 1, giving 0 to 2. Had the offset
    // grown with the size, the span would be 1 to 3.
    EXPECT_NEAR(extent.Min.x, 0.0f, 1.0e-6f);
    EXPECT_NEAR(extent.Max.x, 2.0f, 1.0e-6f);
    // The bounding box follows the size but ignores the pivot, so it stays centred on the origin
    // while the drawn cube does not.
    EXPECT_EQ(null->GetBoundingBox().Min, Vector3(-1.0f));
    EXPECT_EQ(null->GetBoundingBox().Max, Vector3(1.0f));

    SetSize(*null, 1.0f);
    extent = DrawnExtent(*null);
    // The same offset of 1 now applies to a cube from -0.5 to 0.5, so it spans 0.5 to 1.5.
    EXPECT_NEAR(extent.Min.x, 0.5f, 1.0e-6f);
    EXPECT_NEAR(extent.Max.x, 1.5f, 1.0e-6f);
    EXPECT_NEAR(extent.Min.y, -0.5f, 1.0e-6f);
    EXPECT_EQ(null->GetBoundingBox().Max, Vector3(0.5f));

    // The shape moves away from the side the pivot names: "Right" shifts it to -X and "Top" to -Y.
    const struct {
        int Pivot;
        Vector3 Centre;
    } pivots[]{{0, {0, 0, 0}}, {2, {-1, 0, 0}}, {3, {0, -1, 0}}, {4, {0, 1, 0}}, {5, {0, 0, -1}}, {6, {0, 0, 1}}};
    for (const auto& p : pivots) {
        SCOPED_TRACE(p.Pivot);
        // The same null takes each pivot in turn, so an offset that added to the previous one
        // instead of replacing it would show.
        Choose(*null, NullItem::PivotKey, p.Pivot);
        ExpectNear(DrawnExtent(*null).Center(), p.Centre);
    }
}

TEST_F(NullItemTest, NegativeSizeKeepsAPositiveBoxAndNaNShowsNothing) {
    NullItem* null = AddNull();
    SetSize(*null, -3.0f);
    // The box uses the magnitude, 3 / 2 = 1.5, so Min stays below Max for a negative size.
    EXPECT_EQ(null->GetBoundingBox().Min, Vector3(-1.5f));
    EXPECT_EQ(null->GetBoundingBox().Max, Vector3(1.5f));

    SetSize(*null, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(null->GetBoundingBox().Max, Vector3(0.0f));
    // Checks all 16 elements, since a single NaN would spread to the points the matrix transforms.
    for (int c = 0; c != 4; ++c)
        for (int r = 0; r != 4; ++r) EXPECT_TRUE(std::isfinite(null->ShapeMatrix()[c][r]));
}

TEST_F(NullItemTest, AxisTurnsTheShape) {
    NullItem* null = AddNull();
    // A circle lies in the XY plane (normal +Z), a cylinder along Y.
    struct Case {
        const char* Name;
        NullItem::Shape Shape;
        int Axis;
        Vector3 ExtentSize;
        Vector3 TurnedZ;  // where +Z of the shape goes
    };
    // The circle's extent is zero along the axis its normal ends up on: "X" sends +Z to +X and
    // gives {0, 1, 1}. "Y" sends +Z to -Y, so the sign shows the direction of the turn.
    const Case cases[]{
        {"CircleX", NullItem::Shape::Circle, 0, {0, 1, 1}, {1, 0, 0}},
        {"CircleY", NullItem::Shape::Circle, 1, {1, 0, 1}, {0, -1, 0}},
        {"CircleZ", NullItem::Shape::Circle, 2, {1, 1, 0}, {0, 0, 1}},
        {"CylinderY", NullItem::Shape::Cylinder, 1, {1, 1, 1}, {0, -1, 0}},
        {"CylinderZ", NullItem::Shape::Cylinder, 2, {1, 1, 1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Choose(*null, NullItem::ShapeKey, int(c.Shape));
        Choose(*null, NullItem::AxisKey, c.Axis);
        ExpectNear(Math::TransformVector(null->ShapeMatrix(), {0, 0, 1}), c.TurnedZ);
        // The extent is compared for the circle alone; the cylinder rows carry a value that is not
        // read.
        if (c.Shape == NullItem::Shape::Circle) ExpectNear(DrawnExtent(*null).Size(), c.ExtentSize);
    }
    // "Y" lays the cylinder (along Y) along Z.
    Choose(*null, NullItem::AxisKey, 1);
    // The cylinder is still selected from the last row. +Y going to +Z fits with +Z going to -Y
    // above: both belong to one quarter turn about X.
    ExpectNear(Math::TransformVector(null->ShapeMatrix(), {0, 1, 0}), {0, 0, 1});
}

TEST_F(NullItemTest, ShapeRebuildsClearTheCustomCanvasAndUnknownShapesKeepTheMesh) {
    NullItem* null = AddNull();
    // Puts a shape on the canvas by hand, under the name the link lines use, so the rebuild has
    // something to remove.
    null->GetCustomCanvas().BeginShape("LinkLines").AddLine({0, 0, 0}, {1, 0, 0}).EndShape();
    Choose(*null, NullItem::ShapeKey, int(NullItem::Shape::Cube));
    EXPECT_EQ(null->GetCustomCanvas().ShapeCount(), 0u);
    EXPECT_FALSE(null->IsLinkBuilt());
    EXPECT_EQ(null->ShapeData().VertexCount(), 8u);

    // The valid indices run from 0 to 10, so 11 and -1 lie just outside on either side. The 8
    // vertices are those of the wire cube built before.
    Choose(*null, NullItem::ShapeKey, 11);
    EXPECT_EQ(null->ShapeData().VertexCount(), 8u);
    Choose(*null, NullItem::ShapeKey, -1);
    EXPECT_EQ(null->ShapeData().VertexCount(), 8u);

    Choose(*null, NullItem::ShapeKey, int(NullItem::Shape::Cube));
    Choose(*null, NullItem::StyleKey, 1);
    // 24 instead of 8 vertices shows that a change of style alone rebuilds the mesh.
    EXPECT_EQ(null->ShapeData().VertexCount(), 24u);
}

}  // namespace
}  // namespace Plastivox
