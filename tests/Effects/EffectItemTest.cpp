// Tests of EffectItem::DeformRange: every closed-form effect's batch loop gives Deform's
// displacements, for each setting that changes the batch loop's path (frames, volumes, limits,
// easing, falloffs), over a batch longer than one column pass, with points far enough out that an
// angle leaves the range of the batch sine, so close to a centre that a squared length
// underflows, and not finite at all.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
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

void SetFloat(SceneItem* item, const AttributeKey& key, float value) { item->Attributes().Get(key).Set<Float>(value); }

// Points spread over a few units around the frame, and the awkward ones: far out (a bend of 90
// degrees over the radius 0.001 turns x = 1e3 by far more than the batch sine's range, and so
// does a short ripple at 3e7), a hair from the origin, and not finite.
std::vector<Vector3> Points() {
    std::vector<Vector3> points;
    for (int i = 0; i != 300; ++i) {
        const float t = static_cast<float>(i);
        points.push_back(Vector3{std::sin(t * 0.7f) * 2.5f, std::cos(t * 1.3f) * 1.5f, std::sin(t * 0.37f + 1.0f) * 2.0f});
        // And as many within the unit cube around the frame, where the volumes act.
        points.push_back(Vector3{std::sin(t * 0.9f) * 0.6f, std::cos(t * 1.1f) * 0.6f, std::sin(t * 0.53f + 2.0f) * 0.6f});
    }
    points.push_back(Vector3{0.0f});
    points.push_back(Vector3{1.0e3f, 0.5f, -0.25f});
    points.push_back(Vector3{-3.0e7f, 1.0f, 2.0f});
    points.push_back(Vector3{1.0e-25f, -2.0e-25f, 0.5e-25f});
    points.push_back(Vector3{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f});
    points.push_back(Vector3{0.0f, std::numeric_limits<float>::infinity(), 0.0f});
    return points;
}

void ExpectBatchMatchesDeform(EffectItem& effect, const char* name, const std::vector<Vector3>& points, float tolerance) {
    std::vector<std::uint32_t> indices(points.size());
    for (std::size_t k = 0; k != points.size(); ++k) indices[k] = static_cast<std::uint32_t>(k);
    std::vector<Vector3> batched(points.size(), Vector3{0.0f});
    effect.DeformRange(DeformBatch{indices.data(), points.data(), batched.data(), points.size()});
    int moved = 0;
    for (std::size_t k = 0; k != points.size(); ++k) {
        Vector3 single{0.0f};
        DeformContext context{&indices[k], &points[k], &single};
        effect.Deform(context);
        // Relative to the point's size; a coordinate that is not finite counts as 0 there.
        const Vector3 p = points[k];
        const float size = glm::length(Vector3{std::isfinite(p.x) ? p.x : 0.0f, std::isfinite(p.y) ? p.y : 0.0f,
                                               std::isfinite(p.z) ? p.z : 0.0f});
        const float scale = tolerance * (1.0f + size);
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
    EXPECT_GT(moved, 30) << name;
}

void SetBool(SceneItem* item, const AttributeKey& key, bool value) { item->Attributes().Get(key).Set<Boolean>(value); }
void SetChoice(SceneItem* item, const AttributeKey& key, std::int32_t value) {
    item->Attributes().Get(key).Get<Choice>().Selected = value;
}

struct Helpers {
    NullItem* Reference = nullptr;  // turned, moved and stretched
    NullItem* Setup = nullptr;      // for the transform effect: the rest frame
};

struct BatchCase {
    const char* Name;
    // Adds the effect to the stack and sets it up; the frame items are at hand.
    std::function<EffectItem*(EffectItemTest&, DeformStack*, const Helpers&)> Add;
};

template <typename Effect>
Effect* Add(EffectItemTest& test, DeformStack* stack, const char* name) {
    return test.AddEffect<Effect>(stack, name);
}
void UseReference(EffectItem* effect, const Helpers& helpers) {
    effect->Attributes().Get(DeformEffect::ReferenceItemKey).Set<ItemId>(helpers.Reference->Id);
}

TransformEffect* AddTransform(EffectItemTest& test, DeformStack* stack, const Helpers& helpers) {
    auto* transform = Add<TransformEffect>(test, stack, "Transform");
    transform->Attributes().Get(TransformEffect::SetupCoordsKey).Set<ItemId>(helpers.Setup->Id);
    UseReference(transform, helpers);
    return transform;
}

TransformEffect* AddTransformWithSegment(EffectItemTest& test, DeformStack* stack, const Helpers& helpers, float smoothing) {
    TransformEffect* transform = AddTransform(test, stack, helpers);
    SetFloat(transform, TransformEffect::FalloffStartXKey, -1.5f);
    SetFloat(transform, TransformEffect::FalloffEndXKey, 1.0f);
    SetFloat(transform, TransformEffect::FalloffEndYKey, 0.5f);
    SetFloat(transform, TransformEffect::FalloffSmoothingKey, smoothing);
    return transform;
}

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

TwistEffect* AddTwistInVolume(EffectItemTest& test, DeformStack* stack, std::int32_t volume) {
    auto* twist = Add<TwistEffect>(test, stack, "Twist");
    SetFloat(twist, TwistEffect::AngleKey, 150.0f);
    SetBool(twist, TwistEffect::InsideVolumeKey, true);
    SetChoice(twist, TwistEffect::VolumeTypeKey, volume);
    SetFloat(twist, TwistEffect::VolumeFalloffKey, 0.6f);
    return twist;
}

TaperEffect* AddTaper(EffectItemTest& test, DeformStack* stack, float bulge, std::int32_t ease, float amount) {
    auto* taper = Add<TaperEffect>(test, stack, "Taper");
    SetFloat(taper, TaperEffect::FlareUpKey, 0.5f);
    SetFloat(taper, TaperEffect::FlareDownKey, -0.3f);
    SetFloat(taper, TaperEffect::BulgeKey, bulge);
    SetChoice(taper, TaperEffect::EaseTypeKey, ease);
    SetFloat(taper, TaperEffect::EaseAmountKey, amount);
    return taper;
}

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
         SetFloat(ripple, RippleEffect::WavelengthKey, 0.001f);
         UseReference(ripple, helpers);
         return ripple;
     }},
    {"melt",
     [](EffectItemTest& test, DeformStack* stack, const Helpers&) -> EffectItem* { return Add<MeltEffect>(test, stack, "Melt"); }},
    {"melt as a step, scaled",
     [](EffectItemTest& test, DeformStack* stack, const Helpers&) -> EffectItem* {
         auto* melt = Add<MeltEffect>(test, stack, "Melt");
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

TEST_F(EffectItemTest, BatchesGiveTheDisplacementsOfDeform) {
    MeshItem* mesh = AddMesh();
    DeformStack* stack = AddStack(mesh);
    Helpers helpers;
    helpers.Reference = new NullItem(Root(), "Ref", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(helpers.Reference, false);
    SetFloat(helpers.Reference, SceneItem::PositionXKey, 0.3f);
    SetFloat(helpers.Reference, SceneItem::PositionYKey, -0.4f);
    SetFloat(helpers.Reference, SceneItem::RotationHKey, 30.0f);
    SetFloat(helpers.Reference, SceneItem::RotationPKey, -20.0f);
    SetFloat(helpers.Reference, SceneItem::ScaleYKey, 1.5f);
    helpers.Setup = new NullItem(Root(), "Setup", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(helpers.Setup, false);
    SetFloat(helpers.Setup, SceneItem::PositionZKey, 0.2f);
    SetFloat(helpers.Setup, SceneItem::RotationBKey, 15.0f);

    std::vector<std::pair<const char*, EffectItem*>> effects;
    for (const BatchCase& c : kCases) effects.emplace_back(c.Name, c.Add(*this, stack, helpers));
    Registry::ProcessChanges();

    const std::vector<Vector3> points = Points();
    for (const auto& [name, effect] : effects) {
        effect->Start();
        // The batch sine and cosine may differ from the library's in the last place.
        ExpectBatchMatchesDeform(*effect, name, points, 1.0e-5f);
        effect->Finish();
    }
}

}  // namespace
}  // namespace Plastivox::Test
