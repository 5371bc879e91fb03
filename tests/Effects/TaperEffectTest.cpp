// Tests of TaperEffect: the factor by height for the taper's edge cases and its gizmo shapes.
#include <cmath>
#include <limits>

#include "Effects/EffectsFixture.h"
#include "Effects/TaperEffect.h"
#include "Items/ShapeCanvas.h"

namespace Plastivox::Test {
namespace {

using TaperEffectTest = EffectsTest;

// Runs the effect on a single point: the index, the position and the displacement are locals
// passed by address as arrays of length one. The displacement starts at zero, so a point the
// effect leaves alone comes back as p itself.
Vector3 Taper(DeformEffect& effect, const Vector3& p) {
    const std::uint32_t index = 0;
    Vector3 displacement{0.0f};
    DeformContext context{&index, &p, &displacement};
    effect.Deform(context);
    return p + displacement;
}

// The test cases fill this by position, as in {0.5f, 0.0f, 0.0f, 1, 0.3f}, so the field order
// matters. Values left out take the defaults, which include a full EaseAmount of 1.
struct Settings {
    float FlareUp = 0.0f;
    float FlareDown = 0.0f;
    float Bulge = 0.0f;
    int EaseType = 0;
    float EaseAmount = 1.0f;
};

// Writes all five settings, so nothing carries over from the previous case on the same effect.
// Start comes last, once the attributes hold the new values.
void Apply(TaperEffect& taper, const Settings& s) {
    taper.Attributes().Get(TaperEffect::FlareUpKey).Set<Float>(s.FlareUp);
    taper.Attributes().Get(TaperEffect::FlareDownKey).Set<Float>(s.FlareDown);
    taper.Attributes().Get(TaperEffect::BulgeKey).Set<Float>(s.Bulge);
    taper.Attributes().Get(TaperEffect::EaseTypeKey).Get<Choice>().Selected = s.EaseType;
    taper.Attributes().Get(TaperEffect::EaseAmountKey).Set<Float>(s.EaseAmount);
    taper.Start();
}

TEST_F(TaperEffectTest, Attributes) {
    auto* taper = AddEffect<TaperEffect>(nullptr, "Taper");
    std::vector<std::string> names;
    for (const Attribute& record : taper->Attributes())
        if (!record.Hidden) names.push_back(record.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Influence", "ReferenceItem", "Flare Up", "Flare Down", "Bulge",
                                               "Ease Type", "Ease Amount"}));
    EXPECT_TRUE(taper->Attributes().Get(TaperEffect::DrawGizmoKey).Hidden);
    EXPECT_EQ(*taper->Attributes().Get(TaperEffect::BulgeKey).GetMeta<int>("units"), Units::Distance);
    const TChoice& ease = taper->Attributes().Get(TaperEffect::EaseTypeKey).Get<Choice>();
    EXPECT_EQ(ease.Selected, 0);
    EXPECT_STREQ(ease.Options.at(1), "Smooth");
}

TEST_F(TaperEffectTest, TaperedPoints) {
    struct Case {
        const char* Name;
        Settings S;
        Vector3 Point;
        Vector3 Expected;
    };
    // The band runs from y = -0.5 to 0.5 and the factor multiplies x and z. With FlareUp 1 at y =
    // 0 the weight is 0.5, so the factor is 1 - 0.5 = 0.5 and x goes from 0.4 to 0.2; beyond the
    // band the weight keeps its end value. A negative flare widens: FlareDown -1 gives 1 + 1 = 2
    // at the bottom.
    const Case cases[] = {
        {"defaults", {}, {0.4f, 0.2f, -0.3f}, {0.4f, 0.2f, -0.3f}},
        {"flare up collapses the top", {1.0f, 0.0f}, {0.4f, 0.5f, 0.2f}, {0.0f, 0.5f, 0.0f}},
        {"flare up above the top", {1.0f, 0.0f}, {0.4f, 7.0f, 0.2f}, {0.0f, 7.0f, 0.0f}},
        {"flare up halfway at mid-height", {1.0f, 0.0f}, {0.4f, 0.0f, 0.2f}, {0.2f, 0.0f, 0.1f}},
        {"flare up leaves the bottom", {1.0f, 0.0f}, {0.4f, -0.5f, 0.2f}, {0.4f, -0.5f, 0.2f}},
        {"flare up far below", {1.0f, 0.0f}, {0.4f, -9.0f, 0.2f}, {0.4f, -9.0f, 0.2f}},
        {"constant above the band", {0.5f, 0.0f}, {1.0f, 100.0f, 0.0f}, {0.5f, 100.0f, 0.0f}},
        {"the axis never moves", {0.7f, -2.0f, 3.0f}, {0.0f, 0.1f, 0.0f}, {0.0f, 0.1f, 0.0f}},
        {"negative flare down doubles the bottom", {0.0f, -1.0f}, {0.3f, -1.0f, 0.1f}, {0.6f, -1.0f, 0.2f}},
        // At height 0.25 the bulge weight is 1 - 2 * 0.25 = 0.5.
        {"bulge without ease", {0.0f, 0.0f, 1.0f, 0, 0.0f}, {0.2f, 0.25f, 0.0f}, {0.3f, 0.25f, 0.0f}},
        {"bulge with curvature ease", {0.0f, 0.0f, 1.0f, 0, 1.0f}, {0.2f, 0.25f, 0.0f}, {0.35f, 0.25f, 0.0f}},
        {"bulge with smooth ease", {0.0f, 0.0f, 1.0f, 1, 1.0f}, {0.2f, 0.25f, 0.0f}, {0.3f, 0.25f, 0.0f}},
        {"bulge at mid-height", {0.0f, 0.0f, 1.0f, 0, 1.0f}, {0.2f, 0.0f, 0.2f}, {0.4f, 0.0f, 0.4f}},
        {"no bulge ignores the ease", {0.5f, 0.0f, 0.0f, 1, 0.3f}, {0.4f, 0.0f, 0.0f}, {0.3f, 0.0f, 0.0f}},
    };
    auto* taper = AddEffect<TaperEffect>(nullptr, "Taper");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Apply(*taper, c.S);
        const Vector3 q = Taper(*taper, c.Point);
        EXPECT_NEAR(q.x, c.Expected.x, 1e-6f);
        EXPECT_NEAR(q.y, c.Expected.y, 1e-6f);
        EXPECT_NEAR(q.z, c.Expected.z, 1e-6f);
    }
}

// At height 0.25 the raw bulge weight is 0.5. Ease type 0 at full amount lifts it to 0.75 and the
// factor to 1.75; type 1 maps 0.5 to itself, so it gives 1.5, just as an amount of 0 does.
TEST_F(TaperEffectTest, FactorsOfTheEasedBulge) {
    auto* taper = AddEffect<TaperEffect>(nullptr, "Taper");
    Apply(*taper, {0.0f, 0.0f, 1.0f, 0, 0.0f});
    EXPECT_FLOAT_EQ(taper->ScaleAt(0.25f), 1.5f);
    Apply(*taper, {0.0f, 0.0f, 1.0f, 0, 1.0f});
    EXPECT_FLOAT_EQ(taper->ScaleAt(0.25f), 1.75f);
    Apply(*taper, {0.0f, 0.0f, 1.0f, 1, 1.0f});
    EXPECT_FLOAT_EQ(taper->ScaleAt(0.25f), 1.5f);
}

TEST_F(TaperEffectTest, NonFiniteSettingsLeaveTheMeshAlone) {
    auto* taper = AddEffect<TaperEffect>(nullptr, "Taper");
    Apply(*taper, {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f});
    // One point lies above the band and one below it, so the NaN flare and the infinite one both
    // meet a point at their own end. A zero weight would not hide either value, since 0 times NaN
    // and 0 times infinity are both NaN.
    for (const Vector3& p : {Vector3{0.3f, 0.6f, 0.1f}, Vector3{0.3f, -0.6f, 0.1f}}) {
        const Vector3 q = Taper(*taper, p);
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.z));
    }
}

TEST_F(TaperEffectTest, GizmoShapes) {
    auto* taper = AddEffect<TaperEffect>(nullptr, "Taper");
    std::vector<std::string> names;
    for (const auto& [name, shape] : taper->GetCustomCanvas().Shapes()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"TaperBaseSquare", "TaperTopSquare", "TaperLineSE", "TaperLineSW",
                                               "TaperLineNW", "TaperLineNE"}));
    EXPECT_EQ(taper->GetCustomCanvas().StackDepth(), 0u);
    EXPECT_EQ(taper->GetCustomCanvas().FindShape("TaperBaseSquare")->Points.size(), 4u);
    // The size is asserted, not just expected, because back() and index 16 below would read out of
    // range on a shorter list.
    ASSERT_EQ(taper->ProfilePoints().size(), 33u);

    // The 33 points are 32 equal steps from y = -0.5 to 0.5, so index 16 is y = 0. Their x is 0.5
    // times the factor: 0.5 at the bottom, 0.25 in the middle and 0 at the top.
    Apply(*taper, {1.0f, 0.0f});
    ASSERT_EQ(taper->ProfilePoints().size(), 33u);
    EXPECT_NEAR(taper->ProfilePoints().back().x, 0.0f, 1e-6f);
    EXPECT_NEAR(taper->ProfilePoints()[16].x, 0.25f, 1e-6f);  // height 0: halfway
    EXPECT_EQ(taper->ProfilePoints().front(), (Vector3{0.5f, -0.5f, 0.5f}));
    EXPECT_EQ(taper->GetCustomCanvas().FindShape("TaperLineNE")->Points.size(), 33u);
}

}  // namespace
}  // namespace Plastivox::Test
