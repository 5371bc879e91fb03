// Tests of the effect base classes: the attributes every effect shows, which parents an effect
// accepts, and how "ReferenceItem" is resolved and forgotten.
#include "Effects/BendEffect.h"
#include "Effects/EffectsFixture.h"
#include "Items/NullItem.h"

namespace Plastivox::Test {
namespace {

using DeformEffectTest = EffectsTest;

NullItem* AddNull(const char* name) {
    auto* null = new NullItem(Registry::SceneRoot, name, Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(null, false);
    return null;
}

std::vector<std::string> VisibleAttributes(const SceneItem& item) {
    std::vector<std::string> names;
    for (const Attribute& record : item.Attributes())
        if (!record.Hidden) names.push_back(record.Name);
    return names;
}

TEST_F(DeformEffectTest, ShowsInfluenceReferenceItemAndItsOwnAttributesOnly) {
    auto* effect = new TestEffect(Root(), "Effect", [](const Vector3&) { return Vector3{0.0f}; });
    Registry::AddItem(effect, false);
    EXPECT_EQ(VisibleAttributes(*effect), (std::vector<std::string>{"Influence", "ReferenceItem"}));
    const Attribute& influence = effect->Attributes().Get(EffectItem::InfluenceKey);
    EXPECT_EQ(influence.Get<Float>(), 1.0f);
    EXPECT_EQ(*influence.GetMeta<int>("units"), Units::Percent);
    EXPECT_TRUE(*influence.GetMeta<bool>("separator"));
    EXPECT_EQ(influence.GetMeta<Float>("min"), nullptr);
    EXPECT_EQ(effect->Kind(), ItemKind::Effect);
}

TEST_F(DeformEffectTest, AcceptsOnlyAStackBoundToAMesh) {
    MeshItem* mesh = AddMesh();
    auto* unbound = new DeformStack(Root(), "Unbound");
    Registry::AddItem(unbound, false);
    TestEffect* effect = AddTestEffect(nullptr, [](const Vector3&) { return Vector3{0.0f}; });

    EXPECT_FALSE(Registry::Reparent(effect, unbound));
    EXPECT_FALSE(Registry::Reparent(effect, mesh));
    EXPECT_EQ(effect->mStack, nullptr);
    EXPECT_EQ(effect->GetParent(), Root());

    DeformStack* first = AddStack(mesh);
    DeformStack* second = AddStack(AddMesh("/Cube", "Other"));
    ASSERT_TRUE(Registry::Reparent(effect, first));
    EXPECT_EQ(effect->mStack, first);
    EXPECT_EQ(effect->GetMesh(), mesh);
    EXPECT_EQ(effect->VertexCount, 24u);
    EXPECT_TRUE(effect->AcceptParent(first, first));
    EXPECT_FALSE(Registry::Reparent(effect, Root()));
    EXPECT_EQ(effect->mStack, first);
    ASSERT_TRUE(Registry::Reparent(effect, second));
    EXPECT_EQ(effect->mStack, second);
}

TEST_F(DeformEffectTest, ResolvesTheReferenceItemWhenItChanges) {
    DeformStack* stack = AddStack(AddMesh());
    TestEffect* effect = AddTestEffect(stack, [](const Vector3&) { return Vector3{0.0f}; });
    NullItem* null = AddNull("Ref");
    Attribute& reference = effect->Attributes().Get(DeformEffect::ReferenceItemKey);

    reference.Set<ItemId>(null->Id);
    Registry::ProcessChanges();
    EXPECT_EQ(effect->mReferenceItem, null);
    EXPECT_EQ(effect->GetFrameItem(), null);

    // An id that names no item keeps the previous reference.
    reference.Set<ItemId>(0x1234);
    Registry::ProcessChanges();
    EXPECT_EQ(effect->mReferenceItem, null);

    reference.Set<ItemId>(0);
    Registry::ProcessChanges();
    EXPECT_EQ(effect->mReferenceItem, nullptr);
    EXPECT_EQ(effect->GetFrameItem(), effect->GetMesh());
}

// A turned and scaled mesh with a turned reference item: the inverses round the corner of the
// frames off 1 unless it is kept, and the batches would then take the per-vertex path.
TEST_F(DeformEffectTest, FramesOfAffineItemsStayAffine) {
    MeshItem* mesh = AddMesh();
    SetFloat(mesh, SceneItem::RotationHKey, 53.0f);
    SetFloat(mesh, SceneItem::RotationPKey, -23.0f);
    SetFloat(mesh, SceneItem::ScaleXKey, 1.7f);
    SetFloat(mesh, SceneItem::PositionYKey, 0.4f);
    TestEffect* effect = AddTestEffect(AddStack(mesh), [](const Vector3&) { return Vector3{0.0f}; });
    int kept = 0;
    for (int k = 0; k != 40; ++k) {
        NullItem* null = AddNull("Ref");
        SetFloat(null, SceneItem::RotationHKey, 7.0f * float(k) + 3.0f);
        SetFloat(null, SceneItem::RotationPKey, -11.0f * float(k) + 1.0f);
        SetFloat(null, SceneItem::RotationBKey, 13.0f * float(k) - 5.0f);
        SetFloat(null, SceneItem::ScaleZKey, 0.5f + 0.1f * float(k));
        effect->Attributes().Get(DeformEffect::ReferenceItemKey).Set<ItemId>(null->Id);
        Registry::ProcessChanges();
        Matrix4 toMesh, toFrame;
        ASSERT_TRUE(effect->ComputeFrame(toMesh, toFrame));
        EXPECT_TRUE(DeformEffect::IsAffine(toMesh) && DeformEffect::IsAffine(toFrame)) << k;
        // Still the inverse of each other.
        const Matrix4 product = toMesh * toFrame;
        for (int c = 0; c != 4; ++c)
            for (int r = 0; r != 4; ++r) EXPECT_NEAR(product[c][r], c == r ? 1.0f : 0.0f, 1e-5f) << k;
        kept += DeformEffect::IsAffine(Math::Inverted(Math::Inverted(mesh->AbsoluteTransformation()) *
                                                      null->AbsoluteTransformation()))
                    ? 0
                    : 1;
    }
    // The case the test is about does occur among these frames.
    EXPECT_GT(kept, 0);
}

TEST_F(DeformEffectTest, ADeletedReferenceItemIsNeverUsed) {
    MeshItem* mesh = AddMesh();
    auto* bend = AddEffect<BendEffect>(AddStack(mesh), "Bend");
    NullItem* null = AddNull("Ref");
    SetFloat(null, SceneItem::PositionXKey, 5.0f);
    bend->Attributes().Get(DeformEffect::ReferenceItemKey).Set<ItemId>(null->Id);
    SetFloat(bend, BendEffect::BendAngleKey, 90.0f);
    Registry::ProcessChanges();
    ASSERT_EQ(bend->GetReferenceItem(), null);

    // Pointing the record elsewhere first means the registry's reset on deletion does not reach
    // it, so the effect keeps the address of the deleted null.
    bend->Attributes().Get(DeformEffect::ReferenceItemKey).Set<ItemId>(0x1234);
    Registry::ProcessChanges();
    Registry::PendingDelete.insert(null->Id);
    Registry::DeleteItems();
    EXPECT_EQ(bend->GetReferenceItem(), nullptr);
    EXPECT_EQ(bend->GetFrameItem(), mesh);
    Registry::SetDirty(bend->Id);
    Registry::ProcessChanges();  // evaluates in the mesh's frame, without touching the null
    EXPECT_EQ(bend->FrameToMesh(), Matrix4{1.0f});
}

}  // namespace
}  // namespace Plastivox::Test
