// Tests of TwistEffect: the turn by height for the twist's edge cases (limits, open ends, easing,
// volumes and their soft edge) and its gizmo shapes across volume-type switches.
#include <cmath>
#include <algorithm>
#include <limits>

#include "Effects/EffectsFixture.h"
#include "Effects/TwistEffect.h"
#include "Items/ShapeCanvas.h"

namespace Plastivox::Test {
namespace {

constexpr float kPi = 3.1415927f;

using TwistEffectTest = EffectsTest;

// Deforms one point through a context of length one and returns the moved point. The caller passes
// mesh coordinates, where y is the local height minus 0.5.
Vector3 Twist(DeformEffect& effect, const Vector3& p) {
    const std::uint32_t index = 0;
    Vector3 displacement{0.0f};
    DeformContext context{&index, &p, &displacement};
    effect.Deform(context);
    return p + displacement;
}

// The point (x, height - 0.5, z) of the mesh (no reference item: local height 0 is mesh
// y = -0.5) turned by degrees about the Y axis.
Vector3 Turned(float x, float height, float z, float degrees) {
    // A positive angle carries +z towards +x: (0, 1) in x and z becomes (1, 0) at 90 degrees,
    // while x = 1 goes to z = -1. The height is not affected by the turn.
    const float a = degrees * kPi / 180.0f;
    return {x * std::cos(a) + z * std::sin(a), height - 0.5f, z * std::cos(a) - x * std::sin(a)};
}

// The cases fill this by position, so a new field belongs at the end. The defaults describe a
// twist of angle 0 between heights 0 and 1, with hard limits and no volume.
struct Settings {
    float Angle = 0.0f;
    float TopLimit = 1.0f;
    float BottomLimit = 0.0f;
    bool InfiniteTop = false;
    bool InfiniteBottom = false;
    float Smooth = 0.0f;
    bool InsideVolume = false;
    int VolumeType = 0;
    float VolumeFalloff = 0.0f;
};

// Sets all nine values, including the ones a case leaves at their defaults, so the cases can share
// one effect in any order. Start follows once they are all written.
void Apply(TwistEffect& twist, const Settings& s) {
    AttributeMap& a = twist.Attributes();
    a.Get(TwistEffect::AngleKey).Set<Float>(s.Angle);
    a.Get(TwistEffect::TopLimitKey).Set<Float>(s.TopLimit);
    a.Get(TwistEffect::BottomLimitKey).Set<Float>(s.BottomLimit);
    a.Get(TwistEffect::InfiniteTopKey).Set<Boolean>(s.InfiniteTop);
    a.Get(TwistEffect::InfiniteBottomKey).Set<Boolean>(s.InfiniteBottom);
    a.Get(TwistEffect::SmoothKey).Set<Float>(s.Smooth);
    a.Get(TwistEffect::InsideVolumeKey).Set<Boolean>(s.InsideVolume);
    a.Get(TwistEffect::VolumeTypeKey).Get<Choice>().Selected = s.VolumeType;
    a.Get(TwistEffect::VolumeFalloffKey).Set<Float>(s.VolumeFalloff);
    twist.Start();
}

TEST_F(TwistEffectTest, Attributes) {
    auto* twist = AddEffect<TwistEffect>(nullptr, "Twist");
    std::vector<std::string> names;
    for (const Attribute& record : twist->Attributes())
        if (!record.Hidden) names.push_back(record.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Influence", "ReferenceItem", "Angle", "TopLimit", "BottomLimit",
                                               "InfiniteTop", "InfiniteBottom", "Smooth", "InsideVolume",
                                               "Volume Type", "VolumeFalloff"}));
    EXPECT_TRUE(twist->Attributes().Get(TwistEffect::BottomAngleKey).Hidden);
    // These bounds keep the top limit at or above the bottom one in the editor, but both can be 0,
    // a case that the point table covers.
    EXPECT_EQ(twist->Attributes().Get(TwistEffect::TopLimitKey).GetMeta<Float>("min")->Data, 0.0f);
    EXPECT_EQ(twist->Attributes().Get(TwistEffect::BottomLimitKey).GetMeta<Float>("max")->Data, 0.0f);
}

TEST_F(TwistEffectTest, TurnedPoints) {
    struct Case {
        const char* Name;
        Settings S;
        Vector3 Local;  // x, height, z
        float Degrees;  // expected turn
    };
    // The angle is the turn per unit of height, and the height is clamped to the limits unless
    // that end is open: 90 degrees at height 2 gives 90 with a closed top and 180 with an open
    // one. A top limit of 0.5 holds height 0.8 at 45. With an open top the ease applies to the
    // lower half only, so height 0.75 stays at 0.75 x 90 = 67.5. Equal limits leave a range of
    // zero, which must not end in a division by zero.
    const Case cases[] = {
        {"no angle", {}, {0.4f, 0.7f, 0.1f}, 0.0f},
        {"mid-height turns half", {90.0f}, {1.0f, 0.5f, 0.0f}, 45.0f},
        {"top turns fully", {90.0f}, {1.0f, 1.0f, 0.0f}, 90.0f},
        {"above the top limit", {90.0f}, {1.0f, 2.0f, 0.3f}, 90.0f},
        {"above an open top", {90.0f, 1.0f, 0.0f, true}, {1.0f, 2.0f, 0.3f}, 180.0f},
        {"below the bottom limit", {90.0f}, {1.0f, -1.0f, 0.3f}, 0.0f},
        {"below an open bottom", {90.0f, 1.0f, 0.0f, false, true}, {1.0f, -1.0f, 0.3f}, -90.0f},
        {"a lower top limit", {90.0f, 0.5f}, {1.0f, 0.8f, 0.0f}, 45.0f},
        // Smoothstep of 0.25 is 0.15625.
        {"eased", {90.0f, 1.0f, 0.0f, false, false, 1.0f}, {1.0f, 0.25f, 0.0f}, 0.15625f * 90.0f},
        {"half eased", {90.0f, 1.0f, 0.0f, false, false, 0.5f}, {1.0f, 0.25f, 0.0f}, 0.5f * (0.25f + 0.15625f) * 90.0f},
        {"eased below, open top", {90.0f, 1.0f, 0.0f, true, false, 1.0f}, {1.0f, 0.25f, 0.0f}, 0.15625f * 90.0f},
        {"linear above, open top", {90.0f, 1.0f, 0.0f, true, false, 1.0f}, {1.0f, 0.75f, 0.0f}, 67.5f},
        {"equal limits ease to the bottom", {90.0f, 0.0f, 0.0f, false, false, 1.0f}, {1.0f, 0.7f, 0.0f}, 0.0f},
        {"outside the box sideways", {90.0f, 1.0f, 0.0f, false, false, 0.0f, true}, {0.6f, 0.5f, 0.0f}, 0.0f},
        {"outside the box above", {90.0f, 1.0f, 0.0f, false, false, 0.0f, true}, {0.3f, 1.2f, 0.0f}, 0.0f},
        {"outside the box below", {90.0f, 1.0f, 0.0f, false, false, 0.0f, true}, {0.3f, -0.1f, 0.0f}, 0.0f},
        {"inside the box", {90.0f, 1.0f, 0.0f, false, false, 0.0f, true}, {0.4f, 0.5f, 0.4f}, 45.0f},
        {"outside the cylinder", {90.0f, 1.0f, 0.0f, false, false, 0.0f, true, 1}, {0.4f, 0.5f, 0.4f}, 0.0f},
        {"the cylinder has no height bound", {90.0f, 1.0f, 0.0f, false, false, 0.0f, true, 1}, {0.3f, 5.5f, 0.0f}, 90.0f},
        // Soft edge 1: the weight falls from 1 at the centre to 0 at the edge, per axis in a box.
        {"box falloff on one axis", {90.0f, 1.0f, 0.0f, false, false, 0.0f, true, 0, 1.0f}, {0.25f, 0.5f, 0.0f}, 22.5f},
        {"box falloff on three axes", {90.0f, 1.0f, 0.0f, false, false, 0.0f, true, 0, 1.0f}, {0.25f, 0.75f, 0.25f},
         0.125f * 67.5f},
        {"cylinder falloff", {90.0f, 1.0f, 0.0f, false, false, 0.0f, true, 1, 1.0f}, {0.25f, 0.5f, 0.0f}, 22.5f},
        {"no falloff on the box edge", {90.0f, 1.0f, 0.0f, false, false, 0.0f, true, 0, 0.0f}, {0.5f, 0.5f, 0.0f}, 45.0f},
        // Beyond the editor's range the soft edge counts as 1, not as a weight below zero.
        {"falloff beyond 1", {90.0f, 1.0f, 0.0f, false, false, 0.0f, true, 0, 3.0f}, {0.25f, 0.5f, 0.0f}, 22.5f},
    };
    // The volume weight scales the angle, not the displacement, so a half-weighted point keeps its
    // distance from the axis. In a box with soft edge 1, x = 0.25 weighs 1 - 0.25 / 0.5 = 0.5 and
    // 45 degrees become 22.5; three such axes multiply to 0.125. The cylinder uses the distance
    // from the axis instead, so (0.4, 0.4) at about 0.57 lies outside its radius of 0.5 yet inside
    // the box.
    auto* twist = AddEffect<TwistEffect>(nullptr, "Twist");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Apply(*twist, c.S);
        // Converts the local height of the case to the mesh's y; height 0.5 is y = 0.
        const Vector3 p{c.Local.x, c.Local.y - 0.5f, c.Local.z};
        const Vector3 q = Twist(*twist, p);
        const Vector3 expected = Turned(c.Local.x, c.Local.y, c.Local.z, c.Degrees);
        EXPECT_NEAR(q.x, expected.x, 2e-6f);
        EXPECT_NEAR(q.y, expected.y, 2e-6f);
        EXPECT_NEAR(q.z, expected.z, 2e-6f);
    }
}

TEST_F(TwistEffectTest, NonFiniteSettingsNeverGiveNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto* twist = AddEffect<TwistEffect>(nullptr, "Twist");
    // The angle 3e38 is finite, but with the open top the point at y = 40 has height 40.5 and the
    // product overflows a float to infinity, whose sine is NaN. The last set puts NaN in both
    // limits, the smoothing and the soft edge while the box volume is in use.
    for (const Settings& s : {Settings{nan}, Settings{inf}, Settings{3e38f, 1.0f, 0.0f, true},
                              Settings{90.0f, nan, nan, false, false, nan, true, 0, nan}}) {
        Apply(*twist, s);
        for (const Vector3& p : {Vector3{0.3f, 0.0f, 0.2f}, Vector3{0.1f, 40.0f, -0.1f}}) {
            const Vector3 q = Twist(*twist, p);
            EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
        }
        for (const Vector3& c : twist->CurvePoints()) EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.z));
    }
}

// Sorts the names, so the comparisons do not depend on the order in which the canvas holds its
// shapes. A shape left over from the other volume type would still show up as an extra name.
std::vector<std::string> ShapeNames(TwistEffect& twist) {
    std::vector<std::string> names;
    for (const auto& [name, shape] : twist.GetCustomCanvas().Shapes()) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(TwistEffectTest, GizmoShapesFollowTheVolumeType) {
    auto* twist = AddEffect<TwistEffect>(nullptr, "Twist");
    std::vector<std::string> box{"BaseQuad", "BtmCross", "BtmLine", "TopCross", "TopLine", "TopQuad",
                                 "TwistCurveA", "TwistCurveB", "TwistCurveC", "TwistCurveD"};
    std::vector<std::string> cylinder{"BaseCircle", "BtmCross", "BtmLine", "TopCircle", "TopCross", "TopLine", "TwistCurve"};
    std::sort(box.begin(), box.end());
    std::sort(cylinder.begin(), cylinder.end());
    EXPECT_EQ(ShapeNames(*twist), box);
    EXPECT_EQ(twist->GetCustomCanvas().StackDepth(), 0u);

    // InsideVolume is false here: the gizmo follows the volume type even when the volume does not
    // limit the twist.
    Apply(*twist, {90.0f, 1.0f, 0.0f, false, false, 0.0f, false, 1});
    EXPECT_EQ(ShapeNames(*twist), cylinder);
    EXPECT_EQ(twist->GetCustomCanvas().FindShape("BaseCircle")->Points.size(), 48u);
    // Going back to type 0 must remove the circles and the single curve as well as restore the
    // quads and the four curves. These settings also stay in force for the curve checks below.
    Apply(*twist, {90.0f});
    EXPECT_EQ(ShapeNames(*twist), box);
    EXPECT_EQ(twist->GetCustomCanvas().StackDepth(), 0u);

    // The curve is (0, t, 1) turned by the uneased twist at height t.
    ASSERT_EQ(twist->CurvePoints().size(), 65u);
    EXPECT_NEAR(twist->CurvePoints().front().z, 1.0f, 1e-6f);
    EXPECT_NEAR(twist->CurvePoints().back().x, 1.0f, 1e-6f);
    EXPECT_NEAR(twist->CurvePoints().back().z, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(twist->CurvePoints()[32].y, 0.5f);
}

}  // namespace
}  // namespace Plastivox::Test
