// Tests of EffectItem::DeformRange: every closed-form effect's batch loop gives Deform's
// displacements, for each setting that changes the batch loop's path (frames, volumes, limits,
// easing, falloffs), over a batch longer than one column pass, with points far enough out that an
// angle leaves the range of the batch sine, so close to a centre that a squared length
// underflows, and not finite at all.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Effects/BendEffect.h"
#include "Effects/EffectsFixture.h"
#include "Effects/MeltEffect.h"
#include "Effects/RippleEffect.h"
#include "Effects/SpherifyEffect.h"
#include "Effects/TaperEffect.h"
#include "Effects/TransformEffect.h"
#include "Effects/TwistEffect.h"
#include "Items/NullItem.h"

namespace Plastivox::Test {
namespace {

// The fixture's helpers, open to the table's set-up functions.
class EffectItemTest : public EffectsTest {
public:
    using EffectsTest::AddEffect;
};

// Writes to the attribute alone. The tests set everything first and call Registry::ProcessChanges
// once before an effect is started.
void SetFloat(SceneItem* item, const AttributeKey& key, float value) { item->Attributes().Get(key).Set<Float>(value); }

// Points spread over a few units around the frame, and the awkward ones: far out (a bend of 90
// degrees over the radius 0.001 turns x = 1e3 by far more than the batch sine's range, and so
// does a short ripple at 3e7), a hair from the origin, and not finite.
std::vector<Vector3> Points() {
    // Gives 606 points. Indices 0 to 599 alternate between the two series, even ones wide and odd
    // ones near, and 600 to 605 are the awkward ones in the order below. A failure message ending
    // in "at 603" therefore means the point next to the origin.
    std::vector<Vector3> points;
    for (int i = 0; i != 300; ++i) {
        const float t = static_cast<float>(i);
        // The three factors of t differ, so the coordinates drift out of step and the points
        // scatter through a box of ±2.5 by ±1.5 by ±2 instead of following a short closed curve.
        // The values depend on i alone, so each run tests the same points.
        points.push_back(Vector3{std::sin(t * 0.7f) * 2.5f, std::cos(t * 1.3f) * 1.5f, std::sin(t * 0.37f + 1.0f) * 2.0f});
        // And as many within the unit cube around the frame, where the volumes act.
        points.push_back(Vector3{std::sin(t * 0.9f) * 0.6f, std::cos(t * 1.1f) * 0.6f, std::sin(t * 0.53f + 2.0f) * 0.6f});
    }
    // Exactly at the origin a direction or an angle taken from the coordinates is undefined, so
    // both paths have to agree on what they do there.
    points.push_back(Vector3{0.0f});
    points.push_back(Vector3{1.0e3f, 0.5f, -0.25f});
    points.push_back(Vector3{-3.0e7f, 1.0f, 2.0f});
    // Squared, 1e-25 gives 1e-50, under the smallest positive float of about 1.4e-45, so the
    // squared length becomes 0 although the point is not at the origin. A check for a zero vector
    // and a check for a zero squared length part ways here.
    points.push_back(Vector3{1.0e-25f, -2.0e-25f, 0.5e-25f});
    // One coordinate that is not finite is enough. The other two stay 0, so a batch loop that
    // tested a single column, or the wrong one, would differ from Deform here or at the next
    // point.
    points.push_back(Vector3{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f});
    points.push_back(Vector3{0.0f, std::numeric_limits<float>::infinity(), 0.0f});
    return points;
}

// minimumMoved: how many points Deform must move for the comparison to mean something (0 for
// settings under which nothing moves, which is then checked instead).
void ExpectBatchMatchesDeform(EffectItem& effect, const char* name, const std::vector<Vector3>& points, float tolerance,
                              int minimumMoved = 31) {
    // Each point carries its own position as vertex index, and the same index goes to Deform
    // below, so an effect that looks something up by vertex sees the same vertex on both paths.
    std::vector<std::uint32_t> indices(points.size());
    for (std::size_t k = 0; k != points.size(); ++k) indices[k] = static_cast<std::uint32_t>(k);
    // Starts at zero because a path may leave a vertex unwritten. Such a vertex then reads as no
    // displacement, just as it does in the single result below.
    std::vector<Vector3> batched(points.size(), Vector3{0.0f});
    // One call takes the whole set, so the batch loop has to carry on from one column pass to the
    // next and deal with what is left over at the end.
    effect.DeformRange(DeformBatch{indices.data(), points.data(), batched.data(), points.size()});
    // Counts the points for which Deform, not the batch, gives a displacement other than zero. The
    // reference path thus decides whether the settings do anything.
    int moved = 0;
    for (std::size_t k = 0; k != points.size(); ++k) {
        // Made anew for each point, so nothing is carried over from the point before.
        Vector3 single{0.0f};
        DeformContext context{&indices[k], &points[k], &single};
        effect.Deform(context);
        // Relative to the point's size; a coordinate that is not finite counts as 0 there.
        const Vector3 p = points[k];
        // Without the replacement by 0, an infinite coordinate would make the tolerance infinite
        // and let nearly everything pass, and a NaN one would make each comparison fail. For the
        // point (0, infinity, 0) the size is 0 and the plain tolerance applies.
        const float size = glm::length(Vector3{std::isfinite(p.x) ? p.x : 0.0f, std::isfinite(p.y) ? p.y : 0.0f,
                                               std::isfinite(p.z) ? p.z : 0.0f});
        // The 1 keeps an absolute floor near the origin, and the size allows for float spacing
        // growing with the coordinates. With a tolerance of 1e-5 a point at the origin may differ
        // by 1e-5, the one at x = 1e3 by about 0.01 and the one at x = -3e7 by about 300.
        const float scale = tolerance * (1.0f + size);
        // EXPECT_NEAR also fails when either value is NaN, so a displacement that is not a number
        // is caught even if both paths produce it.
        EXPECT_NEAR(batched[k].x, single.x, scale) << name << " at " << k;
        EXPECT_NEAR(batched[k].y, single.y, scale) << name << " at " << k;
        EXPECT_NEAR(batched[k].z, single.z, scale) << name << " at " << k;
        // A vertex Deform leaves alone (outside a volume or a falloff, or not finite) stays
        // exactly in place, not merely up to rounding.
        if (single == Vector3{0.0f})
            EXPECT_EQ(batched[k], Vector3{0.0f}) << name << " at " << k;
        else
            ++moved;
    }
    // A case whose settings move nothing would compare zeros only.
    if (minimumMoved > 0)
        EXPECT_GE(moved, minimumMoved) << name;
    else
        EXPECT_EQ(moved, 0) << name;
}

void SetBool(SceneItem* item, const AttributeKey& key, bool value) { item->Attributes().Get(key).Set<Boolean>(value); }
// Changes the Selected member in place and leaves the rest of the Choice as the effect set it up.
// The number is not checked against a range here, so callers pass one the effect knows, or an enum
// value cast to its number.
void SetChoice(SceneItem* item, const AttributeKey& key, std::int32_t value) {
    item->Attributes().Get(key).Get<Choice>().Selected = value;
}

// Plain pointers that own nothing. Each test creates the items, hands them to Registry::AddItem
// and fills both members before an effect is added, because UseReference and AddTransform
// dereference them without a null check.
struct Helpers {
    NullItem* Reference = nullptr;  // turned, moved and stretched
    NullItem* Setup = nullptr;      // for the transform effect: the rest frame
};

struct BatchCase {
    // Kept as a bare pointer and copied on into the list of effects, so it has to be a string
    // literal or something else that outlives the test.
    const char* Name;
    // Adds the effect to the stack and sets it up; the frame items are at hand.
    std::function<EffectItem*(EffectItemTest&, DeformStack*, const Helpers&)> Add;
};

// Returns the concrete type, so that helpers such as AddTransform can hand it on, while the
// functions in the table widen it to EffectItem for the common list.
template <typename Effect>
Effect* Add(EffectItemTest& test, DeformStack* stack, const char* name) {
    return test.AddEffect<Effect>(stack, name);
}
// The link is stored as the item's Id, not as a pointer, so it is resolved through the id when the
// effect needs the item. Without this call the effect keeps its default frame.
void UseReference(EffectItem* effect, const Helpers& helpers) {
    effect->Attributes().Get(DeformEffect::ReferenceItemKey).Set<ItemId>(helpers.Reference->Id);
}

// Links both frames. The tests give the two items different poses, so going from the one to the
// other is a real change and the effect has something to displace.
TransformEffect* AddTransform(EffectItemTest& test, DeformStack* stack, const Helpers& helpers) {
    auto* transform = Add<TransformEffect>(test, stack, "Transform");
    transform->Attributes().Get(TransformEffect::SetupCoordsKey).Set<ItemId>(helpers.Setup->Id);
    UseReference(transform, helpers);
    return transform;
}

// The segment slants, since its end is raised in Y, so the falloff depends on more than one
// coordinate. Start Y, start Z and end Z keep their defaults. A smoothing of 0 gives the
// unsmoothed falloff, which the table tests as a case of its own.
TransformEffect* AddTransformWithSegment(EffectItemTest& test, DeformStack* stack, const Helpers& helpers, float smoothing) {
    TransformEffect* transform = AddTransform(test, stack, helpers);
    SetFloat(transform, TransformEffect::FalloffStartXKey, -1.5f);
    SetFloat(transform, TransformEffect::FalloffEndXKey, 1.0f);
    SetFloat(transform, TransformEffect::FalloffEndYKey, 0.5f);
    SetFloat(transform, TransformEffect::FalloffSmoothingKey, smoothing);
    return transform;
}

// Builds on the segment with a smoothing of 0.3, so both falloffs act on the same vertex and the
// batch has to combine them as Deform does. The radii differ, which makes the shape a cone with
// rounded ends, not a plain capsule. The end falloff keeps its default.
TransformEffect* AddTransformWithCapsule(EffectItemTest& test, DeformStack* stack, const Helpers& helpers, CapsuleEase ease) {
    TransformEffect* transform = AddTransformWithSegment(test, stack, helpers, 0.3f);
    SetBool(transform, TransformEffect::CapsuleUseKey, true);
    SetChoice(transform, TransformEffect::CapsuleEaseKey, static_cast<std::int32_t>(ease));
    SetFloat(transform, TransformEffect::CapsuleStartXKey, -1.0f);
    SetFloat(transform, TransformEffect::CapsuleEndXKey, 1.5f);
    SetFloat(transform, TransformEffect::CapsuleStartRadiusKey, 1.5f);
    SetFloat(transform, TransformEffect::CapsuleEndRadiusKey, 0.8f);
    SetFloat(transform, TransformEffect::CapsuleStartFalloffKey, 0.5f);
    return transform;
}

// The volume is the raw choice number: the table passes 0 for the box and 1 for the cylinder. The
// falloff of 0.6 leaves a band in which the twist is only partly applied, between the vertices
// fully twisted and those left in place.
TwistEffect* AddTwistInVolume(EffectItemTest& test, DeformStack* stack, std::int32_t volume) {
    auto* twist = Add<TwistEffect>(test, stack, "Twist");
    SetFloat(twist, TwistEffect::AngleKey, 150.0f);
    SetBool(twist, TwistEffect::InsideVolumeKey, true);
    SetChoice(twist, TwistEffect::VolumeTypeKey, volume);
    SetFloat(twist, TwistEffect::VolumeFalloffKey, 0.6f);
    return twist;
}

// The flares have opposite signs, so one end widens while the other narrows. The table uses ease 0
// for the curvature bulge and 1 for the smooth one. An amount of 0 switches the easing off, and a
// bulge of 0 the bulge, each of which is a separate case.
TaperEffect* AddTaper(EffectItemTest& test, DeformStack* stack, float bulge, std::int32_t ease, float amount) {
    auto* taper = Add<TaperEffect>(test, stack, "Taper");
    SetFloat(taper, TaperEffect::FlareUpKey, 0.5f);
    SetFloat(taper, TaperEffect::FlareDownKey, -0.3f);
    SetFloat(taper, TaperEffect::BulgeKey, bulge);
    SetChoice(taper, TaperEffect::EaseTypeKey, ease);
    SetFloat(taper, TaperEffect::EaseAmountKey, amount);
    return taper;
}

// Each entry aims at one path through a batch loop, so a new setting that changes the path needs
// an entry here. The functions run inside the test, once the helper items exist, and an entry has
// to move at least 31 of the points, since the test keeps the default minimum.
const BatchCase kCases[] = {
    {"bend in a reference frame",
     [](EffectItemTest& test, DeformStack* stack, const Helpers& helpers) -> EffectItem* {
         auto* bend = Add<BendEffect>(test, stack, "Bend");
         SetFloat(bend, BendEffect::BendAngleKey, 120.0f);
         SetFloat(bend, BendEffect::BendRadiusKey, 0.7f);
         UseReference(bend, helpers);
         return bend;
     }},
    {"sharp bend",
     [](EffectItemTest& test, DeformStack* stack, const Helpers&) -> EffectItem* {
         auto* bend = Add<BendEffect>(test, stack, "Bend");
         SetFloat(bend, BendEffect::BendAngleKey, 90.0f);
         SetFloat(bend, BendEffect::BendRadiusKey, 0.001f);
         return bend;
     }},
    {"twist in a reference frame",
     [](EffectItemTest& test, DeformStack* stack, const Helpers& helpers) -> EffectItem* {
         auto* twist = Add<TwistEffect>(test, stack, "Twist");
         SetFloat(twist, TwistEffect::AngleKey, 200.0f);
         UseReference(twist, helpers);
         return twist;
     }},
    {"twist with limits, a bottom angle and smoothing",
     [](EffectItemTest& test, DeformStack* stack, const Helpers&) -> EffectItem* {
         // The two angles differ in sign and the limits lie at unequal distances from 0, so a
         // batch loop that swapped top and bottom would show up at once.
         auto* twist = Add<TwistEffect>(test, stack, "Twist");
         SetFloat(twist, TwistEffect::AngleKey, 120.0f);
         SetFloat(twist, TwistEffect::BottomAngleKey, -40.0f);
         SetFloat(twist, TwistEffect::TopLimitKey, 1.5f);
         SetFloat(twist, TwistEffect::BottomLimitKey, -0.5f);
         SetFloat(twist, TwistEffect::SmoothKey, 0.7f);
         return twist;
     }},
    {"twist open at the top, smoothed",
     [](EffectItemTest& test, DeformStack* stack, const Helpers&) -> EffectItem* {
         // Smoothing at 1 is tested together with an open end, where there is no limit to ease
         // towards. The next case does the same for the other end with 0.5.
         auto* twist = Add<TwistEffect>(test, stack, "Twist");
         SetFloat(twist, TwistEffect::AngleKey, 80.0f);
         SetBool(twist, TwistEffect::InfiniteTopKey, true);
         SetFloat(twist, TwistEffect::SmoothKey, 1.0f);
         return twist;
     }},
    {"twist open at the bottom",
     [](EffectItemTest& test, DeformStack* stack, const Helpers&) -> EffectItem* {
         auto* twist = Add<TwistEffect>(test, stack, "Twist");
         SetFloat(twist, TwistEffect::AngleKey, 80.0f);
         SetBool(twist, TwistEffect::InfiniteBottomKey, true);
         SetFloat(twist, TwistEffect::SmoothKey, 0.5f);
         return twist;
     }},
    {"twist inside a box",
     [](EffectItemTest& test, DeformStack* stack, const Helpers&) -> EffectItem* { return AddTwistInVolume(test, stack, 0); }},
    {"twist inside a cylinder",
     [](EffectItemTest& test, DeformStack* stack, const Helpers&) -> EffectItem* { return AddTwistInVolume(test, stack, 1); }},
    {"taper without bulge",
     [](EffectItemTest& test, DeformStack* stack, const Helpers&) -> EffectItem* { return AddTaper(test, stack, 0.0f, 0, 1.0f); }},
    {"taper with a curvature bulge",
     [](EffectItemTest& test, DeformStack* stack, const Helpers&) -> EffectItem* { return AddTaper(test, stack, 0.2f, 0, 0.6f); }},
    {"taper with a smooth bulge",
     [](EffectItemTest& test, DeformStack* stack, const Helpers&) -> EffectItem* { return AddTaper(test, stack, 0.3f, 1, 0.8f); }},
    {"taper with an uneased bulge",
     [](EffectItemTest& test, DeformStack* stack, const Helpers&) -> EffectItem* { return AddTaper(test, stack, -0.2f, 1, 0.0f); }},
    {"ripple",
     [](EffectItemTest& test, DeformStack* stack, const Helpers&) -> EffectItem* {
         auto* ripple = Add<RippleEffect>(test, stack, "Ripple");
         SetFloat(ripple, RippleEffect::WavelengthKey, 0.3f);
         SetFloat(ripple, RippleEffect::TimeKey, 1.7f);
         return ripple;
     }},
    {"short ripple from a reference item",
     [](EffectItemTest& test, DeformStack* stack, const Helpers& helpers) -> EffectItem* {
         auto* ripple = Add<RippleEffect>(test, stack, "Ripple");
         // At the point with x = -3e7 a wavelength of 0.001 means some 3e10 waves between it and
         // the centre, an angle far outside the range of the batch sine.
         SetFloat(ripple, RippleEffect::WavelengthKey, 0.001f);
         UseReference(ripple, helpers);
         return ripple;
     }},
    {"melt",
     [](EffectItemTest& test, DeformStack* stack, const Helpers&) -> EffectItem* { return Add<MeltEffect>(test, stack, "Melt"); }},
    {"melt as a step, scaled",
     [](EffectItemTest& test, DeformStack* stack, const Helpers&) -> EffectItem* {
         auto* melt = Add<MeltEffect>(test, stack, "Melt");
         // With a falloff of 0 the transition has no width, so a division by it has to be avoided
         // in the same way on both paths. The scale below is set on the effect item itself, not on
         // a reference item.
         SetFloat(melt, MeltEffect::FalloffKey, 0.0f);
         SetFloat(melt, SceneItem::ScaleYKey, 1.5f);
         return melt;
     }},
    {"melt in a tilted reference frame",
     [](EffectItemTest& test, DeformStack* stack, const Helpers& helpers) -> EffectItem* {
         auto* melt = Add<MeltEffect>(test, stack, "Melt");
         SetFloat(melt, MeltEffect::FalloffKey, 0.4f);
         UseReference(melt, helpers);
         return melt;
     }},
    {"spherify",
     [](EffectItemTest& test, DeformStack* stack, const Helpers&) -> EffectItem* {
         auto* spherify = Add<SpherifyEffect>(test, stack, "Spherify");
         SetFloat(spherify, SpherifyEffect::RadiusKey, 2.0f);
         return spherify;
     }},
    {"spherify stretched in a reference frame",
     [](EffectItemTest& test, DeformStack* stack, const Helpers& helpers) -> EffectItem* {
         auto* spherify = Add<SpherifyEffect>(test, stack, "Spherify");
         SetFloat(spherify, SpherifyEffect::RadiusKey, 1.5f);
         // Stretching one axis makes the target an ellipsoid, and the negative strength covers the
         // opposite direction of the plain case above.
         SetFloat(spherify, SpherifyEffect::SizeXKey, 2.0f);
         SetFloat(spherify, SpherifyEffect::StrengthKey, -0.7f);
         UseReference(spherify, helpers);
         return spherify;
     }},
    {"transform without falloffs",
     [](EffectItemTest& test, DeformStack* stack, const Helpers& helpers) -> EffectItem* { return AddTransform(test, stack, helpers); }},
    {"transform along a segment",
     [](EffectItemTest& test, DeformStack* stack, const Helpers& helpers) -> EffectItem* {
         return AddTransformWithSegment(test, stack, helpers, 0.0f);
     }},
    {"transform along a smoothed segment",
     [](EffectItemTest& test, DeformStack* stack, const Helpers& helpers) -> EffectItem* {
         return AddTransformWithSegment(test, stack, helpers, 0.6f);
     }},
    {"transform in a linear capsule",
     [](EffectItemTest& test, DeformStack* stack, const Helpers& helpers) -> EffectItem* {
         return AddTransformWithCapsule(test, stack, helpers, CapsuleEase::Linear);
     }},
    {"transform in a smooth capsule",
     [](EffectItemTest& test, DeformStack* stack, const Helpers& helpers) -> EffectItem* {
         return AddTransformWithCapsule(test, stack, helpers, CapsuleEase::Smooth);
     }},
    {"transform in a curvature capsule",
     [](EffectItemTest& test, DeformStack* stack, const Helpers& helpers) -> EffectItem* {
         return AddTransformWithCapsule(test, stack, helpers, CapsuleEase::Curvature);
     }},
};

// Adds every effect of the table to one stack, then compares them one at a time. Each is called
// directly with the same points, so the results do not build on one another and the order of the
// table does not matter.
TEST_F(EffectItemTest, BatchesGiveTheDisplacementsOfDeform) {
    MeshItem* mesh = AddMesh();
    DeformStack* stack = AddStack(mesh);
    Helpers helpers;
    helpers.Reference = new NullItem(Root(), "Ref", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(helpers.Reference, false);
    SetFloat(helpers.Reference, SceneItem::PositionXKey, 0.3f);
    SetFloat(helpers.Reference, SceneItem::PositionYKey, -0.4f);
    // Turning together with a stretch in Y alone makes the frame more than a rigid motion, so a
    // batch loop that took the transpose for the inverse would give other displacements.
    SetFloat(helpers.Reference, SceneItem::RotationHKey, 30.0f);
    SetFloat(helpers.Reference, SceneItem::RotationPKey, -20.0f);
    SetFloat(helpers.Reference, SceneItem::ScaleYKey, 1.5f);
    helpers.Setup = new NullItem(Root(), "Setup", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(helpers.Setup, false);
    SetFloat(helpers.Setup, SceneItem::PositionZKey, 0.2f);
    SetFloat(helpers.Setup, SceneItem::RotationBKey, 15.0f);

    std::vector<std::pair<const char*, EffectItem*>> effects;
    for (const BatchCase& c : kCases) effects.emplace_back(c.Name, c.Add(*this, stack, helpers));
    // Has to come after the last attribute is set and before the first Start, so that the effects
    // are prepared from the settings above.
    Registry::ProcessChanges();

    const std::vector<Vector3> points = Points();
    for (const auto& [name, effect] : effects) {
        // Start and Finish enclose both the batch and the single calls, so the two paths work from
        // the same prepared state.
        effect->Start();
        // The batch sine and cosine may differ from the library's in the last place.
        ExpectBatchMatchesDeform(*effect, name, points, 1.0e-5f);
        effect->Finish();
    }
}

// The capsule falloff's column form against Deform, shape by shape and with each easing: the
// table's points and, for each shape, points on its axis and beyond its ends, at its centres, on
// (and a hair either side of) its inner and outer surfaces, and far away.
TEST_F(EffectItemTest, CapsuleBatchesGiveTheDisplacementsOfDeform) {
    constexpr float Nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float Inf = std::numeric_limits<float>::infinity();
    // Start and End are given in the setup item's frame, and the values go to the attributes
    // unaltered, including those that are out of range or not finite. A MinimumMoved of 0 demands
    // that no vertex moves at all.
    struct CapsuleCase {
        const char* Name;
        Vector3 Start, End;
        float StartRadius, EndRadius, StartFalloff, EndFalloff;
        bool Segment;  // the smoothed falloff segment as well
        int MinimumMoved;
    };
    // The names follow from the numbers. For the end sphere inside the start sphere, the centres
    // are about 0.58 apart and 0.58 + 0.4 is below 1.5. For the outer spheres nested, 0.5 + 0.5
    // just reaches the start radius of 1, while the falloff of 0.5 shrinks the inner start sphere
    // to 0.5, the same as the inner end sphere, so neither of those contains the other.
    const CapsuleCase kCapsules[] = {
        {"rounded cone", {-1.0f, 0.0f, 0.0f}, {1.5f, 0.0f, 0.0f}, 1.5f, 0.8f, 0.5f, 0.25f, false, 31},
        {"rounded cone and segment", {-1.0f, 0.2f, 0.0f}, {1.0f, -0.4f, 0.5f}, 0.6f, 1.2f, 0.3f, 0.6f, true, 31},
        {"end sphere inside the start sphere", {0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.3f}, 1.5f, 0.4f, 0.3f, 0.3f, false, 31},
        {"start sphere inside the end sphere", {0.0f, 0.2f, 0.0f}, {0.0f, -0.4f, 0.0f}, 0.3f, 1.4f, 0.2f, 0.4f, true, 31},
        {"outer spheres nested, inner ones not", {0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, 1.0f, 0.5f, 0.5f, 0.0f, false, 31},
        {"zero radii", {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0f, 0.0f, 0.25f, 0.25f, false, 31},
        {"zero start radius", {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0f, 1.0f, 0.25f, 0.25f, false, 31},
        {"no falloff", {-0.5f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f}, 1.0f, 0.7f, 0.0f, 0.0f, false, 31},
        {"full falloff", {-0.5f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f}, 1.0f, 0.7f, 1.0f, 1.0f, true, 31},
        {"falloffs and radii out of range", {-0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, 1.2f, -0.5f, -2.0f, 3.0f, false, 31},
        {"start equals end", {0.1f, 0.2f, -0.1f}, {0.1f, 0.2f, -0.1f}, 1.2f, 0.6f, 0.4f, 0.4f, false, 31},
        {"not a number", {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, Nan, 1.0f, 0.25f, 0.25f, false, 0},
        {"infinite end", {0.0f, 0.0f, 0.0f}, {0.0f, Inf, 0.0f}, 1.0f, 1.0f, 0.25f, 0.25f, false, 0},
    };
    // The mesh turned too: the inverse of its frame is where the frames relative to it start.
    MeshItem* mesh = AddMesh();
    SetFloat(mesh, SceneItem::RotationHKey, 61.0f);
    SetFloat(mesh, SceneItem::RotationPKey, 12.0f);
    SetFloat(mesh, SceneItem::PositionYKey, 0.4f);
    DeformStack* stack = AddStack(mesh);
    Helpers helpers;
    helpers.Reference = new NullItem(Root(), "Ref", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(helpers.Reference, false);
    SetFloat(helpers.Reference, SceneItem::PositionXKey, 0.3f);
    SetFloat(helpers.Reference, SceneItem::RotationHKey, 30.0f);
    SetFloat(helpers.Reference, SceneItem::ScaleYKey, 1.5f);
    // A setup item turned about every axis and stretched: the inverse of its frame is where the
    // cofactors round w off 1.
    helpers.Setup = new NullItem(Root(), "Setup", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(helpers.Setup, false);
    SetFloat(helpers.Setup, SceneItem::PositionXKey, -0.3f);
    SetFloat(helpers.Setup, SceneItem::PositionZKey, 0.2f);
    SetFloat(helpers.Setup, SceneItem::RotationHKey, 53.0f);
    SetFloat(helpers.Setup, SceneItem::RotationPKey, -23.0f);
    SetFloat(helpers.Setup, SceneItem::RotationBKey, 15.0f);
    SetFloat(helpers.Setup, SceneItem::ScaleXKey, 1.3f);

    // Filled with three effects per capsule, one for each easing, in the order of kCapsules. The
    // checking loop relies on this to find the case again: effect 7 is capsule 7 / 3 = 2 with
    // easing 7 % 3 = 1.
    std::vector<TransformEffect*> effects;
    for (const CapsuleCase& c : kCapsules)
        for (std::int32_t ease = 0; ease != 3; ++ease) {
            // With the segment, a vertex is weighted by two falloffs. Without it, the capsule acts
            // alone, so a difference can be traced to its column form.
            TransformEffect* transform = c.Segment ? AddTransformWithSegment(*this, stack, helpers, 0.4f)
                                                   : AddTransform(*this, stack, helpers);
            SetBool(transform, TransformEffect::CapsuleUseKey, true);
            SetChoice(transform, TransformEffect::CapsuleEaseKey, ease);
            // All the shape's attributes are written, so no case depends on the effect's defaults.
            SetFloat(transform, TransformEffect::CapsuleStartXKey, c.Start.x);
            SetFloat(transform, TransformEffect::CapsuleStartYKey, c.Start.y);
            SetFloat(transform, TransformEffect::CapsuleStartZKey, c.Start.z);
            SetFloat(transform, TransformEffect::CapsuleEndXKey, c.End.x);
            SetFloat(transform, TransformEffect::CapsuleEndYKey, c.End.y);
            SetFloat(transform, TransformEffect::CapsuleEndZKey, c.End.z);
            SetFloat(transform, TransformEffect::CapsuleStartRadiusKey, c.StartRadius);
            SetFloat(transform, TransformEffect::CapsuleEndRadiusKey, c.EndRadius);
            SetFloat(transform, TransformEffect::CapsuleStartFalloffKey, c.StartFalloff);
            SetFloat(transform, TransformEffect::CapsuleEndFalloffKey, c.EndFalloff);
            effects.push_back(transform);
        }
    Registry::ProcessChanges();

    for (std::size_t i = 0; i != effects.size(); ++i) {
        const CapsuleCase& c = kCapsules[i / 3];
        TransformEffect& effect = *effects[i];
        const std::string name = std::string{c.Name} + " eased " + std::to_string(i % 3);
        // Comes before the frames and the capsule are read below, since they are taken from the
        // started effect.
        effect.Start();
        // Every frame keeps w at 1, or the batch would take the per-vertex path.
        EXPECT_TRUE(DeformEffect::IsAffine(effect.SetupMatrix())) << name;
        EXPECT_TRUE(DeformEffect::IsAffine(effect.SetupInverse())) << name;
        EXPECT_TRUE(DeformEffect::IsAffine(effect.SetupToReference())) << name;
        // Holds for the cases with a NaN radius and an infinite end as well: the capsule's frame
        // has to stay usable even where the shape is not.
        EXPECT_TRUE(DeformEffect::IsAffine(effect.Capsule().Inverse())) << name;
        // From the capsule's frame to the mesh, where the batch's points are.
        const Matrix4 toMesh = effect.SetupMatrix() * effect.Capsule().Frame();
        auto place = [&](const Vector3& p) { return Math::TransformPoint(toMesh, p); };
        std::vector<Vector3> points = Points();
        const float length = effect.Capsule().Length();
        // The capsule's axis is Y in its own frame, with the start centre at 0 and the end centre
        // at Length. The 81 points run from half a length before the start (k = -20) to half a
        // length past the end (k = 60), and k = 0 and k = 40 fall on the centres.
        for (int k = -20; k <= 60; ++k) points.push_back(place(Vector3{0.0f, length * static_cast<float>(k) / 40.0f, 0.0f}));
        // Scaling x and z but not y moves a point straight away from the axis or towards it. An
        // outline point at x = 0.8 is also tried at 0.7992 and 0.8008, so rounding that puts a
        // vertex on the other side of a surface in one path is noticed.
        for (const CapsuleOutline* outline : {&effect.Capsule().OuterOutline(), &effect.Capsule().InnerOutline()})
            for (const Vector3& p : outline->Points())
                for (float scale : {1.0f, 0.999f, 1.001f}) points.push_back(place(Vector3{p.x * scale, p.y, p.z * scale}));
        points.push_back(place(Vector3{0.0f}));
        points.push_back(place(Vector3{0.0f, length, 0.0f}));
        // About 50 units from the start centre, against radii of at most 1.5, so it is far outside
        // each finite shape.
        points.push_back(place(Vector3{40.0f, -30.0f, 5.0f}));
        ExpectBatchMatchesDeform(effect, name.c_str(), points, 1.0e-5f, c.MinimumMoved);
        effect.Finish();
    }
}

}  // namespace
}  // namespace Plastivox::Test
