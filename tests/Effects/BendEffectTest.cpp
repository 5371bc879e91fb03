// Tests of BendEffect: the displacement for the bend's edge cases, the frame of a reference item,
// degenerate radii and frames, and the gizmo curve.
#include <cmath>
#include <limits>

#include "Effects/BendEffect.h"
#include "Effects/EffectsFixture.h"
#include "Items/NullItem.h"
#include "Items/Units.h"

namespace Plastivox::Test {
namespace {

constexpr float kPi = 3.1415927f;

using BendEffectTest = EffectsTest;

Vector3 Displace(DeformEffect& effect, const Vector3& p) {
    const std::uint32_t index = 0;
    Vector3 displacement{0.0f};
    DeformContext context{&index, &p, &displacement};
    effect.Deform(context);
    return displacement;
}

TEST_F(BendEffectTest, Attributes) {
    auto* bend = AddEffect<BendEffect>(nullptr, "Bend");
    std::vector<std::string> names;
    for (const Attribute& record : bend->Attributes())
        if (!record.Hidden) names.push_back(record.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Influence", "ReferenceItem", "BendAngle", "BendRadius"}));
    EXPECT_TRUE(bend->Attributes().Get(BendEffect::DrawGizmoKey).Hidden);
    EXPECT_TRUE(bend->Attributes().Get(BendEffect::DrawGizmoKey).Get<Boolean>());
    const Attribute& radius = bend->Attributes().Get(BendEffect::BendRadiusKey);
    EXPECT_EQ(radius.Get<Float>(), 1.0f);
    EXPECT_EQ(radius.GetMeta<Float>("min")->Data, 0.001f);
    EXPECT_EQ(radius.GetMeta<Float>("max")->Data, 10.0f);
    EXPECT_EQ(*bend->Attributes().Get(BendEffect::BendAngleKey).GetMeta<int>("units"), Units::Degrees);
    EXPECT_EQ(bend->TypeName, "BendEffect");
}

TEST_F(BendEffectTest, DisplacementInTheMeshFrame) {
    struct Case {
        const char* Name;
        float Angle;
        float Radius;
        Vector3 Point;
        Vector3 Expected;  // the bent point
    };
    const Case cases[] = {
        {"no angle", 0.0f, 1.0f, {0.7f, -0.3f, 0.2f}, {0.7f, -0.3f, 0.2f}},
        // rho = 1/pi, phi = pi: (1, 0, 0) ends on the far side of the circle.
        {"half turn", 180.0f, 1.0f, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -2.0f / kPi}},
        {"half turn, far end", 180.0f, 1.0f, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -2.0f / kPi}},
        {"YZ plane stays", 180.0f, 1.0f, {0.0f, 0.4f, -0.6f}, {0.0f, 0.4f, -0.6f}},
        // phi = pi / 2: (z + rho) sin phi, y, (z + rho) cos phi - rho with rho = 2 / pi.
        {"quarter turn", 90.0f, 1.0f, {1.0f, 0.5f, 0.25f}, {0.25f + 2.0f / kPi, 0.5f, -2.0f / kPi}},
        // x = 4 turns by a full circle and lands back on the YZ plane at its own z.
        {"beyond the radius", 90.0f, 1.0f, {4.0f, 0.0f, 0.3f}, {0.0f, 0.0f, 0.3f}},
        {"negative angle mirrors to +Z", -180.0f, 1.0f, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f / kPi}},
        // R = 2: phi = pi / 2 at x = 1, rho = 2 / pi.
        {"longer radius", 180.0f, 2.0f, {1.0f, 0.0f, 0.0f}, {2.0f / kPi, 0.0f, -2.0f / kPi}},
    };
    auto* bend = AddEffect<BendEffect>(nullptr, "Bend");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetFloat(bend, BendEffect::BendAngleKey, c.Angle);
        SetFloat(bend, BendEffect::BendRadiusKey, c.Radius);
        bend->Start();
        const Vector3 bent = c.Point + Displace(*bend, c.Point);
        EXPECT_NEAR(bent.x, c.Expected.x, 2e-6f);
        EXPECT_NEAR(bent.y, c.Expected.y, 2e-6f);
        EXPECT_NEAR(bent.z, c.Expected.z, 2e-6f);
    }
}

TEST_F(BendEffectTest, NoAngleMovesNothingExactly) {
    auto* bend = AddEffect<BendEffect>(nullptr, "Bend");
    bend->Start();
    EXPECT_EQ(Displace(*bend, Vector3{3.0f, 2.0f, 1.0f}), Vector3{0.0f});
}

TEST_F(BendEffectTest, ATinyAngleStillBendsByTheFormula) {
    auto* bend = AddEffect<BendEffect>(nullptr, "Bend");
    // 5.7e-6 degrees is 1e-7 radians; rho = 1e7, so the formula taken literally in single
    // precision would cancel (z + rho) cos phi - rho into noise of the order of 1.
    SetFloat(bend, BendEffect::BendAngleKey, 1.0e-7f * 180.0f / kPi);
    bend->Start();
    const Vector3 d = Displace(*bend, Vector3{1.0f, 0.0f, 0.0f});
    // x (1 - cos phi) / phi = phi / 2 towards -Z, and x (sin phi / phi - 1) along X.
    EXPECT_NEAR(d.z, -0.5e-7f, 1e-9f);
    EXPECT_NEAR(d.x, 0.0f, 1e-9f);
    EXPECT_EQ(d.y, 0.0f);
    // The gizmo stays straight below 1e-6 radians.
    EXPECT_EQ(bend->GizmoCurve().back(), (Vector3{1.0f, 0.0f, 0.0f}));
}

TEST_F(BendEffectTest, DegenerateValuesNeverGiveNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* Name;
        float Angle;
        float Radius;
    };
    const Case cases[] = {{"zero radius", 90.0f, 0.0f},   {"negative radius", 90.0f, -1.0f},
                          {"NaN radius", 90.0f, nan},     {"infinite radius", 90.0f, inf},
                          {"NaN angle", nan, 1.0f},       {"infinite angle", inf, 1.0f},
                          {"huge angle", 3.0e38f, 1.0f}, {"denormal angle", 1.0e-40f, 1.0f}};
    auto* bend = AddEffect<BendEffect>(nullptr, "Bend");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetFloat(bend, BendEffect::BendAngleKey, c.Angle);
        SetFloat(bend, BendEffect::BendRadiusKey, c.Radius);
        bend->Start();
        EXPECT_GE(bend->Radius(), BendEffect::MinimumRadius);
        for (const Vector3& p : {Vector3{0.0f}, Vector3{1.0f, 2.0f, 3.0f}, Vector3{-1000.0f, 0.0f, 5.0f}}) {
            const Vector3 d = Displace(*bend, p);
            EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z)) << p.x;
        }
        for (const Vector3& q : bend->GizmoCurve()) EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.z));
    }
}

TEST_F(BendEffectTest, BendsInTheFrameOfTheReferenceItem) {
    MeshItem* mesh = AddMesh();
    auto* bend = AddEffect<BendEffect>(AddStack(mesh), "Bend");
    auto* null = new NullItem(Root(), "Ref", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(null, false);
    // The frame sits at x = 1 of the mesh and is turned 90 degrees about Y: its X axis is the
    // mesh's -Z axis, so the bend turns the mesh's Z coordinate into an arc.
    SetFloat(null, SceneItem::PositionXKey, 1.0f);
    SetFloat(null, SceneItem::RotationHKey, 90.0f);
    bend->Attributes().Get(DeformEffect::ReferenceItemKey).Set<ItemId>(null->Id);
    SetFloat(bend, BendEffect::BendAngleKey, 180.0f);
    Registry::ProcessChanges();

    // The mesh point (1, 0, -1) is the frame's (1, 0, 0); bent it is the frame's (0, 0, -2/pi),
    // which is the mesh's (1 - 2/pi, 0, 0).
    const Vector3 p{1.0f, 0.0f, -1.0f};
    const Vector3 bent = p + Displace(*bend, p);
    EXPECT_NEAR(bent.x, 1.0f - 2.0f / kPi, 1e-5f);
    EXPECT_NEAR(bent.y, 0.0f, 1e-5f);
    EXPECT_NEAR(bent.z, 0.0f, 1e-5f);
    // A point on the frame's YZ plane stays.
    const Vector3 still{1.0f, 0.5f, 0.0f};
    const Vector3 d = Displace(*bend, still);
    EXPECT_NEAR(glm::length(d), 0.0f, 1e-5f);
}

TEST_F(BendEffectTest, ASingularReferenceFrameLeavesTheMeshAlone) {
    MeshItem* mesh = AddMesh();
    auto* bend = AddEffect<BendEffect>(AddStack(mesh), "Bend");
    auto* null = new NullItem(Root(), "Ref", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(null, false);
    SetFloat(null, SceneItem::ScaleXKey, 0.0f);
    bend->Attributes().Get(DeformEffect::ReferenceItemKey).Set<ItemId>(null->Id);
    SetFloat(bend, BendEffect::BendAngleKey, 90.0f);
    Registry::ProcessChanges();
    for (std::size_t i = 0; i != 24; ++i) EXPECT_EQ(Deformed(mesh)[i], Rest(mesh)[i]) << i;
}

TEST_F(BendEffectTest, GizmoCurveIsTheBentUnitSegment) {
    auto* bend = AddEffect<BendEffect>(nullptr, "Bend");
    ASSERT_EQ(bend->GizmoCurve().size(), 33u);
    EXPECT_EQ(bend->GizmoCurve().front(), (Vector3{-1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(bend->GizmoCurve()[16], (Vector3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(bend->GizmoCurve().back(), (Vector3{1.0f, 0.0f, 0.0f}));

    SetFloat(bend, BendEffect::BendAngleKey, 180.0f);
    bend->Start();
    ASSERT_EQ(bend->GizmoCurve().size(), 33u);
    EXPECT_NEAR(bend->GizmoCurve().back().x, 0.0f, 1e-6f);
    EXPECT_NEAR(bend->GizmoCurve().back().z, -2.0f / kPi, 1e-6f);
    // k = 24: x = 0.5, phi = pi / 2, the point (rho, 0, -rho) with rho = 1 / pi.
    EXPECT_NEAR(bend->GizmoCurve()[24].x, 1.0f / kPi, 1e-6f);
    EXPECT_NEAR(bend->GizmoCurve()[24].z, -1.0f / kPi, 1e-6f);
}

}  // namespace
}  // namespace Plastivox::Test
