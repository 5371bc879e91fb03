/*
 * Checks an effect that pushes vertices inside an ellipsoid toward its surface and leaves those
 * outside alone, and the wire sphere drawn to show that ellipsoid. A vertex is measured in the
 * ellipsoid's unit space, where the surface lies at distance 1, and a distance d below 1 becomes d
 * + strength x (1 - d). The ellipsoid sits on the reference item if there is one, otherwise on the
 * mesh. Deformation tests build mesh, stack and effect, set attributes and read the mesh's local
 * positions; gizmo tests look up the named shape in the effect's canvas after processing or
 * drawing.
 */
#include "Effects/SpherifyEffect.h"

#include <cmath>
#include <optional>

#include "Core/Primitives.h"
#include "Items/ShapeCanvas.h"
#include "MeshEffectFixture.h"
#include "Viewport.h"

using namespace Plastivox;
using namespace Plastivox::EffectTest;

namespace {

class SpherifyEffectTest : public MeshEffectTest {};

// Expected is the final position, not a displacement. The mesh stays at the world origin in these
// rows, so Reference, a world position, and Vertex, a mesh position, share one coordinate system.
struct SpherifyCase {
    const char* Name;
    float Radius;
    // Factors on Radius for each axis, so the half axes are Radius x Size: radius 1 with (2, 1, 1)
    // reaches 2 along X.
    Vector3 Size;
    float Strength;
    std::optional<Vector3> Reference;
    Vector3 Vertex;
    Vector3 Expected;
};

// Examples of d + strength x (1 - d): "NegativeStrengthTowardCentre" gives 0.5 - 0.5 x 0.5 = 0.25,
// and "StrengthTwoPastSurface" gives 0.5 + 2 x 0.5 = 1.5. The direction is kept: in
// "DefaultsDiagonal" the length 0.5 becomes 0.75, so both coordinates grow by 1.5. In
// "UnderflowNearCentre" the square of 1e-30 is too small for a float and becomes 0, so a length
// taken from plain squares would look like the centre.
const SpherifyCase kSpherifyCases[] = {
    // Defaults: the unit sphere around the mesh's origin; distance 0.5 becomes 0.75.
    {"DefaultsHalfWayOut", 1.0f, {1, 1, 1}, 0.5f, std::nullopt, {0.5f, 0, 0}, {0.75f, 0, 0}},
    {"DefaultsDiagonal", 1.0f, {1, 1, 1}, 0.5f, std::nullopt, {0, 0.3f, -0.4f}, {0, 0.45f, -0.6f}},
    {"DefaultsOutsideStays", 1.0f, {1, 1, 1}, 0.5f, std::nullopt, {2, 0, 0}, {2, 0, 0}},
    {"StrengthOneOntoSurface", 1.0f, {1, 1, 1}, 1.0f, std::nullopt, {0, 0.3f, 0}, {0, 1, 0}},
    {"StrengthZeroStays", 1.0f, {1, 1, 1}, 0.0f, std::nullopt, {0, 0.3f, 0}, {0, 0.3f, 0}},
    {"StrengthTwoPastSurface", 1.0f, {1, 1, 1}, 2.0f, std::nullopt, {0.5f, 0, 0}, {1.5f, 0, 0}},
    {"NegativeStrengthTowardCentre", 1.0f, {1, 1, 1}, -0.5f, std::nullopt, {0.5f, 0, 0}, {0.25f, 0, 0}},
    {"ZeroRadiusStays", 0.0f, {1, 1, 1}, 0.5f, std::nullopt, {0.1f, 0, 0}, {0.1f, 0, 0}},
    // SizeX 2: (1.5, 0, 0) is at unit distance 0.75 and goes to 0.875 x 2; (0, 1.5, 0) is outside.
    {"SizeXTwoInsideMovesAlongX", 1.0f, {2, 1, 1}, 0.5f, std::nullopt, {1.5f, 0, 0}, {1.75f, 0, 0}},
    {"SizeXTwoOutsideStays", 1.0f, {2, 1, 1}, 0.5f, std::nullopt, {0, 1.5f, 0}, {0, 1.5f, 0}},
    {"RadiusTwo", 2.0f, {1, 1, 1}, 0.5f, std::nullopt, {1, 0, 0}, {1.5f, 0, 0}},
    // On the surface the vertex stays for every strength.
    {"OnSurfaceStrengthHalf", 1.0f, {1, 1, 1}, 0.5f, std::nullopt, {0, 0, 1}, {0, 0, 1}},
    {"OnSurfaceStrengthTwo", 1.0f, {1, 1, 1}, 2.0f, std::nullopt, {0, 0, 1}, {0, 0, 1}},
    // The reference item places the ellipsoid.
    {"ReferenceMovesTheEllipsoid", 1.0f, {1, 1, 1}, 0.5f, Vector3{5, 0, 0}, {5.5f, 0, 0}, {5.75f, 0, 0}},
    {"ReferenceAwayFromVertex", 1.0f, {1, 1, 1}, 0.5f, Vector3{5, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}},
    // No direction at the centre: the vertex stays instead of dividing by zero.
    {"CentreStays", 1.0f, {1, 1, 1}, 0.5f, std::nullopt, {0, 0, 0}, {0, 0, 0}},
    {"CentreStaysStrengthOne", 1.0f, {1, 1, 1}, 1.0f, std::nullopt, {0, 0, 0}, {0, 0, 0}},
    // So close to the centre that the squared distance underflows: still a direction.
    {"UnderflowNearCentre", 1.0f, {1, 1, 1}, 1.0f, std::nullopt, {1e-30f, 0, 0}, {1, 0, 0}},
    // A size of 0 leaves no unit space: nothing moves.
    {"ZeroSizeStays", 1.0f, {0, 1, 1}, 0.5f, std::nullopt, {0, 0.5f, 0}, {0, 0.5f, 0}},
};

}  // namespace

TEST_F(SpherifyEffectTest, AttributesInOrder) {
    MeshItem* mesh = AddMesh({{0, 0, 0}});
    auto* spherify = AddEffect<SpherifyEffect>(AddStack(mesh), "Spherify");
    EXPECT_EQ(spherify->TypeName, "SpherifyEffect");
    EXPECT_EQ(spherify->Kind(), ItemKind::Effect);
    std::vector<std::string> visible;
    for (const Attribute& record : spherify->Attributes())
        if (!record.Hidden) visible.push_back(record.Name);
    EXPECT_EQ(visible, (std::vector<std::string>{"Influence", "ReferenceItem", "Radius", "SizeX", "SizeY", "SizeZ",
                                                 "Strength"}));
    // Hidden, so it is absent from the visible list above, but it can still be read by its key and
    // is on by default.
    const Attribute& gizmo = spherify->Attributes().Get(SpherifyEffect::DrawGizmoKey);
    EXPECT_TRUE(gizmo.Hidden);
    EXPECT_TRUE(gizmo.Get<Boolean>());
    const Attribute& radius = spherify->Attributes().Get(SpherifyEffect::RadiusKey);
    EXPECT_EQ(radius.Get<Float>(), 1.0f);
    EXPECT_EQ(*radius.GetMeta<int>("units"), 3);
    // A missing entry comes back as a null pointer. The radius declares no lower limit, while the
    // sizes below declare 0.
    EXPECT_EQ(radius.GetMeta<Float>("min"), nullptr);
    for (const AttributeKey& key : {SpherifyEffect::SizeXKey, SpherifyEffect::SizeYKey, SpherifyEffect::SizeZKey}) {
        const Attribute& size = spherify->Attributes().Get(key);
        EXPECT_EQ(size.Get<Float>(), 1.0f) << key.Name;
        EXPECT_EQ(size.GetMeta<Float>("min")->Data, 0.0f) << key.Name;
        EXPECT_EQ(*size.GetMeta<int>("units"), 3) << key.Name;
    }
    const Attribute& strength = spherify->Attributes().Get(SpherifyEffect::StrengthKey);
    EXPECT_EQ(strength.Get<Float>(), 0.5f);
    EXPECT_EQ(*strength.GetMeta<int>("units"), 1);
    // No upper limit is declared, which fits the table's row with strength 2 going past the
    // surface.
    EXPECT_EQ(strength.GetMeta<Float>("max"), nullptr);
}

TEST_F(SpherifyEffectTest, CaseTable) {
    for (const SpherifyCase& c : kSpherifyCases) {
        SCOPED_TRACE(c.Name);
        MeshItem* mesh = AddMesh({c.Vertex});
        auto* spherify = AddEffect<SpherifyEffect>(AddStack(mesh), "Spherify");
        if (c.Reference) AddReference(spherify, *c.Reference);
        spherify->Attributes().Get(SpherifyEffect::RadiusKey).Set<Float>(c.Radius);
        spherify->Attributes().Get(SpherifyEffect::SizeXKey).Set<Float>(c.Size.x);
        spherify->Attributes().Get(SpherifyEffect::SizeYKey).Set<Float>(c.Size.y);
        spherify->Attributes().Get(SpherifyEffect::SizeZKey).Set<Float>(c.Size.z);
        // Set last, after the plain Set() calls, since the loop has no ProcessChanges() of its own
        // to evaluate them.
        SetFloat(*spherify, SpherifyEffect::StrengthKey, c.Strength);
        ExpectNear(Deformed(*mesh)[0], c.Expected, 1e-6f, c.Name);
    }
}

TEST_F(SpherifyEffectTest, OutsideIsExactlyStill) {
    // Outside the ellipsoid the displacement is exactly zero, not zero up to rounding.
    MeshItem* mesh = AddMesh({{2.3f, -1.7f, 0.9f}, {-10.1f, 0.3f, 0.3f}});
    // The uneven position and angle make a round trip through the ellipsoid's space inexact in
    // floats. The exact comparisons below therefore hold only if an outside vertex skips that trip
    // or adds a true zero. The reference ends up about 0.5 from the mesh, while the vertices lie
    // about 3 and 10 units out, well beyond the default radius of 1.
    Place(*mesh, {1.3f, 0.2f, -7.9f});
    SetFloat(*mesh, SceneItem::RotationHKey, 33.0f);
    auto* spherify = AddEffect<SpherifyEffect>(AddStack(mesh), "Spherify");
    AddReference(spherify, {1.1f, 0.4f, -7.5f});
    const std::vector<Vector3> deformed = Deformed(*mesh);
    EXPECT_EQ(deformed[0], Vector3(2.3f, -1.7f, 0.9f));
    EXPECT_EQ(deformed[1], Vector3(-10.1f, 0.3f, 0.3f));
}

TEST_F(SpherifyEffectTest, WithoutReferenceTheEllipsoidFollowsTheMesh) {
    MeshItem* mesh = AddMesh({{0.5f, 0, 0}});
    AddEffect<SpherifyEffect>(AddStack(mesh), "Spherify");
    // Moved and turned after the effect was added, so the result must follow the mesh's later
    // transformation. An ellipsoid left at the world origin would be more than 10 units away, and
    // the vertex would stay at 0.5.
    Place(*mesh, {10, -3, 4});
    SetFloat(*mesh, SceneItem::RotationPKey, 45.0f);
    ExpectNear(Deformed(*mesh)[0], {0.75f, 0, 0}, 1e-6f, "moved and turned mesh");
}

TEST_F(SpherifyEffectTest, DegenerateReferenceMovesNothing) {
    MeshItem* mesh = AddMesh({{0.5f, 0, 0}, {0, 0, 0}});
    auto* spherify = AddEffect<SpherifyEffect>(AddStack(mesh), "Spherify");
    NullItem* reference = AddReference(spherify, {0, 0, 0});
    // A scale of 0 on one axis makes the reference's matrix singular: it has no inverse to carry
    // vertices into the ellipsoid's space. The first vertex would otherwise move to 0.75; the
    // second lies at the centre, where there is no direction either.
    Scale(*reference, {1.0f, 0.0f, 1.0f});
    const std::vector<Vector3> deformed = Deformed(*mesh);
    EXPECT_EQ(deformed[0], Vector3(0.5f, 0, 0));
    EXPECT_EQ(deformed[1], Vector3(0, 0, 0));
}

TEST_F(SpherifyEffectTest, GizmoIsTheScaledUnitSphereOnTheFrameItem) {
    MeshItem* mesh = AddMesh({{0, 0, 0}});
    Place(*mesh, {1, 2, 3});
    auto* spherify = AddEffect<SpherifyEffect>(AddStack(mesh), "Spherify");
    spherify->Attributes().Get(SpherifyEffect::RadiusKey).Set<Float>(2.0f);
    SetFloat(*spherify, SpherifyEffect::SizeYKey, 0.5f);

    const CanvasShape* shape = spherify->GetCustomCanvas().FindShape(SpherifyEffect::GizmoShapeName);
    ASSERT_NE(shape, nullptr);
    const MeshData sphere = Primitives::UVSphereWireframe(16, 32);
    // The shape holds one point per index, not per vertex: the wireframe's index list is written
    // out, so vertices shared by several lines are repeated. The 16 and 32 here have to match the
    // sphere the effect builds.
    ASSERT_EQ(shape->Points.size(), sphere.Indices.size());
    for (std::size_t i = 0; i != sphere.Indices.size(); ++i) ASSERT_EQ(shape->Points[i], sphere.Positions[sphere.Indices[i]]);
    EXPECT_EQ(shape->Style.Color, Color4(1.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(shape->Style.LineWidth, 2.0f);
    EXPECT_NE(shape->Style.DrawFlags & ShapeStyle::NoDepthTest, 0);
    // Points is passed in and Lines is expected back, so the answer has to come from the shape's
    // style and not from the argument.
    EXPECT_EQ(ShapeCanvas::PrimitiveOf(shape->Style, MeshPrimitive::Points), MeshPrimitive::Lines);
    // Radius 2 times the sizes (1, 0.5, 1) gives the scaling (2, 1, 2), applied to a unit sphere
    // on the mesh's placement.
    const Matrix4 expected = mesh->AbsoluteTransformation() * Math::Scaling({2.0f, 1.0f, 2.0f});
    EXPECT_TRUE(Math::FuzzyEqual(shape->Style.Placement, expected));

    // With a reference the gizmo follows it, also when it moves later, at the next draw.
    NullItem* reference = AddReference(spherify, {-4, 0, 0});
    Viewport viewport{NoCreate};
    viewport.ViewportPass = 1;
    reference->SetTransformation(Math::Translation({-6, 1, 0}));
    // No ProcessChanges() follows the move, so Draw() itself has to pick up the reference's new
    // transformation.
    spherify->Draw(viewport, Matrix4{1.0f}, Matrix4{1.0f});
    // Looked up again after each draw, so the test does not depend on the canvas keeping the same
    // shape object.
    shape = spherify->GetCustomCanvas().FindShape(SpherifyEffect::GizmoShapeName);
    EXPECT_TRUE(Math::FuzzyEqual(shape->Style.Placement, Math::Translation({-6, 1, 0}) * Math::Scaling({2.0f, 1.0f, 2.0f})));

    // Deleted, the reference is no longer followed: the gizmo goes back to the mesh.
    Registry::PendingDelete.insert(reference->Id);
    Registry::DeleteItems();
    spherify->Draw(viewport, Matrix4{1.0f}, Matrix4{1.0f});
    shape = spherify->GetCustomCanvas().FindShape(SpherifyEffect::GizmoShapeName);
    // The matrix computed earlier still applies, because the mesh has not moved since; only the
    // frame item changed back.
    EXPECT_TRUE(Math::FuzzyEqual(shape->Style.Placement, expected));

    spherify->Attributes().Get(SpherifyEffect::DrawGizmoKey).Set<Boolean>(false);
    Registry::ProcessChanges();
    // Switched off, the shape is removed from the canvas and not just hidden, and this happens on
    // evaluation, without another Draw().
    EXPECT_EQ(spherify->GetCustomCanvas().FindShape(SpherifyEffect::GizmoShapeName), nullptr);
}

TEST_F(SpherifyEffectTest, NoGizmoWithoutFrameItem) {
    // Not under a stack and without a reference: nothing to place the ellipsoid on.
    auto* spherify = new SpherifyEffect(Registry::SceneRoot, "Spherify");
    Registry::AddItem(spherify, false);
    Registry::ProcessChanges();
    Viewport viewport{NoCreate};
    viewport.ViewportPass = 1;
    spherify->Draw(viewport, Matrix4{1.0f}, Matrix4{1.0f});
    // Checked after both an evaluation and a draw, since either of them can update the gizmo.
    EXPECT_EQ(spherify->GetCustomCanvas().FindShape(SpherifyEffect::GizmoShapeName), nullptr);
}
