// Tests of EffectItem::DeformRange: every effect's batch loop gives Deform's displacements, for a
// batch longer than one column pass, in a turned and scaled frame, and for points far enough out
// that the bend's angle leaves the range of its batch sine.
#include <cmath>
#include <cstdint>
#include <vector>

#include "Effects/BendEffect.h"
#include "Effects/EffectsFixture.h"
#include "Effects/MeltEffect.h"
#include "Effects/RippleEffect.h"
#include "Effects/SpherifyEffect.h"
#include "Effects/TaperEffect.h"
#include "Effects/TwistEffect.h"
#include "Items/NullItem.h"

namespace Plastivox::Test {
namespace {

using EffectItemTest = EffectsTest;

// Points spread over a few units around the frame, and a few far out (a bend of 90 degrees over
// the radius 0.001 turns x = 1e3 by far more than the batch sine's range).
std::vector<Vector3> Points() {
    std::vector<Vector3> points;
    for (int i = 0; i != 300; ++i) {
        const float t = static_cast<float>(i);
        points.push_back(Vector3{std::sin(t * 0.7f) * 2.5f, std::cos(t * 1.3f) * 1.5f, std::sin(t * 0.37f + 1.0f) * 2.0f});
    }
    points.push_back(Vector3{0.0f});
    points.push_back(Vector3{1.0e3f, 0.5f, -0.25f});
    points.push_back(Vector3{-3.0e7f, 1.0f, 2.0f});
    return points;
}

void ExpectBatchMatchesDeform(EffectItem& effect, const std::vector<Vector3>& points, float tolerance) {
    std::vector<std::uint32_t> indices(points.size());
    for (std::size_t k = 0; k != points.size(); ++k) indices[k] = static_cast<std::uint32_t>(k);
    std::vector<Vector3> batched(points.size(), Vector3{0.0f});
    effect.DeformRange(DeformBatch{indices.data(), points.data(), batched.data(), points.size()});
    for (std::size_t k = 0; k != points.size(); ++k) {
        Vector3 single{0.0f};
        DeformContext context{&indices[k], &points[k], &single};
        effect.Deform(context);
        const float scale = tolerance * (1.0f + glm::length(points[k]));
        EXPECT_NEAR(batched[k].x, single.x, scale) << effect.Name << " at " << k;
        EXPECT_NEAR(batched[k].y, single.y, scale) << effect.Name << " at " << k;
        EXPECT_NEAR(batched[k].z, single.z, scale) << effect.Name << " at " << k;
    }
}

TEST_F(EffectItemTest, BatchesGiveTheDisplacementsOfDeform) {
    MeshItem* mesh = AddMesh();
    DeformStack* stack = AddStack(mesh);
    auto* reference = new NullItem(Root(), "Ref", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(reference, false);
    SetFloat(reference, SceneItem::PositionXKey, 0.3f);
    SetFloat(reference, SceneItem::RotationHKey, 30.0f);
    SetFloat(reference, SceneItem::RotationPKey, -20.0f);
    SetFloat(reference, SceneItem::ScaleYKey, 1.5f);

    auto* bend = AddEffect<BendEffect>(stack, "Bend");
    SetFloat(bend, BendEffect::BendAngleKey, 120.0f);
    SetFloat(bend, BendEffect::BendRadiusKey, 0.7f);
    auto* sharpBend = AddEffect<BendEffect>(stack, "Sharp bend");
    SetFloat(sharpBend, BendEffect::BendAngleKey, 90.0f);
    SetFloat(sharpBend, BendEffect::BendRadiusKey, 0.001f);
    auto* twist = AddEffect<TwistEffect>(stack, "Twist");
    SetFloat(twist, TwistEffect::AngleKey, 200.0f);
    auto* taper = AddEffect<TaperEffect>(stack, "Taper");
    SetFloat(taper, TaperEffect::FlareUpKey, 0.5f);
    SetFloat(taper, TaperEffect::BulgeKey, 0.2f);
    auto* ripple = AddEffect<RippleEffect>(stack, "Ripple");
    SetFloat(ripple, RippleEffect::WavelengthKey, 0.3f);
    auto* melt = AddEffect<MeltEffect>(stack, "Melt");
    auto* spherify = AddEffect<SpherifyEffect>(stack, "Spherify");
    SetFloat(spherify, SpherifyEffect::RadiusKey, 2.0f);
    const std::vector<EffectItem*> effects{bend, sharpBend, twist, taper, ripple, melt, spherify};
    for (EffectItem* effect : {static_cast<EffectItem*>(bend), static_cast<EffectItem*>(twist)})
        effect->Attributes().Get(DeformEffect::ReferenceItemKey).Set<ItemId>(reference->Id);
    Registry::ProcessChanges();

    const std::vector<Vector3> points = Points();
    for (EffectItem* effect : effects) {
        effect->Start();
        // The bend's batch sine and cosine may differ from the library's in the last place.
        ExpectBatchMatchesDeform(*effect, points, 1.0e-5f);
        effect->Finish();
    }
}

}  // namespace
}  // namespace Plastivox::Test
