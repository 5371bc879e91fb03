/*
 * Drives the effect through a real item tree and compares the deformed vertices with positions
 * worked out by hand or with matrices. Build creates the mesh, its stack and the effect and must
 * run first, because the other helpers use the mesh and effect pointers it stores. The tests then
 * bind a setup item and a reference item, write attributes and read the vertices back through
 * Result. The rule behind the expected values is that a vertex moves along the setup-to-reference
 * transformation by a weight between 0 and 1, taken from a falloff segment or a capsule and scaled
 * by the influence.
 */
#include "Effects/TransformEffect.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Items/Units.h"
#include "MeshEffectFixture.h"

using namespace Plastivox;
using namespace Plastivox::EffectTest;

namespace {

// Ordered comparisons with NaN are false, so a range check written as a comparison can let it
// through.
constexpr float Nan = std::numeric_limits<float>::quiet_NaN();

// Fixture that keeps one mesh and one effect per test; the pointers are null until Build has run.
class TransformEffectTest : public MeshEffectTest {
protected:
    // A mesh whose vertices are exactly `points` (grouped into triangles, the last one padded with
    // copies of the last point), with a stack and a transform effect.
    void Build(std::vector<Vector3> points) {
        // The count is taken before the padding, so that Result can cut the copies off again.
        mCount = points.size();
        while (points.size() % 3 != 0) points.push_back(points.back());
        // Faces take consecutive triples and share no vertex, so vertex i of the mesh is point i.
        // Four points are padded to six and give the faces 0-1-2 and 3-4-5. An empty list needs no
        // padding and gives no faces.
        std::vector<Face> faces;
        for (std::uint32_t i = 0; i < points.size(); i += 3) faces.push_back({i, i + 1, i + 2});
        mMesh = AddMesh(points, faces);
        mEffect = AddEffect<TransformEffect>(AddStack(mMesh), "Transform");
    }

    // A null made the effect's setup item, bound the way the command panel binds it.
    NullItem* AddSetup(const Vector3& position) {
        auto* null = new NullItem(Registry::SceneRoot, "Setup", Color4{0.5f, 1.0f, 0.5f, 0.75f}, Color4{1.0f});
        Registry::AddItem(null, false);
        // The null is placed before it is bound, so the effect does not see it at a position the
        // test did not ask for.
        Place(*null, position);
        Attribute& record = mEffect->Attributes().Get(TransformEffect::SetupCoordsKey);
        record.Set<ItemId>(null->Id);
        Registry::AddReference(null->Id, &record);
        Registry::ProcessChanges();
        return null;
    }

    // All three components are written before the changes are processed, so the effect is not
    // updated with a half-written vector.
    void SetVector(const AttributeKey& x, const AttributeKey& y, const AttributeKey& z, const Vector3& v) {
        mEffect->Attributes().Get(x).Set<Float>(v.x);
        mEffect->Attributes().Get(y).Set<Float>(v.y);
        mEffect->Attributes().Get(z).Set<Float>(v.z);
        Registry::ProcessChanges();
    }
    // The start is processed before the end, so for a moment the new start is paired with the old
    // end. Read results after the call, when both are set.
    void SetSegment(const Vector3& start, const Vector3& end) {
        SetVector(TransformEffect::FalloffStartXKey, TransformEffect::FalloffStartYKey, TransformEffect::FalloffStartZKey, start);
        SetVector(TransformEffect::FalloffEndXKey, TransformEffect::FalloffEndYKey, TransformEffect::FalloffEndZKey, end);
    }
    void SetBool(const AttributeKey& key, bool value) {
        mEffect->Attributes().Get(key).Set<Boolean>(value);
        Registry::ProcessChanges();
    }

    // Deforms the mesh afresh on each call and returns one position per point given to Build, in
    // the same order.
    std::vector<Vector3> Result() const {
        std::vector<Vector3> positions = Deformed(*mMesh);
        positions.resize(mCount);
        return positions;
    }

    MeshItem* mMesh = nullptr;
    TransformEffect* mEffect = nullptr;
    std::size_t mCount = 0;
};

}  // namespace

TEST_F(TransformEffectTest, AttributesInOrder) {
    Build({{0, 0, 0}});
    EXPECT_EQ(mEffect->TypeName, "TransformEffect");
    EXPECT_EQ(mEffect->Kind(), ItemKind::Effect);
    std::vector<std::string> names;
    for (const Attribute& record : mEffect->Attributes())
        if (!record.Hidden) names.push_back(record.Name);
    const std::vector<std::string> expected{
        "Influence",     "ReferenceItem", "SetupCoords",   "DrawSetupPivot", "LinearInterpolation", "FalloffStartX",
        "FalloffStartY", "FalloffStartZ", "FalloffEndX",   "FalloffEndY",    "FalloffEndZ",         "FalloffSmoothing",
        "CapsuleUse",    "CapsuleDraw",   "CapsuleEase",   "CapsuleStartX",  "CapsuleStartY",       "CapsuleStartZ",
        "CapsuleEndX",   "CapsuleEndY",   "CapsuleEndZ",   "CapsuleStartRadius", "CapsuleEndRadius", "CapsuleStartFalloff",
        "CapsuleEndFalloff"};
    EXPECT_EQ(names, expected);
    const AttributeMap& a = mEffect->Attributes();
    // DrawPivot is on by default but hidden, which is why the list of names above lacks it.
    EXPECT_TRUE(a.Get(TransformEffect::DrawPivotKey).Hidden);
    EXPECT_TRUE(a.Get(TransformEffect::DrawPivotKey).Get<Boolean>());
    EXPECT_EQ(a.Get(TransformEffect::CapsuleEndYKey).Get<Float>(), 1.0f);
    EXPECT_EQ(a.Get(TransformEffect::CapsuleStartFalloffKey).Get<Float>(), 0.25f);
    EXPECT_EQ(*a.Get(TransformEffect::CapsuleEndRadiusKey).GetMeta<int>("units"), Units::Distance);
    EXPECT_EQ(*a.Get(TransformEffect::FalloffSmoothingKey).GetMeta<int>("units"), Units::Percent);
    EXPECT_EQ(a.Get(TransformEffect::FalloffSmoothingKey).GetMeta<Float>("max")->Data, 1.0f);
    const TChoice& ease = a.Get(TransformEffect::CapsuleEaseKey).Get<Choice>();
    EXPECT_EQ(ease.Selected, 0);
    // Asserted because the next line reads index 2, the option that the capsule test selects for
    // its curvature cases.
    ASSERT_EQ(ease.Options.size(), 3u);
    EXPECT_STREQ(ease.Options[2], "Curvature");
}

TEST_F(TransformEffectTest, AtRestNothingMoves) {
    const std::vector<Vector3> points{{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, 2}};
    Build(points);
    // With no items bound the positions must match exactly. Once both items are bound at the same
    // place, the transformation is the identity up to rounding, hence the tolerance below.
    EXPECT_EQ(Result(), points) << "no setup and no reference item";
    AddSetup({2, 1, 0});
    AddReference(mEffect, {2, 1, 0});
    const std::vector<Vector3> result = Result();
    for (std::size_t i = 0; i != points.size(); ++i) ExpectNear(result[i], points[i], 1e-5f, std::to_string(i));
}

// The expected motion is the reference's matrix times the inverse of the setup item's. With the
// setup item at the origin, that is simply the reference's own matrix.
TEST_F(TransformEffectTest, ReferenceMovedAwayFromTheSetupItem) {
    const std::vector<Vector3> points{{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, 2}};
    Build(points);
    AddSetup({0, 0, 0});
    NullItem* reference = AddReference(mEffect, {1, 0, 0});
    std::vector<Vector3> result = Result();
    for (std::size_t i = 0; i != points.size(); ++i)
        ExpectNear(result[i], points[i] + Vector3{1, 0, 0}, 1e-5f, std::to_string(i));

    // Half the influence, half the way; "LinearInterpolation" changes nothing.
    SetFloat(*mEffect, EffectItem::InfluenceKey, 0.5f);
    SetBool(TransformEffect::LinearInterpolationKey, false);
    result = Result();
    for (std::size_t i = 0; i != points.size(); ++i)
        ExpectNear(result[i], points[i] + Vector3{0.5f, 0, 0}, 1e-5f, std::to_string(i));

    // A quarter turn of the reference about Y turns the mesh about the setup item's origin.
    SetFloat(*mEffect, EffectItem::InfluenceKey, 1.0f);
    // The reference goes back to the origin first; otherwise its offset of 1 along x would be
    // added to the turn. LinearInterpolation is still false here.
    Place(*reference, {0, 0, 0});
    SetFloat(*reference, SceneItem::RotationHKey, 90.0f);
    result = Result();
    const Matrix4 turn = Math::RotationY(Deg{90.0f});
    for (std::size_t i = 0; i != points.size(); ++i)
        ExpectNear(result[i], Math::TransformPoint(turn, points[i]), 1e-5f, std::to_string(i));
}

TEST_F(TransformEffectTest, FalloffSegment) {
    // The segment (0, 0, 0)-(0, 2, 0): the weight is the height / 2, clamped to [0, 1].
    Build({{0, 1, 0}, {0, -1, 0}, {0, 3, 0}, {0, 0.5f, 0}, {0, 2, 0}, {0, 0, 0}});
    AddSetup({0, 0, 0});
    AddReference(mEffect, {1, 0, 0});
    SetSegment({0, 0, 0}, {0, 2, 0});
    std::vector<Vector3> result = Result();
    ExpectNear(result[0], {0.5f, 1, 0}, 1e-6f, "half way");
    // Compared exactly, not within a tolerance: a weight of 0 must leave the vertex bit for bit as
    // it was.
    EXPECT_EQ(result[1], (Vector3{0, -1, 0})) << "before the start: exactly unmoved";
    ExpectNear(result[2], {1, 3, 0}, 1e-6f, "beyond the end");
    ExpectNear(result[3], {0.25f, 0.5f, 0}, 1e-6f, "a quarter");
    ExpectNear(result[4], {1, 2, 0}, 1e-6f, "at the end");
    EXPECT_EQ(result[5], (Vector3{0, 0, 0})) << "at the start";

    // Full smoothing: u = 2 x 0.25^2 = 0.125 at height 0.5, and 0.5 stays 0.5.
    SetFloat(*mEffect, TransformEffect::FalloffSmoothingKey, 1.0f);
    result = Result();
    ExpectNear(result[3], {0.125f, 0.5f, 0}, 1e-6f, "smoothed quarter");
    ExpectNear(result[0], {0.5f, 1, 0}, 1e-6f, "smoothed half");

    // A segment of 0.000001 or less is no segment: everything moves fully.
    SetFloat(*mEffect, TransformEffect::FalloffSmoothingKey, 0.0f);
    // The length equals the threshold, which still counts as no segment. Vertex 1, unmoved by the
    // longer segment, shows the difference by moving the full unit.
    SetSegment({0, 0, 0}, {0, 0.000001f, 0});
    result = Result();
    ExpectNear(result[1], {1, -1, 0}, 1e-6f, "tiny segment");
    // Height 5 is beyond the end at height 1, so the weight is clamped; a tolerance of 0 demands
    // exactly 1.
    EXPECT_NEAR(TransformEffect::SegmentWeight({0, 5, 0}, {0, 0, 0}, {0, 1, 0}, 0.000001f, 0.0f), 1.0f, 0.0f);
}

TEST_F(TransformEffectTest, CapsuleInsideOnTheEdgeAndOutside) {
    // The default capsule: centres (0, 0, 0) and (0, 1, 0), radii 0.5, inner radii 0.375.
    struct Case {
        const char* Name;
        Vector3 Point;
        float Linear, Curvature;
    };
    // The falloff is a fraction of the radius: 0.5 x (1 - 0.25) = 0.375 is the inner radius. At
    // distance 0.4375 the linear weight is (0.5 - 0.4375) / 0.125 = 0.5, and the curvature ease
    // raises it to 0.875 = 1 - 0.5^3. Below the start centre the distance is measured to that
    // centre, so 0.4375 gives the same weights.
    const Case kCases[] = {
        {"OnTheAxis", {0, 0.5f, 0}, 1.0f, 1.0f},
        {"OnTheInnerSurface", {0.375f, 0.5f, 0}, 1.0f, 1.0f},
        {"HalfWay", {0.4375f, 0.5f, 0}, 0.5f, 0.875f},
        {"OnTheOuterSurface", {0.5f, 0.5f, 0}, 0.0f, 0.0f},
        {"Outside", {0.6f, 0.5f, 0}, 0.0f, 0.0f},
        {"BelowTheStartCap", {0, -0.4375f, 0}, 0.5f, 0.875f},
        {"FarBelow", {0, -3.0f, 0}, 0.0f, 0.0f},
    };
    std::vector<Vector3> points;
    for (const Case& c : kCases) points.push_back(c.Point);
    Build(points);
    AddSetup({0, 0, 0});
    // The points all have z = 0 and the reference is one unit along z, so the z of a result is the
    // weight itself.
    AddReference(mEffect, {0, 0, 1});
    SetBool(TransformEffect::CapsuleUseKey, true);
    for (const bool curvature : {false, true}) {
        // Works on a copy that keeps the options, then writes the whole choice back with Set.
        TChoice ease = mEffect->Attributes().Get(TransformEffect::CapsuleEaseKey).Get<Choice>();
        ease.Selected = curvature ? 2 : 0;
        mEffect->Attributes().Get(TransformEffect::CapsuleEaseKey).Set<Choice>(ease);
        Registry::ProcessChanges();
        const std::vector<Vector3> result = Result();
        for (std::size_t i = 0; i != std::size(kCases); ++i) {
            const Case& c = kCases[i];
            SCOPED_TRACE(std::string{c.Name} + (curvature ? " curvature" : " linear"));
            const float w = curvature ? c.Curvature : c.Linear;
            ExpectNear(result[i], c.Point + Vector3{0, 0, w}, 1e-5f, c.Name);
            if (w == 0.0f) {
                EXPECT_EQ(result[i], c.Point) << "outside the volume: exactly unmoved";
            }
        }
    }
}

TEST_F(TransformEffectTest, CapsuleOfNestedSpheresMovesNothingOutside) {
    // The end sphere (radius 0.2 at height 0.5) lies inside the start sphere (radius 1): the
    // volume is the start sphere alone.
    const std::vector<Vector3> points{{0, 0.5f, 0.3f}, {0, 0.9f, 0}, {0, 1.05f, 0}, {0, -1.2f, 0}, {1.5f, 0, 0}};
    Build(points);
    AddSetup({0, 0, 0});
    AddReference(mEffect, {1, 0, 0});
    SetBool(TransformEffect::CapsuleUseKey, true);
    // The centres are 0.5 apart, less than the difference of the radii, 1 - 0.2 = 0.8. No cone can
    // touch both spheres then, and a tangent computed from these numbers would need the square
    // root of 0.25 - 0.64, which is negative.
    SetVector(TransformEffect::CapsuleEndXKey, TransformEffect::CapsuleEndYKey, TransformEffect::CapsuleEndZKey, {0, 0.5f, 0});
    SetFloat(*mEffect, TransformEffect::CapsuleStartRadiusKey, 1.0f);
    SetFloat(*mEffect, TransformEffect::CapsuleEndRadiusKey, 0.2f);
    const std::vector<Vector3> result = Result();
    // 0.583 from the start centre, inside its inner radius 0.75: fully moved.
    ExpectNear(result[0], points[0] + Vector3{1, 0, 0}, 1e-5f, "inside");
    // 0.9 from the start centre, in its falloff band: moved by 1 - 0.15 / 0.25 = 0.4.
    ExpectNear(result[1], points[1] + Vector3{0.4f, 0, 0}, 1e-5f, "falloff band");
    for (std::size_t i = 2; i != points.size(); ++i) EXPECT_EQ(result[i], points[i]) << i;
}

// The mesh itself moved, rotated and scaled: the affected region is where the falloff is in the
// setup item's space, in the world, and the vertices follow the setup-to-reference transformation
// of the world.
TEST_F(TransformEffectTest, MovedMeshFollowsTheItemsInTheWorld) {
    const std::vector<Vector3> points{{0, 0.5f, 0}, {0, 0.25f, 0}, {0, -0.5f, 0}, {0.3f, 0.9f, -0.2f}};
    Build(points);
    Place(*mMesh, {10, 2, -3});
    SetFloat(*mMesh, SceneItem::RotationBKey, 30.0f);
    Scale(*mMesh, {2, 2, 2});
    NullItem* setup = AddSetup({10, 2, -3});
    // Setup item and reference share the same turn, so it cancels out and the world motion is a
    // pure shift by 1 along x. The mesh is turned differently, so heights measured in mesh space
    // would give other weights than heights in setup space.
    SetFloat(*setup, SceneItem::RotationHKey, 45.0f);
    NullItem* reference = AddReference(mEffect, {11, 2, -3});
    SetFloat(*reference, SceneItem::RotationHKey, 45.0f);
    SetSegment({0, 0, 0}, {0, 1, 0});

    const Matrix4 mesh = mMesh->AbsoluteTransformation();
    const Matrix4 toSetup = Math::Inverted(setup->AbsoluteTransformation());
    const Matrix4 worldMove = reference->AbsoluteTransformation() * toSetup;
    const std::vector<Vector3> result = Result();
    for (std::size_t i = 0; i != points.size(); ++i) {
        SCOPED_TRACE(i);
        const Vector3 world = Math::TransformPoint(mesh, points[i]);
        // The segment has length 1 and starts at the setup item's origin, so the clamped y in its
        // space is the weight without any division.
        const float u = std::clamp(Math::TransformPoint(toSetup, world).y, 0.0f, 1.0f);
        // The blend is done in world space. It agrees with a blend in mesh space because the
        // mesh's matrix is affine, so the result can be compared after mapping it back to the
        // world.
        const Vector3 expected = world + (Math::TransformPoint(worldMove, world) - world) * u;
        ExpectNear(Math::TransformPoint(mesh, result[i]), expected, 1e-4f, "world position");
    }
    // The vertex below the segment in setup space stays put.
    EXPECT_NEAR(glm::length(result[2] - points[2]), 0.0f, 1e-6f);
}

TEST_F(TransformEffectTest, NoNaNFromDegenerateFramesOrValues) {
    const std::vector<Vector3> points{{0, 0, 0}, {1, 2, 3}, {0.2f, 0.5f, 0.1f}};
    Build(points);
    NullItem* setup = AddSetup({0, 0, 0});
    AddReference(mEffect, {1, 0, 0});
    SetBool(TransformEffect::CapsuleUseKey, true);

    struct Case {
        const char* Name;
        const AttributeKey* Key;
        float Value;
    };
    const Case kCases[] = {
        {"NaNFalloffStart", &TransformEffect::FalloffStartYKey, Nan},
        {"NaNSmoothing", &TransformEffect::FalloffSmoothingKey, Nan},
        {"NaNCapsuleRadius", &TransformEffect::CapsuleStartRadiusKey, Nan},
        {"InfiniteCapsuleEnd", &TransformEffect::CapsuleEndYKey, std::numeric_limits<float>::infinity()},
        {"NegativeCapsuleFalloff", &TransformEffect::CapsuleEndFalloffKey, -5.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // The old value is restored after each case, so a failure points to one bad value and not
        // to a mixture.
        const float before = mEffect->Attributes().Get(*c.Key).Get<Float>();
        SetFloat(*mEffect, *c.Key, c.Value);
        for (const Vector3& p : Result()) EXPECT_TRUE(IsFinite(p));
        SetFloat(*mEffect, *c.Key, before);
    }

    // A setup item scaled to nothing has no space to measure the falloff in: nothing moves.
    Scale(*setup, {0, 0, 0});
    EXPECT_FALSE(mEffect->IsActive());
    EXPECT_EQ(Result(), points);
    // The setup item is made valid again before the mesh is flattened, so the second inactive
    // state can come from the mesh alone. It also shows that the effect recovers.
    Scale(*setup, {1, 1, 1});
    EXPECT_TRUE(mEffect->IsActive());
    // A mesh scaled to nothing likewise.
    Scale(*mMesh, {0, 1, 1});
    EXPECT_FALSE(mEffect->IsActive());
    for (const Vector3& p : Result()) EXPECT_TRUE(IsFinite(p));
}

TEST_F(TransformEffectTest, DeletedSetupItemFallsBackToTheMesh) {
    const std::vector<Vector3> points{{0, 0, 0}, {1, 1, 1}, {2, 0, 0}};
    Build(points);
    NullItem* setup = AddSetup({5, 0, 0});
    // The positions tell the two frames apart: measured from the setup item at x = 5 the shift
    // would be 1, measured from the mesh at the origin it is 6.
    AddReference(mEffect, {6, 0, 0});
    ASSERT_EQ(mEffect->GetSetupItem(), setup);
    // Deletion takes two steps: the id is queued, then DeleteItems works through the queue. The
    // setup pointer is not used after this.
    Registry::PendingDelete.insert(setup->Id);
    Registry::DeleteItems();
    Registry::ProcessChanges();
    EXPECT_EQ(mEffect->GetSetupItem(), nullptr);
    // The mesh is the setup frame now: the reference at (6, 0, 0) carries everything by 6.
    const std::vector<Vector3> result = Result();
    for (std::size_t i = 0; i != points.size(); ++i) ExpectNear(result[i], points[i] + Vector3{6, 0, 0}, 1e-5f, std::to_string(i));
}
