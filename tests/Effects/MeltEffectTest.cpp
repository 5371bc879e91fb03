#include "Effects/MeltEffect.h"

#include <cmath>
#include <limits>
#include <optional>

#include "MeshEffectFixture.h"

using namespace Plastivox;
using namespace Plastivox::EffectTest;

namespace {

class MeltEffectTest : public MeshEffectTest {};

// Each case is one vertex of a fresh mesh under one melt effect with a reference null at the
// world origin (or none); the expected position is in the mesh's local space.
struct MeltCase {
    const char* Name;
    float Expansion;
    float Falloff;
    Vector3 MeshPosition;
    std::optional<Vector3> Reference;
    Vector3 Vertex;
    Vector3 Expected;
};

const MeltCase kMeltCases[] = {
    // Expansion 1 at scale 1: above the plane nothing moves, below it points are lifted onto it.
    {"ExpansionOneAbovePlaneStays", 1.0f, 1.0f, {0, 0, 0}, std::nullopt, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
    {"ExpansionOneBelowPlaneLifted", 1.0f, 1.0f, {0, 0, 0}, std::nullopt, {1, -1, 2}, {1, 0, 2}},
    // On the base plane with expansion 2: twice the X and Z distance from the frame's origin.
    {"OnPlaneSpreadsTwice", 2.0f, 1.0f, {0, 0, 0}, std::nullopt, {1, 0, 3}, {2, 0, 6}},
    {"BelowPlaneFlattensAndSpreads", 2.0f, 1.0f, {0, 0, 0}, std::nullopt, {1, -4, -1}, {2, 0, -2}},
    // At the falloff height or above, nothing moves whatever the expansion.
    {"AtFalloffHeightStays", 2.0f, 1.0f, {0, 0, 0}, std::nullopt, {5, 1, 5}, {5, 1, 5}},
    {"AboveFalloffHeightStays", 7.0f, 1.0f, {0, 0, 0}, std::nullopt, {-3, 4, 2}, {-3, 4, 2}},
    // Half way up the falloff: (1 - P) x (q - p) with P = 0.5 and q = (2, 0.5, 2).
    {"HalfWayUpBlends", 2.0f, 1.0f, {0, 0, 0}, std::nullopt, {1, 0.5f, 1}, {1.5f, 0.5f, 1.5f}},
    // Mesh at (0, 2, 0), reference at the origin: A is the translation by (0, 2, 0).
    {"MovedMeshFrameHeightOneStays", 2.0f, 1.0f, {0, 2, 0}, Vector3{0, 0, 0}, {1, -1, 2}, {1, -1, 2}},
    {"MovedMeshBelowFrameMelts", 2.0f, 1.0f, {0, 2, 0}, Vector3{0, 0, 0}, {1, -3, 2}, {2, -2, 4}},
    // A falloff of 0 (the editor's minimum) is a step instead of 0 / 0: on or below the plane
    // the point melts fully, above it stays.
    {"ZeroFalloffOnPlaneMelts", 2.0f, 0.0f, {0, 0, 0}, std::nullopt, {1, 0, 1}, {2, 0, 2}},
    {"ZeroFalloffBelowPlaneMelts", 2.0f, 0.0f, {0, 0, 0}, std::nullopt, {1, -1, 1}, {2, 0, 2}},
    {"ZeroFalloffAbovePlaneStays", 2.0f, 0.0f, {0, 0, 0}, std::nullopt, {1, 0.5f, 1}, {1, 0.5f, 1}},
    {"NegativeFalloffIsAStep", 2.0f, -1.0f, {0, 0, 0}, std::nullopt, {1, 0.5f, 1}, {1, 0.5f, 1}},
    // A tiny falloff stays finite: points above the plane divide to +inf and clamp to 1.
    {"TinyFalloffAbovePlaneStays", 2.0f, 1e-30f, {0, 0, 0}, std::nullopt, {1, 0.5f, 1}, {1, 0.5f, 1}},
    {"TinyFalloffOnPlaneMelts", 2.0f, 1e-30f, {0, 0, 0}, std::nullopt, {1, 0, 1}, {2, 0, 2}},
};

}  // namespace

TEST_F(MeltEffectTest, AttributesInOrder) {
    MeshItem* mesh = AddMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    auto* melt = AddEffect<MeltEffect>(AddStack(mesh), "Melt");
    EXPECT_EQ(melt->TypeName, "MeltEffect");
    EXPECT_EQ(melt->Kind(), ItemKind::Effect);
    std::vector<std::string> visible;
    for (const Attribute& record : melt->Attributes())
        if (!record.Hidden) visible.push_back(record.Name);
    EXPECT_EQ(visible, (std::vector<std::string>{"Influence", "ReferenceItem", "Expansion", "Falloff", "FalloffEase"}));
    const Attribute& expansion = melt->Attributes().Get(MeltEffect::ExpansionKey);
    EXPECT_EQ(expansion.Get<Float>(), 2.0f);
    EXPECT_EQ(expansion.GetMeta<Float>("min")->Data, 0.0f);
    EXPECT_EQ(expansion.GetMeta<Float>("max")->Data, 10.0f);
    const Attribute& falloff = melt->Attributes().Get(MeltEffect::FalloffKey);
    EXPECT_EQ(falloff.Get<Float>(), 1.0f);
    EXPECT_EQ(falloff.GetMeta<Float>("min")->Data, 0.0f);
    EXPECT_EQ(falloff.GetMeta<Float>("max"), nullptr);
    const Attribute& ease = melt->Attributes().Get(MeltEffect::FalloffEaseKey);
    EXPECT_EQ(ease.Get<Float>(), 0.5f);
    EXPECT_EQ(ease.GetMeta<Float>("max")->Data, 1.0f);
}

TEST_F(MeltEffectTest, CaseTable) {
    for (const MeltCase& c : kMeltCases) {
        SCOPED_TRACE(c.Name);
        MeshItem* mesh = AddMesh({c.Vertex});
        Place(*mesh, c.MeshPosition);
        auto* melt = AddEffect<MeltEffect>(AddStack(mesh), "Melt");
        if (c.Reference) AddReference(melt, *c.Reference);
        melt->Attributes().Get(MeltEffect::ExpansionKey).Set<Float>(c.Expansion);
        SetFloat(*melt, MeltEffect::FalloffKey, c.Falloff);
        const std::vector<Vector3> deformed = Deformed(*mesh);
        ASSERT_EQ(deformed.size(), 1u);
        ExpectNear(deformed[0], c.Expected, 1e-5f, c.Name);
    }
}

TEST_F(MeltEffectTest, FalloffEaseIsReadButDoesNotShapeTheRamp) {
    MeshItem* mesh = AddMesh({{1, 0.5f, 1}});
    auto* melt = AddEffect<MeltEffect>(AddStack(mesh), "Melt");
    SetFloat(*melt, MeltEffect::FalloffEaseKey, 0.9f);
    EXPECT_EQ(melt->FalloffEase(), 0.9f);
    ExpectNear(Deformed(*mesh)[0], {1.5f, 0.5f, 1.5f}, 1e-6f, "half way up");
}

TEST_F(MeltEffectTest, EffectScaleStretchesTheSpread) {
    // S = diag(E sx, sy, E sz): the effect's own hidden scale enters the melt frame.
    MeshItem* mesh = AddMesh({{1, 0, 1}});
    auto* melt = AddEffect<MeltEffect>(AddStack(mesh), "Melt");
    Scale(*melt, {2.0f, 1.0f, 0.5f});
    ExpectNear(Deformed(*mesh)[0], {4.0f, 0.0f, 1.0f}, 1e-6f, "scaled spread");
}

TEST_F(MeltEffectTest, DegenerateFramesMoveNothing) {
    // A reference scaled to zero has no inverse: every vertex would become NaN.
    MeshItem* mesh = AddMesh({{1, -1, 1}, {2, 0.5f, -1}});
    auto* melt = AddEffect<MeltEffect>(AddStack(mesh), "Melt");
    NullItem* reference = AddReference(melt, {0, 0, 0});
    Scale(*reference, {0.0f, 0.0f, 0.0f});
    std::vector<Vector3> deformed = Deformed(*mesh);
    ExpectNear(deformed[0], {1, -1, 1}, 0.0f, "zero-scaled reference");
    ExpectNear(deformed[1], {2, 0.5f, -1}, 0.0f, "zero-scaled reference");

    // The same with the mesh itself scaled to zero while the reference is fine.
    Scale(*reference, {1.0f, 1.0f, 1.0f});
    Scale(*mesh, {1.0f, 0.0f, 1.0f});
    for (const Vector3& p : Deformed(*mesh)) EXPECT_TRUE(IsFinite(p));
}

TEST_F(MeltEffectTest, FramesOfTurnedItemsStayAffine) {
    // The inverses of turned matrices round their corner off 1 unless it is kept, and the
    // batches would then take the per-vertex path.
    int rounded = 0;
    for (int k = 0; k != 40; ++k) {
        const Matrix4 mesh = Math::Translation(Vector3{0.1f * float(k), -0.4f, 0.2f}) *
                             Math::RotationY(Deg{53.0f + 7.0f * float(k)}) * Math::Scaling(Vector3{1.7f, 1.0f, 0.8f});
        const Matrix4 reference = Math::RotationX(Deg{-11.0f * float(k) + 1.0f}) *
                                  Math::RotationZ(Deg{13.0f * float(k) - 5.0f}) * Math::Scaling(Vector3{0.5f + 0.1f * float(k)});
        const MeltEffect::Frame frame = MeltEffect::MakeFrame(mesh, &reference, 1.2f, 0.3f, Vector3{1.0f});
        EXPECT_TRUE(DeformEffect::IsAffine(frame.A) && DeformEffect::IsAffine(frame.B) && DeformEffect::IsAffine(frame.G)) << k;
        rounded += DeformEffect::IsAffine(Math::Inverted(mesh * Math::Inverted(reference))) ? 0 : 1;
    }
    EXPECT_GT(rounded, 0);
}

TEST_F(MeltEffectTest, NonFiniteFalloffMovesNothing) {
    MeshItem* mesh = AddMesh({{1, -1, 1}});
    auto* melt = AddEffect<MeltEffect>(AddStack(mesh), "Melt");
    SetFloat(*melt, MeltEffect::FalloffKey, std::numeric_limits<float>::quiet_NaN());
    ExpectNear(Deformed(*mesh)[0], {1, -1, 1}, 0.0f, "NaN falloff");
}

TEST_F(MeltEffectTest, DeletedReferenceFallsBackToTheMesh) {
    MeshItem* mesh = AddMesh({{1, -3, 2}});
    Place(*mesh, {0, 2, 0});
    auto* melt = AddEffect<MeltEffect>(AddStack(mesh), "Melt");
    NullItem* reference = AddReference(melt, {0, 0, 0});
    ExpectNear(Deformed(*mesh)[0], {2, -2, 4}, 1e-5f, "with reference");
    Registry::PendingDelete.insert(reference->Id);
    Registry::DeleteItems();
    mesh->mDeformNeeded = true;
    Registry::SetDirty(melt->Id);
    Registry::ProcessChanges();
    // The mesh's own frame: below its own plane, so it melts onto y = 0 of the mesh.
    ExpectNear(Deformed(*mesh)[0], {2, 0, 4}, 1e-5f, "after the reference was deleted");
}
