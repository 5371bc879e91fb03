/*
 * Checks a capsule-shaped weight that is 1 inside an inner volume, 0 outside an outer one and
 * linear in the band between, against values worked out by hand and a sampled model of the volume.
 * A falloff object is given its shape through Setup first and is then asked for weights, outlines
 * or its frame. Easing is a separate static step on a finished weight, so tests of eased values
 * chain Weight and Ease. The last test runs the same points through the column form, using Weight
 * followed by Ease as its reference.
 */
#include "Effects/CapsuleFalloff.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

using namespace Plastivox;

namespace {

constexpr float Nan = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Exact membership of the convex hull of the spheres (a, ra) and (b, rb): inside when some
// sphere of the linear blend between them holds the point.
bool InsideHull(const Vector3& p, const Vector3& a, float ra, const Vector3& b, float rb) {
    // The blend is sampled at 401 spheres, so the result can miss a thin sliver between two
    // neighbours but never claims a point beyond the hull. For equal radii of 0.5 with centres 1
    // apart the shortfall is about 1.6e-6, far below the 0.002 margins the caller uses. A negative
    // radius holds no point, since a length is never below zero.
    for (int i = 0; i <= 400; ++i) {
        const float t = static_cast<float>(i) / 400.0f;
        const Vector3 centre = a + (b - a) * t;
        const float radius = ra + (rb - ra) * t;
        if (glm::length(p - centre) <= radius) return true;
    }
    return false;
}

}  // namespace

TEST(CapsuleFalloffTest, WeightsOfTheDefaultCapsule) {
    // Centres (0, 0, 0) and (0, 1, 0), radii 0.5, falloffs 0.25: inner radii 0.375.
    CapsuleFalloff falloff;
    // An empty initialiser means the default shape, so the expected weights below also pin those
    // defaults. Changing one of them breaks this test and the others that call Setup this way.
    falloff.Setup({});
    struct Case {
        const char* Name;
        Vector3 Point;
        float Weight;
    };
    // Between the centres the weight is (0.5 - distance from the axis) / 0.125, so 0.4375 gives
    // 0.0625 / 0.125 = 0.5. Past a centre the distance is taken from that centre: y = 1.4375 is
    // 0.4375 above the end centre and gives 0.5 again.
    const Case kCases[] = {
        {"OnTheAxisInside", {0.0f, 0.5f, 0.0f}, 1.0f},
        {"HalfWayThroughTheFalloff", {0.4375f, 0.5f, 0.0f}, 0.5f},
        {"HalfWayOtherSide", {0.0f, 0.5f, -0.4375f}, 0.5f},
        {"OnTheInnerSurface", {0.375f, 0.5f, 0.0f}, 1.0f},
        {"OnTheOuterSurface", {0.5f, 0.5f, 0.0f}, 0.0f},
        {"OutsideTheCone", {0.6f, 0.5f, 0.0f}, 0.0f},
        {"BelowTheStartCentre", {0.0f, -0.4375f, 0.0f}, 0.5f},
        {"AboveTheEndCentre", {0.0f, 1.4375f, 0.0f}, 0.5f},
        {"OnTheStartCentre", {0.0f, 0.0f, 0.0f}, 1.0f},
        {"BeyondTheStartCap", {0.0f, -0.5001f, 0.0f}, 0.0f},
        {"FarAway", {100.0f, -50.0f, 3.0f}, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // The band is only 0.125 wide, so a rounding error in the distance grows eightfold in the
        // weight; the tolerance leaves room for that.
        EXPECT_NEAR(falloff.Weight(c.Point), c.Weight, 1e-5f);
    }
}

TEST(CapsuleFalloffTest, Easing) {
    struct Case {
        const char* Name;
        CapsuleEase Ease;
        float Weight, Eased;
    };
    // One half maps to itself under both Linear and Smooth, so the quarter row is what tells them
    // apart: 10/64 - 15/256 + 6/1024 = 0.103515625. The rows at -0.5 and 1.5 require inputs
    // outside 0..1 to end at 0 and 1.
    constexpr Case kCases[] = {
        {"LinearHalf", CapsuleEase::Linear, 0.5f, 0.5f},   {"SmoothHalf", CapsuleEase::Smooth, 0.5f, 0.5f},
        {"CurvatureHalf", CapsuleEase::Curvature, 0.5f, 0.875f}, {"SmoothQuarter", CapsuleEase::Smooth, 0.25f, 0.103515625f},
        {"SmoothBelow", CapsuleEase::Smooth, -0.5f, 0.0f}, {"SmoothAbove", CapsuleEase::Smooth, 1.5f, 1.0f},
        {"CurvatureZero", CapsuleEase::Curvature, 0.0f, 0.0f}, {"CurvatureOne", CapsuleEase::Curvature, 1.0f, 1.0f},
        // The polynomial rounds to 1 + 2^-23 here.
        {"SmoothJustBelowOne", CapsuleEase::Smooth, 0.99535805f, 1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_NEAR(CapsuleFalloff::Ease(c.Weight, c.Ease), c.Eased, 1e-6f);
        // The near check alone would accept 1 + 2^-23, which is only about 1.2e-7 too large. This
        // line is what demands that the eased weight never exceeds 1.
        EXPECT_LE(CapsuleFalloff::Ease(c.Weight, c.Ease), 1.0f);
    }
    // The default point half way through the falloff, eased.
    CapsuleFalloff falloff;
    falloff.Setup({});
    const float w = falloff.Weight({0.4375f, 0.5f, 0.0f});
    EXPECT_NEAR(CapsuleFalloff::Ease(w, CapsuleEase::Smooth), 0.5f, 1e-5f);
    EXPECT_NEAR(CapsuleFalloff::Ease(w, CapsuleEase::Curvature), 0.875f, 1e-5f);
}

TEST(CapsuleFalloffTest, StraightCapsuleHasTheSameProfileAlongTheAxis) {
    CapsuleFalloff falloff;
    falloff.Setup({});
    // These heights all lie between the two centres, where equal radii make the volume a cylinder
    // and only the distance from the axis counts.
    for (float y : {0.05f, 0.3f, 0.5f, 0.7f, 0.95f}) {
        SCOPED_TRACE(y);
        EXPECT_NEAR(falloff.Weight({0.4375f, y, 0.0f}), 0.5f, 1e-5f);
        // The distance 0.45 gives (0.5 - 0.45) / 0.125 = 0.4. Measuring along Z here and along X
        // above also shows that the profile is round.
        EXPECT_NEAR(falloff.Weight({0.0f, y, 0.45f}), 0.4f, 1e-5f);
    }
}

TEST(CapsuleFalloffTest, FollowsAnAxisInAnyDirection) {
    // The capsule from (1, 2, 3) along (2, -1, 2)/3 with length 3; a point half way up, offset
    // across the axis by 0.4375 must weigh 0.5 like the default capsule's.
    CapsuleShape shape;
    shape.Start = {1.0f, 2.0f, 3.0f};
    shape.End = {3.0f, 1.0f, 5.0f};
    CapsuleFalloff falloff;
    falloff.Setup(shape);
    // The difference of the centres is (2, -1, 2), whose length is 3, so this is already a unit
    // vector and multiples of it are distances.
    const Vector3 axis = (shape.End - shape.Start) / 3.0f;
    // The cross product is perpendicular to the axis, and not zero because the axis is not
    // parallel to X. Another choice of centres must keep that, or normalize would divide by zero.
    const Vector3 across = glm::normalize(glm::cross(axis, Vector3{1.0f, 0.0f, 0.0f}));
    EXPECT_NEAR(falloff.Weight(shape.Start + axis * 1.5f + across * 0.4375f), 0.5f, 1e-5f);
    EXPECT_NEAR(falloff.Weight(shape.Start + axis * 1.5f), 1.0f, 1e-6f);
    // Beyond the end centre the rounded cap decides, with the same band: 0.4375 from the centre is
    // half way from 0.375 to 0.5.
    EXPECT_NEAR(falloff.Weight(shape.End + axis * 0.4375f), 0.5f, 1e-5f);

    // An axis along Z has a frame too.
    shape.Start = {0.0f, 0.0f, 0.0f};
    shape.End = {0.0f, 0.0f, 1.0f};
    CapsuleFalloff alongZ;
    alongZ.Setup(shape);
    EXPECT_NEAR(alongZ.Weight({0.4375f, 0.0f, 0.5f}), 0.5f, 1e-5f);
    EXPECT_NEAR(alongZ.Weight({0.0f, 0.0f, -0.4375f}), 0.5f, 1e-5f);
}

// Every point outside the outer volume weighs 0 and every point inside the inner one 1, for
// rounded cones, nested spheres (either way round) and coinciding centres.
TEST(CapsuleFalloffTest, NothingOutsideTheVolumeWhateverTheNesting) {
    struct Case {
        const char* Name;
        float EndY, StartRadius, EndRadius, StartFalloff, EndFalloff;
    };
    // A sphere is nested when the centre distance plus its radius does not exceed the other
    // radius: EndInsideStart has 0.5 + 0.2 < 1. In OuterNestedInnerTangent the outer end sphere
    // just touches the start sphere from inside (0.5 + 0.5 = 1), while both inner radii are 0.5
    // and form a cylinder.
    constexpr Case kCases[] = {
        {"RoundedCone", 1.0f, 1.0f, 0.2f, 0.25f, 0.25f},
        {"WideEnd", 1.0f, 0.1f, 0.8f, 0.5f, 0.1f},
        {"EndInsideStart", 0.5f, 1.0f, 0.2f, 0.25f, 0.25f},
        {"StartInsideEnd", 0.5f, 0.2f, 1.0f, 0.25f, 0.25f},
        {"OuterNestedInnerTangent", 0.5f, 1.0f, 0.5f, 0.5f, 0.0f},
        {"NoFalloffNested", 0.5f, 1.0f, 0.2f, 0.0f, 0.0f},
        {"CoincidingCentres", 0.0f, 0.6f, 0.3f, 0.25f, 0.25f},
        {"FullFalloff", 1.0f, 0.5f, 0.5f, 1.0f, 1.0f},
        {"LargeStartNearSmallEnd", 1.0f, 1.0f, 0.1f, 0.25f, 0.25f},
    };
    // The fixed seed repeats the same points on each run with a given standard library, so a
    // failure can be reproduced. The exact values may differ between libraries, as the
    // distribution's algorithm is not prescribed.
    std::mt19937 random{7};
    std::uniform_real_distribution<float> coordinate{-1.5f, 2.5f};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CapsuleShape shape;
        shape.End = {0.0f, c.EndY, 0.0f};
        shape.StartRadius = c.StartRadius;
        shape.EndRadius = c.EndRadius;
        shape.StartFalloff = c.StartFalloff;
        shape.EndFalloff = c.EndFalloff;
        CapsuleFalloff falloff;
    falloff.Setup(shape);
        // The falloff is the share of the radius taken up by the band. WideEnd gets inner radii
        // 0.1 * 0.5 = 0.05 and 0.8 * 0.9 = 0.72.
        const float innerStart = c.StartRadius * (1.0f - c.StartFalloff);
        const float innerEnd = c.EndRadius * (1.0f - c.EndFalloff);
        int inside = 0;
        for (int i = 0; i != 2000; ++i) {
            // Braces evaluate the three draws from left to right, which keeps the coordinates in a
            // defined order; arguments in parentheses would not.
            const Vector3 p{coordinate(random), coordinate(random), coordinate(random) * 0.5f};
            const float w = falloff.Weight(p);
            ASSERT_GE(w, 0.0f);
            ASSERT_LE(w, 1.0f);
            // Points within rounding of a surface are left out of the exact checks.
            const Vector3 nudge = p * 0.002f;
            // The start centre is the origin, so the nudge moves p along the line from that centre
            // by 0.2% of its distance. Close to the origin that is next to nothing, and the radii
            // grown by 0.002 provide the margin instead.
            if (!InsideHull(p - nudge, shape.Start, c.StartRadius, shape.End, c.EndRadius) &&
                !InsideHull(p + nudge, shape.Start, c.StartRadius, shape.End, c.EndRadius) &&
                !InsideHull(p, shape.Start, c.StartRadius + 0.002f, shape.End, c.EndRadius + 0.002f)) {
                ASSERT_EQ(w, 0.0f) << p.x << " " << p.y << " " << p.z;
            }
            // The shrunk radii keep the point clear of the inner surface. With FullFalloff they
            // become -0.002 and no point qualifies.
            if (InsideHull(p, shape.Start, innerStart - 0.002f, shape.End, innerEnd - 0.002f)) {
                ASSERT_EQ(w, 1.0f) << p.x << " " << p.y << " " << p.z;
                ++inside;
            }
        }
        // Guards against a pass in which no point ever reached the check for weight 1. Shapes with
        // a thin or empty inner start, such as WideEnd with 0.05, are excused because random
        // points may miss them.
        if (innerStart > 0.1f) {
            EXPECT_GT(inside, 0);
        }
    }
}

TEST(CapsuleFalloffTest, InsideALargeStartSphereNearASmallEndCentre) {
    // Radii 1 and 0.1 one apart: the point 0.9 from the start centre at 50 degrees from the axis
    // lies in the start sphere's falloff band (inner radius 0.75, beyond the touching lines) but
    // nearer the end centre, whose small sphere does not hold it.
    CapsuleShape shape;
    shape.StartRadius = 1.0f;
    shape.EndRadius = 0.1f;
    CapsuleFalloff falloff;
    falloff.Setup(shape);
    // The touching lines leave the start sphere at acos(0.9), about 26 degrees, for the outer
    // shape and at acos(0.675), about 47.5 degrees, for the inner one. At 50 degrees the point is
    // past both, so the start sphere alone sets its weight.
    const float angle = 50.0f * Constants::Pi / 180.0f;
    const Vector3 p = Vector3{std::sin(angle), std::cos(angle), 0.0f} * 0.9f;
    // States the premise of the case: the end centre is about 0.81 away and the start centre 0.9.
    // If edited numbers broke this, the test would no longer cover a point nearer the small
    // sphere.
    ASSERT_LT(glm::length(p - shape.End), glm::length(p));
    // Measured from the start centre, (1 - 0.9) / (1 - 0.75) = 0.4.
    EXPECT_NEAR(falloff.Weight(p), 0.4f, 1e-4f);
}

TEST(CapsuleFalloffTest, EdgeOfTheFalloffWithoutFalloff) {
    // With both falloffs 0 the inner and outer shapes are the same: the volume is fully weighted
    // up to its surface, with no division by the empty falloff band.
    CapsuleShape shape;
    shape.StartFalloff = 0.0f;
    shape.EndFalloff = 0.0f;
    CapsuleFalloff falloff;
    falloff.Setup(shape);
    // A point exactly on the surface counts as inside here, whereas with a falloff the outer
    // surface weighs 0.
    EXPECT_EQ(falloff.Weight({0.5f, 0.5f, 0.0f}), 1.0f);
    EXPECT_EQ(falloff.Weight({0.4999f, 0.5f, 0.0f}), 1.0f);
    EXPECT_EQ(falloff.Weight({0.5001f, 0.5f, 0.0f}), 0.0f);
}

TEST(CapsuleFalloffTest, NoNaNFromAnySetting) {
    struct Case {
        const char* Name;
        CapsuleShape Shape;
        bool Empty;
    };
    // Negative radii and falloffs out of range must still give a usable shape, while values that
    // are not finite make it empty. The centres of HugeCentres are finite, but their difference of
    // 6e38 overflows a float to infinity, so that shape is empty too.
    const Case kCases[] = {
        {"ZeroRadii", {{0, 0, 0}, {0, 1, 0}, 0.0f, 0.0f, 0.25f, 0.25f}, false},
        {"NegativeRadii", {{0, 0, 0}, {0, 1, 0}, -1.0f, -0.5f, 0.25f, 0.25f}, false},
        {"FalloffsOutOfRange", {{0, 0, 0}, {0, 1, 0}, 0.5f, 0.5f, -3.0f, 7.0f}, false},
        {"SameCentres", {{1, 1, 1}, {1, 1, 1}, 0.5f, 0.5f, 0.25f, 0.25f}, false},
        {"SameCentresZeroRadii", {{1, 1, 1}, {1, 1, 1}, 0.0f, 0.0f, 0.0f, 0.0f}, false},
        {"NaNRadius", {{0, 0, 0}, {0, 1, 0}, Nan, 0.5f, 0.25f, 0.25f}, true},
        {"InfiniteCentre", {{0, Inf, 0}, {0, 1, 0}, 0.5f, 0.5f, 0.25f, 0.25f}, true},
        {"NaNFalloff", {{0, 0, 0}, {0, 1, 0}, 0.5f, 0.5f, Nan, 0.25f}, true},
        {"HugeCentres", {{-3e38f, 0, 0}, {3e38f, 0, 0}, 0.5f, 0.5f, 0.25f, 0.25f}, true},
    };
    const Vector3 points[] = {{0, 0, 0}, {0, 0.5f, 0}, {0.25f, 0.5f, 0}, {1, 1, 1}, {0, -0.3f, 0}, {3, -2, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CapsuleFalloff falloff;
    falloff.Setup(c.Shape);
        EXPECT_EQ(falloff.IsEmpty(), c.Empty);
        for (const Vector3& p : points) {
            const float w = falloff.Weight(p);
            EXPECT_GE(w, 0.0f);
            EXPECT_LE(w, 1.0f);
            if (c.Empty) {
                EXPECT_EQ(w, 0.0f);
            }
        }
        // A single sum covers three coordinates, because a NaN or an infinity in one of them
        // leaves the sum not finite.
        for (const Vector3& p : falloff.OuterOutline().Points()) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z));
    }
    // Zero radii on a segment: only the axis segment itself is inside.
    CapsuleFalloff line;
    // Relies on ZeroRadii staying the first row of the table.
    line.Setup(kCases[0].Shape);
    EXPECT_EQ(line.Weight({0.0f, 0.5f, 0.0f}), 1.0f);
    EXPECT_EQ(line.Weight({0.01f, 0.5f, 0.0f}), 0.0f);
}

TEST(CapsuleFalloffTest, FrameStartsAtTheStartCentreWithYAlongTheAxis) {
    CapsuleShape shape;
    shape.Start = {1.0f, 0.0f, 0.0f};
    shape.End = {1.0f, 0.0f, -2.0f};
    CapsuleFalloff falloff;
    falloff.Setup(shape);
    EXPECT_FLOAT_EQ(falloff.Length(), 2.0f);
    const Vector3 origin = Math::TransformPoint(falloff.Frame(), Vector3{0.0f});
    // The frame keeps lengths unscaled: y = 2 in the frame is 2 units along the axis and so lands
    // on the end centre.
    const Vector3 up = Math::TransformPoint(falloff.Frame(), Vector3{0.0f, 2.0f, 0.0f});
    EXPECT_NEAR(glm::length(origin - shape.Start), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(up - shape.End), 0.0f, 1e-6f);
    EXPECT_TRUE(Math::FuzzyEqual(falloff.Inverse() * falloff.Frame(), Matrix4{1.0f}));
}

TEST(CapsuleFalloffTest, AxisFrameColumns) {
    const Matrix3 frame = AxisFrame({0.0f, 2.0f, 0.0f});
    EXPECT_TRUE(Math::FuzzyEqual(frame[0], Vector3{1, 0, 0}));
    EXPECT_TRUE(Math::FuzzyEqual(frame[1], Vector3{0, 1, 0}));
    // The third column is -Z although X cross Y is +Z, so this frame is mirrored, with determinant
    // -1. Code that takes it for a pure rotation would get the handedness wrong.
    EXPECT_TRUE(Math::FuzzyEqual(frame[2], Vector3{0, 0, -1}));
    // The directions have lengths 1, 3 and the square root of 3, so the second column must be
    // normalised by the function itself.
    for (const Vector3& d : {Vector3{0, 0, 1}, Vector3{0, 0, -3}, Vector3{1, 1, 1}}) {
        const Matrix3 m = AxisFrame(d);
        EXPECT_TRUE(Math::IsOrthogonal(m));
        EXPECT_TRUE(Math::FuzzyEqual(m[1], glm::normalize(d)));
    }
    // A zero vector or a NaN gives no direction, and the identity is the agreed answer for both.
    EXPECT_TRUE(Math::FuzzyEqual(AxisFrame({0, 0, 0}), Matrix3{1.0f}));
    EXPECT_TRUE(Math::FuzzyEqual(AxisFrame({Nan, 0, 0}), Matrix3{1.0f}));
}

// The column form gives Ease(Weight(q)) to the bit, for every kind of shape (rounded cones,
// nested spheres either way round, no touching line inside, zero radii, coinciding centres,
// settings out of range or not finite) and every kind of point: on the axis, at the centres, on
// the inner and outer surfaces (the outlines' points), scattered through and around the volume,
// far away and not finite.
TEST(CapsuleFalloffTest, ColumnWeightsAreThoseOfWeight) {
    struct Case {
        const char* Name;
        CapsuleShape Shape;
    };
    // Several rows sit on a boundary between cases. InnerNestedOuterTangent has inner radii 0.1
    // and 0.6 with centres 0.5 apart, so the inner start just touches the inner end from inside,
    // while the outer spheres are not nested (0.5 + 0.6 > 1). In AlmostOneSphere the end sphere
    // sticks out of the start sphere by about 1e-7.
    const Case kCases[] = {
        {"Default", {}},
        {"RoundedCone", {{0, 0, 0}, {0, 1, 0}, 1.0f, 0.2f, 0.25f, 0.25f}},
        {"WideEndTilted", {{0.2f, -0.1f, 0.3f}, {0.9f, 0.4f, -0.5f}, 0.1f, 0.8f, 0.5f, 0.1f}},
        {"AlongZ", {{0, 0, 0}, {0, 0, -1.5f}, 0.4f, 0.6f, 0.3f, 0.6f}},
        {"EndInsideStart", {{0, 0, 0}, {0.5f, 0, 0}, 1.0f, 0.2f, 0.25f, 0.25f}},
        {"StartInsideEnd", {{0, 0, 0}, {0, 0.5f, 0}, 0.2f, 1.0f, 0.25f, 0.25f}},
        {"OuterNestedInnerTangent", {{0, 0, 0}, {0, 0.5f, 0}, 1.0f, 0.5f, 0.5f, 0.0f}},
        {"InnerNestedOuterTangent", {{0, 0, 0}, {0, 0.5f, 0}, 1.0f, 0.6f, 0.9f, 0.0f}},
        {"AlmostOneSphere", {{0, 0, 0}, {0, 0.5f, 0}, 1.0f, 0.5f + 1.0e-7f, 0.25f, 0.25f}},
        {"LargeStartNearSmallEnd", {{0, 0, 0}, {0, 1, 0}, 1.0f, 0.1f, 0.25f, 0.25f}},
        {"NoFalloff", {{0, 0, 0}, {0, 1, 0}, 0.5f, 0.5f, 0.0f, 0.0f}},
        {"FullFalloff", {{0, 0, 0}, {0, 1, 0}, 0.5f, 0.3f, 1.0f, 1.0f}},
        {"FalloffsOutOfRange", {{0, 0, 0}, {0, 1, 0}, 0.5f, 0.5f, -3.0f, 7.0f}},
        {"ZeroRadii", {{0, 0, 0}, {0, 1, 0}, 0.0f, 0.0f, 0.25f, 0.25f}},
        {"ZeroStartRadius", {{0, 0, 0}, {0, 1, 0}, 0.0f, 0.5f, 0.25f, 0.25f}},
        {"NegativeRadii", {{0, 0, 0}, {0, 1, 0}, -1.0f, -0.5f, 0.25f, 0.25f}},
        {"SameCentres", {{0.3f, 0.2f, 0.1f}, {0.3f, 0.2f, 0.1f}, 0.6f, 0.3f, 0.25f, 0.25f}},
        {"SameCentresZeroRadii", {{0, 0, 0}, {0, 0, 0}, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"VeryShort", {{0, 0, 0}, {0, 1.0e-6f, 0}, 0.5f, 0.4f, 0.25f, 0.25f}},
        {"Huge", {{-1.0e4f, 0, 0}, {1.0e4f, 0, 0}, 5.0e3f, 1.0e3f, 0.5f, 0.5f}},
        {"NaNRadius", {{0, 0, 0}, {0, 1, 0}, Nan, 0.5f, 0.25f, 0.25f}},
        {"InfiniteCentre", {{0, Inf, 0}, {0, 1, 0}, 0.5f, 0.5f, 0.25f, 0.25f}},
        {"NaNFalloff", {{0, 0, 0}, {0, 1, 0}, 0.5f, 0.5f, Nan, 0.25f}},
        {"HugeCentres", {{-3e38f, 0, 0}, {3e38f, 0, 0}, 0.5f, 0.5f, 0.25f, 0.25f}},
    };
    constexpr CapsuleEase kEases[] = {CapsuleEase::Linear, CapsuleEase::Smooth, CapsuleEase::Curvature};
    // One engine serves all shapes in turn, so inserting a row changes the scattered points of the
    // rows after it.
    std::mt19937 random{11};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CapsuleFalloff falloff;
        falloff.Setup(c.Shape);
        // The way into the frame must not divide (the columns leave the divide by w out).
        const Matrix4& inverse = falloff.Inverse();
        // Matrices are indexed by column first, so these four elements are the bottom row. The
        // check also covers the empty shapes.
        EXPECT_EQ((Vector4{inverse[0][3], inverse[1][3], inverse[2][3], inverse[3][3]}), (Vector4{0.0f, 0.0f, 0.0f, 1.0f}));
        const Vector3 start = c.Shape.Start, end = c.Shape.End;
        // The extreme points aim at single precision limits: the square of 3e38 overflows and that
        // of 1e-30 underflows to zero.
        std::vector<Vector3> points = {start, end, (start + end) * 0.5f, start + (start - end), end + (end - start),
                                       Vector3{1.0e6f, -3.0e5f, 2.0f}, Vector3{Nan, 0, 0}, Vector3{0, Inf, 0},
                                       Vector3{0, 0, -Inf}, Vector3{3.0e38f, 3.0e38f, 0}, Vector3{1.0e-30f, 0, 0}};
        // Along the axis and beyond both ends, and on both outlines (each a hair in and out).
        for (int i = -10; i <= 20; ++i) points.push_back(start + (end - start) * (static_cast<float>(i) / 10.0f));
        // Outline points are in the capsule's own frame and must be transformed before use.
        // Scaling only x and z moves them 0.1% across the axis and leaves their height alone.
        for (const CapsuleOutline* outline : {&falloff.OuterOutline(), &falloff.InnerOutline()})
            for (const Vector3& p : outline->Points())
                for (float scale : {1.0f, 0.999f, 1.001f})
                    points.push_back(Math::TransformPoint(falloff.Frame(), Vector3{p.x * scale, p.y, p.z * scale}));
        // Scattered through a box around the shape.
        const float reach = std::isfinite(c.Shape.StartRadius + c.Shape.EndRadius)
                                ? std::max(std::fabs(c.Shape.StartRadius), std::fabs(c.Shape.EndRadius)) + 0.5f
                                : 1.0f;
        // The bounds must be finite for the distribution to be valid, hence the fallback reach of
        // 1 for a NaN radius. Absolute values keep the reach positive for negative radii.
        std::uniform_real_distribution<float> offset{-reach, reach};
        std::uniform_real_distribution<float> fraction{-0.3f, 1.3f};
        for (int i = 0; i != 500; ++i) {
            // If the length is not finite, points scatter around the origin, since a position
            // along such an axis would be useless.
            const Vector3 onAxis = std::isfinite(glm::length(end - start)) ? start + (end - start) * fraction(random)
                                                                            : Vector3{0.0f};
            points.push_back(onAxis + Vector3{offset(random), offset(random), offset(random)});
        }

        std::vector<float> xs, ys, zs;
        for (const Vector3& p : points) {
            xs.push_back(p.x);
            ys.push_back(p.y);
            zs.push_back(p.z);
        }
        for (CapsuleEase ease : kEases) {
            SCOPED_TRACE(static_cast<int>(ease));
            // The prefill of -1 is no valid weight, so an element the call failed to write is
            // caught.
            std::vector<float> weights(points.size(), -1.0f);
            falloff.EasedWeights(xs.data(), ys.data(), zs.data(), points.size(), ease, weights.data());
            for (std::size_t k = 0; k != points.size(); ++k) {
                const float expected = CapsuleFalloff::Ease(falloff.Weight(points[k]), ease);
                // Comparing bits is stricter than comparing floats, which would let 0 and -0 pass
                // as equal.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(weights[k]), std::bit_cast<std::uint32_t>(expected))
                    << "at " << points[k].x << " " << points[k].y << " " << points[k].z << ": " << weights[k]
                    << " against " << expected;
                ASSERT_GE(weights[k], 0.0f);
                ASSERT_LE(weights[k], 1.0f);
            }
        }
    }
}
