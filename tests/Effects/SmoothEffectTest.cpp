#include "Effects/SmoothEffect.h"

#include <limits>

#include "Effects/SpherifyEffect.h"
#include "MeshEffectFixture.h"

using namespace Plastivox;
using namespace Plastivox::EffectTest;

namespace {

class SmoothEffectTest : public MeshEffectTest {
protected:
    // The effect's hidden arrays.
    static const MeshProperty3* Points(SmoothEffect& smooth, const AttributeKey& key) {
        Attribute* record = smooth.Attributes().Find(key);
        return record ? record->Value.GetIf<MeshProperty3>() : nullptr;
    }
};

// A 3 x 3 vertex grid in the XY plane, every square split along the same diagonal, so that the
// centre vertex (4) has six neighbours symmetric about it:
//
//   6 --- 7 --- 8
//   |   / |   / |
//   | /   | /   |
//   3 --- 4 --- 5
//   |   / |   / |
//   | /   | /   |
//   0 --- 1 --- 2
const std::vector<Vector3> kGrid{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                 {2, 1, 0}, {0, 2, 0}, {1, 2, 0}, {2, 2, 0}};
const std::vector<Face> kGridFaces{{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4},
                                   {3, 4, 7}, {3, 7, 6}, {4, 5, 8}, {4, 8, 7}};

// A square of side 9 split into two triangles; vertices 0 and 2 touch both faces, so their ring
// is the whole mesh (the centroid (4.5, 4.5)); vertex 1's ring is {0, 1, 2}, vertex 3's {0, 2, 3}.
const std::vector<Vector3> kSquare{{0, 0, 0}, {9, 0, 0}, {9, 9, 0}, {0, 9, 0}};
const std::vector<Face> kSquareFaces{{0, 1, 2}, {0, 2, 3}};

struct SmoothCase {
    const char* Name;
    std::vector<Vector3> Vertices;
    std::vector<Face> Faces;
    float Strength;
    int Iterations;
    std::vector<Vector3> Expected;
};

const SmoothCase kSmoothCases[] = {
    {"StrengthZeroMovesNothing", kSquare, kSquareFaces, 0.0f, 1, kSquare},
    // One iteration: each vertex goes to the average of its ring.
    {"SquareOneIteration", kSquare, kSquareFaces, 1.0f, 1, {{4.5f, 4.5f, 0}, {6, 3, 0}, {4.5f, 4.5f, 0}, {3, 6, 0}}},
    // Two iterations: the second averages the first's results, (4.5 + 6 + 4.5) / 3 = 5 and
    // (4.5 + 3 + 4.5) / 3 = 4, not the incoming positions again.
    {"SquareTwoIterations", kSquare, kSquareFaces, 1.0f, 2, {{4.5f, 4.5f, 0}, {5, 4, 0}, {4.5f, 4.5f, 0}, {4, 5, 0}}},
    // Half strength: half way from the incoming to the smoothed position.
    {"SquareHalfStrength", kSquare, kSquareFaces, 0.5f, 1, {{2.25f, 2.25f, 0}, {7.5f, 1.5f, 0}, {6.75f, 6.75f, 0}, {1.5f, 7.5f, 0}}},
    // A single triangle: every ring is the three corners, so all go to the centroid.
    {"SingleTriangle", {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}}, 1.0f, 1, {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}},
    // Without faces every ring is the whole mesh: every vertex goes to the centroid.
    {"NoFacesCentroid", {{0, 0, 0}, {4, 0, 0}, {0, 8, 0}, {0, 0, -4}}, {}, 1.0f, 1,
     {{1, 2, -1}, {1, 2, -1}, {1, 2, -1}, {1, 2, -1}}},
    // A vertex on no face of a mesh with faces has nothing to average: it keeps its place. (It
    // still counts in the whole-mesh rings of vertices 0 and 2: ((0 + 9 + 9 + 0 + 2) / 5, ...).)
    {"IsolatedVertexStays", {{0, 0, 0}, {9, 0, 0}, {9, 9, 0}, {0, 9, 0}, {2, 2, 5}}, kSquareFaces, 1.0f, 1,
     {{4, 4, 1}, {6, 3, 0}, {4, 4, 1}, {3, 6, 0}, {2, 2, 5}}},
};

}  // namespace

TEST_F(SmoothEffectTest, AttributesInOrder) {
    MeshItem* mesh = AddMesh(kSquare, kSquareFaces);
    auto* smooth = AddEffect<SmoothEffect>(AddStack(mesh), "Smooth");
    EXPECT_EQ(smooth->TypeName, "SmoothEffect");
    std::vector<std::string> visible, all;
    for (const Attribute& record : smooth->Attributes()) {
        all.push_back(record.Name);
        if (!record.Hidden) visible.push_back(record.Name);
    }
    EXPECT_EQ(visible, (std::vector<std::string>{"Influence", "ReferenceItem", "Strength", "Iterations"}));
    EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()), (std::vector<std::string>{"PointsCache", "PointsSmoothed"}));
    const Attribute& strength = smooth->Attributes().Get(SmoothEffect::StrengthKey);
    EXPECT_EQ(strength.Get<Float>(), 0.5f);
    EXPECT_EQ(strength.GetMeta<Float>("min")->Data, 0.0f);
    EXPECT_EQ(strength.GetMeta<Float>("max")->Data, 1.0f);
    EXPECT_EQ(*strength.GetMeta<int>("units"), 1);
    const Attribute& iterations = smooth->Attributes().Get(SmoothEffect::IterationsKey);
    EXPECT_EQ(iterations.Get<Integer>(), 1);
    EXPECT_EQ(iterations.GetMeta<Integer>("min")->Data, 1);
    EXPECT_EQ(iterations.GetMeta<Integer>("max")->Data, 50);
}

TEST_F(SmoothEffectTest, NoArraysBeforeBinding) {
    auto* smooth = new SmoothEffect(Registry::SceneRoot, "Smooth");
    Registry::AddItem(smooth, false);
    Registry::ProcessChanges();
    EXPECT_EQ(Points(*smooth, SmoothEffect::PointsCacheKey), nullptr);
    EXPECT_EQ(Points(*smooth, SmoothEffect::PointsSmoothedKey), nullptr);
    // Staying under the root without a stack is accepted and binds nothing.
    EXPECT_TRUE(smooth->AcceptParent(Registry::SceneRoot, Registry::SceneRoot));
    EXPECT_EQ(Points(*smooth, SmoothEffect::PointsCacheKey), nullptr);
}

TEST_F(SmoothEffectTest, CaseTable) {
    for (const SmoothCase& c : kSmoothCases) {
        SCOPED_TRACE(c.Name);
        MeshItem* mesh = AddMesh(c.Vertices, c.Faces);
        auto* smooth = AddEffect<SmoothEffect>(AddStack(mesh), "Smooth");
        smooth->Attributes().Get(SmoothEffect::IterationsKey).Set<Integer>(c.Iterations);
        SetFloat(*smooth, SmoothEffect::StrengthKey, c.Strength);
        const std::vector<Vector3> deformed = Deformed(*mesh);
        ASSERT_EQ(deformed.size(), c.Expected.size());
        for (std::size_t i = 0; i != deformed.size(); ++i) ExpectNear(deformed[i], c.Expected[i], 1e-5f, "vertex " + std::to_string(i));
    }
}

TEST_F(SmoothEffectTest, SymmetricInteriorVertexStays) {
    MeshItem* mesh = AddMesh(kGrid, kGridFaces);
    auto* smooth = AddEffect<SmoothEffect>(AddStack(mesh), "Smooth");
    SetFloat(*smooth, SmoothEffect::StrengthKey, 1.0f);
    const std::vector<Vector3> deformed = Deformed(*mesh);
    EXPECT_EQ(deformed[4], Vector3(1, 1, 0));
    // Corner 0 touches faces 0 and 1: ring {0, 1, 3, 4}.
    EXPECT_EQ(deformed[0], Vector3(0.5f, 0.5f, 0));
}

TEST_F(SmoothEffectTest, FirstEvaluationAfterBindingSmooths) {
    MeshItem* mesh = AddMesh(kSquare, kSquareFaces);
    auto* smooth = AddEffect<SmoothEffect>(AddStack(mesh), "Smooth");
    EXPECT_TRUE(smooth->HasSmoothedPositions());
    const MeshProperty3* smoothed = Points(*smooth, SmoothEffect::PointsSmoothedKey);
    ASSERT_NE(smoothed, nullptr);
    ASSERT_EQ(smoothed->Size(), 4u);
    EXPECT_EQ((*smoothed)[1], Vector3(6, 3, 0));
    // Default strength 0.5.
    ExpectNear(Deformed(*mesh)[1], {7.5f, 1.5f, 0}, 1e-6f, "vertex 1");
}

TEST_F(SmoothEffectTest, StrengthAloneReusesTheSmoothedPositions) {
    MeshItem* mesh = AddMesh(kSquare, kSquareFaces);
    auto* smooth = AddEffect<SmoothEffect>(AddStack(mesh), "Smooth");
    const std::size_t runs = smooth->SmoothingRuns();
    const std::vector<Vector3> half = Deformed(*mesh);

    SetFloat(*smooth, SmoothEffect::StrengthKey, 1.0f);
    EXPECT_EQ(smooth->SmoothingRuns(), runs);
    const std::vector<Vector3> full = Deformed(*mesh);
    for (std::size_t i = 0; i != kSquare.size(); ++i)
        ExpectNear(full[i] - kSquare[i], 2.0f * (half[i] - kSquare[i]), 1e-5f, "doubled " + std::to_string(i));

    smooth->Attributes().Get(SmoothEffect::IterationsKey).Set<Integer>(2);
    Registry::ProcessChanges();
    EXPECT_EQ(smooth->SmoothingRuns(), runs + 1);
    ExpectNear(Deformed(*mesh)[1], {5, 4, 0}, 1e-5f, "two iterations");
}

TEST_F(SmoothEffectTest, StrengthTogetherWithIterationsSmoothsAgain) {
    // Both change in one evaluation: the result must be that of the new settings, not the old
    // smoothed positions blended with the new strength.
    MeshItem* mesh = AddMesh(kSquare, kSquareFaces);
    auto* smooth = AddEffect<SmoothEffect>(AddStack(mesh), "Smooth");
    smooth->Attributes().Get(SmoothEffect::IterationsKey).Set<Integer>(2);
    SetFloat(*smooth, SmoothEffect::StrengthKey, 1.0f);
    ExpectNear(Deformed(*mesh)[1], {5, 4, 0}, 1e-5f, "vertex 1");
    ExpectNear(Deformed(*mesh)[3], {4, 5, 0}, 1e-5f, "vertex 3");
}

TEST_F(SmoothEffectTest, StrengthTogetherWithAnEarlierEffectSmoothsAgain) {
    // A spherify before the smooth changes the smooth's input in the same evaluation as the
    // smooth's strength: the result must match a stack built with the final settings at once.
    auto build = [&](float radius, float strength, const std::string& name) {
        MeshItem* mesh = AddMesh(kGrid, kGridFaces, name);
        DeformStack* stack = AddStack(mesh);
        auto* spherify = AddEffect<SpherifyEffect>(stack, "Spherify");
        auto* smooth = AddEffect<SmoothEffect>(stack, "Smooth");
        spherify->Attributes().Get(SpherifyEffect::RadiusKey).Set<Float>(radius);
        SetFloat(*smooth, SmoothEffect::StrengthKey, strength);
        return std::tuple{mesh, spherify, smooth};
    };
    auto [mesh, spherify, smooth] = build(1.5f, 0.5f, "Edited");
    spherify->Attributes().Get(SpherifyEffect::RadiusKey).Set<Float>(2.5f);
    smooth->Attributes().Get(SmoothEffect::StrengthKey).Set<Float>(1.0f);
    Registry::ProcessChanges();
    auto [fresh, freshSpherify, freshSmooth] = build(2.5f, 1.0f, "Fresh");
    const std::vector<Vector3> edited = Deformed(*mesh), expected = Deformed(*fresh);
    for (std::size_t i = 0; i != kGrid.size(); ++i) EXPECT_EQ(edited[i], expected[i]) << "vertex " << i;
}

TEST_F(SmoothEffectTest, SummedStackSmoothsTheRestPositions) {
    // With "UsePreviousDeforms" off the stack keeps no running positions (zeros after binding):
    // smoothing those would pull every vertex toward the origin.
    const std::vector<Vector3> triangle{{10, 10, 0}, {13, 10, 0}, {10, 13, 0}};
    MeshItem* mesh = AddMesh(triangle, {{0, 1, 2}});
    DeformStack* stack = AddStack(mesh);
    stack->Attributes().Get(DeformStack::UsePreviousDeformsKey).Set<Boolean>(false);
    Registry::ProcessChanges();
    auto* smooth = AddEffect<SmoothEffect>(stack, "Smooth");
    SetFloat(*smooth, SmoothEffect::StrengthKey, 1.0f);
    for (const Vector3& p : Deformed(*mesh)) ExpectNear(p, {11, 11, 0}, 1e-5f, "centroid");
}

TEST_F(SmoothEffectTest, PartialChangedListSmoothsTheSameInput) {
    // A re-deformation of a few vertices (as a deraro stroke asks) must see the same input as a
    // full one: outside the list the stack's running array already holds smoothed positions.
    MeshItem* mesh = AddMesh(kGrid, kGridFaces);
    auto* smooth = AddEffect<SmoothEffect>(AddStack(mesh), "Smooth");
    SetFloat(*smooth, SmoothEffect::StrengthKey, 1.0f);
    const std::vector<Vector3> full = Deformed(*mesh);
    const std::size_t runs = smooth->SmoothingRuns();
    mesh->mChangedVertices = {1, 4};
    mesh->mDeformNeeded = true;
    Registry::SetDirty(mesh->Id);
    Registry::ProcessChanges();
    EXPECT_EQ(Deformed(*mesh), full);
    EXPECT_EQ(smooth->SmoothingRuns(), runs);
}

TEST_F(SmoothEffectTest, ArraysFollowTheMeshVertexCount) {
    MeshItem* mesh = AddMesh(kSquare, kSquareFaces);
    DeformStack* stack = AddStack(mesh);
    auto* smooth = AddEffect<SmoothEffect>(stack, "Smooth");
    SetFloat(*smooth, SmoothEffect::StrengthKey, 1.0f);
    ASSERT_EQ(Points(*smooth, SmoothEffect::PointsSmoothedKey)->Size(), 4u);

    // Reloading "Object" with another vertex count: the next evaluation resizes and smooths.
    Load(*mesh, kGrid, kGridFaces);
    mesh->mDeformNeeded = true;
    Registry::SetDirty(stack->Id);
    Registry::ProcessChanges();
    EXPECT_EQ(Points(*smooth, SmoothEffect::PointsCacheKey)->Size(), kGrid.size());
    EXPECT_EQ(Points(*smooth, SmoothEffect::PointsSmoothedKey)->Size(), kGrid.size());
    EXPECT_EQ(Deformed(*mesh)[4], Vector3(1, 1, 0));
    EXPECT_EQ(Deformed(*mesh)[0], Vector3(0.5f, 0.5f, 0));

    // Rebinding the stack to a mesh of the same count keeps the arrays; another count rebuilds.
    MeshItem* same = AddMesh(kGrid, kGridFaces, "Same");
    const MeshProperty3* before = Points(*smooth, SmoothEffect::PointsSmoothedKey);
    EXPECT_TRUE(Registry::Reparent(stack, same));
    EXPECT_EQ(Points(*smooth, SmoothEffect::PointsSmoothedKey), before);
    EXPECT_EQ(before->Size(), kGrid.size());
    MeshItem* other = AddMesh(kSquare, kSquareFaces, "Other");
    EXPECT_TRUE(Registry::Reparent(stack, other));
    Registry::ProcessChanges();
    EXPECT_EQ(Points(*smooth, SmoothEffect::PointsSmoothedKey)->Size(), kSquare.size());
    ExpectNear(Deformed(*other)[1], {6, 3, 0}, 1e-5f, "rebound and smoothed");
}

TEST_F(SmoothEffectTest, SameCountNewTopologySmoothsAgain) {
    // Same vertex count and positions, other triangles: the rings are rebuilt.
    MeshItem* mesh = AddMesh(kSquare, kSquareFaces);
    auto* smooth = AddEffect<SmoothEffect>(AddStack(mesh), "Smooth");
    SetFloat(*smooth, SmoothEffect::StrengthKey, 1.0f);
    Load(*mesh, kSquare, {{0, 1, 3}, {1, 2, 3}});
    mesh->mDeformNeeded = true;
    Registry::SetDirty(smooth->Id);
    Registry::ProcessChanges();
    // Now vertices 1 and 3 touch both faces, 0's ring is {0, 1, 3} and 2's {1, 2, 3}.
    ExpectNear(Deformed(*mesh)[0], {3, 3, 0}, 1e-5f, "vertex 0");
    ExpectNear(Deformed(*mesh)[1], {4.5f, 4.5f, 0}, 1e-5f, "vertex 1");
}

TEST_F(SmoothEffectTest, IterationsOutsideTheEditorRange) {
    MeshItem* mesh = AddMesh(kSquare, kSquareFaces);
    auto* smooth = AddEffect<SmoothEffect>(AddStack(mesh), "Smooth");
    SetFloat(*smooth, SmoothEffect::StrengthKey, 1.0f);
    // 0 iterations (from a file) smooths nothing: the mesh stays, rather than the untouched
    // zeros of the array pulling it to the origin.
    smooth->Attributes().Get(SmoothEffect::IterationsKey).Set<Integer>(0);
    Registry::ProcessChanges();
    EXPECT_EQ(Deformed(*mesh), kSquare);
    // A huge count counts as the editor's 50 and finishes.
    smooth->Attributes().Get(SmoothEffect::IterationsKey).Set<Integer>(2'000'000'000);
    Registry::ProcessChanges();
    for (const Vector3& p : Deformed(*mesh)) EXPECT_TRUE(IsFinite(p));
}

TEST_F(SmoothEffectTest, NonFiniteStrengthMovesNothing) {
    MeshItem* mesh = AddMesh(kSquare, kSquareFaces);
    auto* smooth = AddEffect<SmoothEffect>(AddStack(mesh), "Smooth");
    SetFloat(*smooth, SmoothEffect::StrengthKey, std::numeric_limits<float>::infinity());
    EXPECT_EQ(Deformed(*mesh), kSquare);
}

TEST_F(SmoothEffectTest, RingsOfFlattenedAdjacency) {
    // The square of the table: faces {0, 1, 2} and {0, 2, 3}, plus an isolated vertex 4.
    const std::vector<std::uint32_t> faceVertices{0, 1, 2, 0, 2, 3};
    const std::vector<std::uint32_t> faceRanges{3, 0, 3, 3};
    const std::vector<std::uint32_t> vertexFaces{0, 1, 0, 0, 1, 1};
    const std::vector<std::uint32_t> vertexRanges{2, 0, 1, 2, 2, 3, 1, 5, 0, 6};
    const SmoothEffect::Rings rings = SmoothEffect::BuildRings(5, 2, vertexRanges, vertexFaces, faceRanges, faceVertices);
    ASSERT_EQ(rings.VertexCount(), 5u);
    EXPECT_TRUE(rings.AnyWholeMesh);
    auto ring = [&](std::size_t v) {
        return std::vector<std::uint32_t>(rings.Members.begin() + rings.Offsets[v], rings.Members.begin() + rings.Offsets[v + 1]);
    };
    EXPECT_EQ(ring(0), std::vector<std::uint32_t>{});  // every face: the whole mesh
    EXPECT_EQ(ring(1), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(ring(2), std::vector<std::uint32_t>{});
    EXPECT_EQ(ring(3), (std::vector<std::uint32_t>{0, 2, 3}));
    EXPECT_EQ(ring(4), std::vector<std::uint32_t>{4});  // on no face: itself
    // Ranges that point past the lists are ignored instead of read.
    const std::vector<std::uint32_t> badRanges{2, 0, 1, 2, 2, 3, 1, 5, 9, 6};
    const SmoothEffect::Rings guarded = SmoothEffect::BuildRings(5, 2, badRanges, vertexFaces, faceRanges, faceVertices);
    EXPECT_EQ(guarded.Offsets[5] - guarded.Offsets[4], 1u);
}
