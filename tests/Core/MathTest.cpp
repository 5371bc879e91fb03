// MathTest.cpp: the conventions of Core/Math.h (projections, LookAt, composition order, fuzzy
// comparison, ranges, inverses, normal matrix, quaternions).
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "Core/Math.h"

namespace Plastivox {
namespace {

using namespace Literals;

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

void ExpectNear(const Matrix4& actual, const Matrix4& expected, float tolerance = 1e-5f) {
    for (int c = 0; c != 4; ++c)
        for (int r = 0; r != 4; ++r) EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "element [" << c << "][" << r << "]";
}

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// --- Angles and the float values of the rotations -------------------------------------------

TEST(MathTest, DegreesConvertByMultiplyingFirst) {
    EXPECT_EQ(Rad{90.0_degf}.Value, 1.57079637f);
    EXPECT_EQ(Rad{180.0_degf}.Value, Constants::Pi);
    EXPECT_FLOAT_EQ(Deg{Rad{Constants::PiHalf}}.Value, 90.0f);
}

TEST(MathTest, QuarterAndHalfTurnsKeepTheirFloatResidues) {
    // Geometry downstream relies on cos(90 deg) and sin(180 deg) not being exactly zero.
    EXPECT_EQ(Math::RotationZ(90.0_degf)[0][0], -4.37113883e-8f);
    EXPECT_EQ(Math::RotationZ(90.0_degf)[0][1], 1.0f);
    EXPECT_EQ(Math::RotationX(180.0_degf)[1][2], -8.74227766e-8f);
}

TEST(MathTest, AxisRotationsAreCounterClockwise) {
    struct Case { const char* Name; Matrix4 Rotation; Vector3 From; Vector3 To; };
    const Case cases[] = {
        {"XTurnsYToZ", Math::RotationX(90.0_degf), {0, 1, 0}, {0, 0, 1}},
        {"YTurnsZToX", Math::RotationY(90.0_degf), {0, 0, 1}, {1, 0, 0}},
        {"ZTurnsXToY", Math::RotationZ(90.0_degf), {1, 0, 0}, {0, 1, 0}},
        {"AxisAngleX", Math::Rotation(90.0_degf, {1, 0, 0}), {0, 1, 0}, {0, 0, 1}},
        {"AxisAngleDiagonal", Math::Rotation(120.0_degf, Math::Normalized({1, 1, 1})), {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectNear(Math::TransformVector(c.Rotation, c.From), c.To);
    }
}

TEST(MathTest, AxisAngleRotationMatchesTheAxisConstructors) {
    ExpectNear(Math::Rotation(37.0_degf, {1, 0, 0}), Math::RotationX(37.0_degf));
    ExpectNear(Math::Rotation(37.0_degf, {0, 1, 0}), Math::RotationY(37.0_degf));
    ExpectNear(Math::Rotation(37.0_degf, {0, 0, 1}), Math::RotationZ(37.0_degf));
}

TEST(MathDeathTest, RotationAboutAnUnnormalizedAxisAsserts) {
    EXPECT_DEATH(Math::Rotation(90.0_degf, {1, 1, 0}), "Rotation\\(\\): axis \\(1, 1, 0\\) is not normalized");
    EXPECT_DEATH(Math::QuaternionRotation(90.0_degf, {0, 0, 2}), "not normalized");
}

// --- Composition -----------------------------------------------------------------------------

// The item transformation T * Ry * Rx * Rz * S: scale first, then roll (Z), pitch (X), heading
// (Y), then translate.
TEST(MathTest, EulerCompositionAppliesScaleThenZThenXThenYThenTranslation) {
    struct Case {
        const char* Name;
        Vector3 Translation, Scale;
        float H, P, B;  // degrees about Y, X, Z
        Vector3 Point, Expected;
    };
    const Case cases[] = {
        {"Identity", {0, 0, 0}, {1, 1, 1}, 0, 0, 0, {1, 2, 3}, {1, 2, 3}},
        {"TranslationAfterScale", {10, 20, 30}, {2, 3, 4}, 0, 0, 0, {1, 1, 1}, {12, 23, 34}},
        // (2,0,0) -Rz-> (0,2,0) -Rx-> (0,0,2) -Ry-> (2,0,0).
        {"AllQuarterTurns", {10, 20, 30}, {2, 3, 4}, 90, 90, 90, {1, 0, 0}, {12, 20, 30}},
        // Heading only turns +Z toward +X.
        {"HeadingOnly", {0, 0, 0}, {1, 1, 1}, 90, 0, 0, {0, 0, 1}, {1, 0, 0}},
        // Roll happens before pitch: (0,3,0) -Rz-> (-3,0,0), which the pitch leaves alone.
        {"RollBeforePitch", {0, 0, 0}, {1, 3, 1}, 0, 90, 90, {0, 1, 0}, {-3, 0, 0}},
        {"PitchBeforeHeading", {0, 0, 0}, {1, 1, 1}, 90, 90, 0, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Matrix4 m = Math::Translation(c.Translation) * Math::RotationY(Deg{c.H}) * Math::RotationX(Deg{c.P}) *
                          Math::RotationZ(Deg{c.B}) * Math::Scaling(c.Scale);
        ExpectNear(Math::TransformPoint(m, c.Point), c.Expected, 2e-5f);
    }
}

TEST(MathTest, MatrixTimesVectorSumsSequentially) {
    // ((1e8 + 1) - 1e8) + 1 = 1 in float; a pairwise sum (1e8 + 1) + (-1e8 + 1) would give 0.
    Matrix4 m{0.0f};
    m[0][0] = 1e8f;
    m[1][0] = 1.0f;
    m[2][0] = -1e8f;
    m[3][0] = 1.0f;
    EXPECT_EQ(Math::Multiply(m, Vector4{1.0f}).x, 1.0f);
}

TEST(MathTest, TransformPointDividesByWAndTransformVectorIgnoresTranslation) {
    Matrix4 m = Math::Translation({1, 2, 3});
    m[3][3] = 2.0f;
    EXPECT_EQ(Math::TransformPoint(m, {1, 1, 1}), (Vector3{1.0f, 1.5f, 2.0f}));
    EXPECT_EQ(Math::TransformVector(m, {1, 1, 1}), (Vector3{1, 1, 1}));
}

// --- Projections -----------------------------------------------------------------------------

TEST(MathTest, PerspectiveProjectionTakesTheHorizontalFieldOfView) {
    struct Case { const char* Name; float FovDeg, Aspect, Near, Far, M00, M11, M22, M32; };
    const Case cases[] = {
        // [0][0] = 1/tan(fov/2), [1][1] = aspect/tan(fov/2).
        {"Fov90Aspect2", 90, 2, 0.1f, 100, 1, 2, -100.1f / 99.9f, -20.0f / 99.9f},
        {"Fov60Aspect1.5", 60, 1.5f, 1, 10, 1.7320508f, 2.5980762f, -11.0f / 9.0f, -20.0f / 9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Matrix4 p = Math::PerspectiveProjection(Deg{c.FovDeg}, c.Aspect, c.Near, c.Far);
        Matrix4 expected{0.0f};
        expected[0][0] = c.M00;
        expected[1][1] = c.M11;
        expected[2][2] = c.M22;
        expected[2][3] = -1.0f;
        expected[3][2] = c.M32;
        EXPECT_TRUE(Math::FuzzyEqual(p, expected));
        ExpectNear(p, expected);
    }
}

TEST(MathTest, PerspectiveProjectionDiffersFromGlmsVerticalFov) {
    const Matrix4 ours = Math::PerspectiveProjection(90.0_degf, 2.0f, 0.1f, 100.0f);
    const float fovY = 2.0f * std::atan(std::tan(Constants::PiHalf / 2.0f) / 2.0f);
    ExpectNear(ours, glm::perspective(fovY, 2.0f, 0.1f, 100.0f));
    EXPECT_FALSE(Math::FuzzyEqual(ours, glm::perspective(Constants::PiHalf, 2.0f, 0.1f, 100.0f)));
}

TEST(MathTest, BakeProjectionHasTheExpectedBits) {
    const Matrix4 p = Math::PerspectiveProjection(90.0_degf, 1.0f, 0.1f, 10.0f);
    EXPECT_EQ(p[0][0], 1.0f);
    EXPECT_EQ(p[1][1], 1.0f);
    EXPECT_EQ(p[2][2], -1.02020216f);
    EXPECT_EQ(p[3][2], -0.202020213f);
    EXPECT_EQ(p[2][3], -1.0f);
    EXPECT_EQ(p[3][3], 0.0f);
}

TEST(MathTest, InfiniteFarPlane) {
    const Matrix4 p = Math::PerspectiveProjection(90.0_degf, 1.0f, 0.5f, Inf);
    EXPECT_EQ(p[2][2], -1.0f);
    EXPECT_EQ(p[3][2], -1.0f);
    EXPECT_EQ(p[2][3], -1.0f);
    // A point far away lands just short of the far end of the depth range.
    const Vector3 ndc = Math::TransformPoint(p, {0, 0, -1e6f});
    EXPECT_LT(ndc.z, 1.0f);
    EXPECT_NEAR(ndc.z, 1.0f, 1e-5f);
    // The near plane maps to -1.
    EXPECT_FLOAT_EQ(Math::TransformPoint(p, {0, 0, -0.5f}).z, -1.0f);
}

TEST(MathTest, OrthographicProjectionMatchesGlm) {
    ExpectNear(Math::OrthographicProjection({4, 2}, 1, 11), glm::ortho(-2.0f, 2.0f, -1.0f, 1.0f, 1.0f, 11.0f));
}

// --- LookAt ----------------------------------------------------------------------------------

TEST(MathTest, LookAtGivesTheObjectMatrixColumns) {
    struct Case { const char* Name; Vector3 Eye, Target, Up, Right, RealUp, Backward; };
    const Case cases[] = {
        {"DownMinusZ", {0, 0, 5}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"TowardPlusX", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {"OffsetEyeTowardMinusY", {1, 2, 3}, {1, -5, 3}, {0, 0, 1}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        // The up vector is not perpendicular; the real up is recomputed.
        {"TiltedUp", {0, 0, 0}, {0, 0, -1}, {0, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Matrix4 m = Math::LookAt(c.Eye, c.Target, c.Up);
        ExpectNear(Vector3{m[0]}, c.Right);
        ExpectNear(Vector3{m[1]}, c.RealUp);
        ExpectNear(Vector3{m[2]}, c.Backward);
        EXPECT_EQ(Vector3{m[3]}, c.Eye);
        EXPECT_EQ(glm::row(m, 3), (Vector4{0, 0, 0, 1}));
        // It is the inverse of GLM's view matrix.
        ExpectNear(m, glm::inverse(glm::lookAt(c.Eye, c.Target, c.Up)));
        ExpectNear(Math::InvertedRigid(m), glm::lookAt(c.Eye, c.Target, c.Up));
    }
}

TEST(MathTest, LookAtAlongTheUpVectorIsNaN) {
    const Matrix4 m = Math::LookAt({0, 0, 0}, {0, 1, 0}, {0, 1, 0});
    EXPECT_TRUE(std::isnan(m[0][0]));
}

// --- Fuzzy comparison ------------------------------------------------------------------------

TEST(MathTest, FuzzyScalarComparison) {
    struct Case { const char* Name; float A, B; bool Equal; };
    const Case cases[] = {
        {"Same", 1.0f, 1.0f, true},
        {"SignedZeros", 0.0f, -0.0f, true},
        {"ZeroAndTiny", 0.0f, 9e-6f, true},
        {"ZeroAndSmall", 0.0f, 2e-5f, false},
        {"TinyOppositeSigns", 1e-6f, -1e-6f, true},
        // Below epsilon in absolute terms even though they differ by half.
        {"TinyAbsolute", 1e-7f, 2e-7f, true},
        {"NearOne", 1.0f, 1.000001f, true},
        {"OneAndSlightlyMore", 1.0f, 1.0001f, false},
        {"LargeRelative", 1000.0f, 1000.001f, true},
        {"LargeRelativeTooFar", 1000.0f, 1000.1f, false},
        {"HugeRelative", 1e30f, 1.000001e30f, true},
        {"InfinitySame", Inf, Inf, true},
        {"InfinityOpposite", Inf, -Inf, false},
        {"InfinityAndLarge", Inf, 3e38f, false},
        {"NaNItself", NaN, NaN, false},
        {"NaNAndZero", NaN, 0.0f, false},
        {"ZeroAndNaN", 0.0f, NaN, false},
        {"OppositeSigns", 1.0f, -1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Math::FuzzyEqual(c.A, c.B), c.Equal);
        EXPECT_EQ(Math::FuzzyEqual(c.B, c.A), c.Equal) << "not symmetric";
    }
}

TEST(MathTest, FuzzyVectorAndMatrixComparisonNeedsEveryComponent) {
    EXPECT_TRUE(Math::FuzzyEqual(Vector3{1, 2, 3}, Vector3{1.000001f, 2, 3}));
    EXPECT_FALSE(Math::FuzzyEqual(Vector3{1, 2, 3}, Vector3{1, 2, 3.01f}));
    EXPECT_FALSE(Math::FuzzyEqual(Vector4{1, 2, 3, NaN}, Vector4{1, 2, 3, NaN}));
    EXPECT_TRUE(Math::FuzzyEqual(Vector2{0, 0}, Vector2{1e-6f, -1e-6f}));

    Matrix4 a = Math::Translation({1, 2, 3});
    Matrix4 b = a;
    b[3][2] += 1e-6f;
    EXPECT_TRUE(Math::FuzzyEqual(a, b));
    b[1][0] = 0.001f;
    EXPECT_FALSE(Math::FuzzyEqual(a, b));
    Matrix3 c{1.0f};
    Matrix3 d{1.0f};
    d[2][1] = 1e-3f;
    EXPECT_FALSE(Math::FuzzyEqual(c, d));

    EXPECT_TRUE(Math::FuzzyEqual(Range3D{{0, 0, 0}, {1, 1, 1}}, Range3D{{0, 0, 0}, {1, 1, 1.000001f}}));
    EXPECT_FALSE(Math::FuzzyEqual(Range3D{{0, 0, 0}, {1, 1, 1}}, Range3D{{0, 0, 0.1f}, {1, 1, 1}}));
}

TEST(MathTest, ZeroNormalizedAndOrthogonalTests) {
    // IsZero looks at the squared length.
    EXPECT_TRUE(Math::IsZero({1e-3f, 1e-3f, 1e-3f}));
    EXPECT_FALSE(Math::IsZero({0.01f, 0, 0}));
    EXPECT_FALSE(Math::IsZero({NaN, 0, 0}));
    EXPECT_TRUE(Math::IsNormalized({0, 1.000005f, 0}));
    EXPECT_FALSE(Math::IsNormalized({0, 1.0001f, 0}));

    EXPECT_TRUE(Math::IsOrthogonal(Math::RotationScaling(Math::RotationY(33.0_degf) * Math::RotationX(12.0_degf))));
    EXPECT_FALSE(Math::IsOrthogonal(Math::RotationScaling(Math::Scaling({2, 1, 1}))));
    // A positive overlap of two columns fails; a negative one passes.
    const float k = 0.1f, n = std::sqrt(1.0f - k * k);
    EXPECT_FALSE(Math::IsOrthogonal(Matrix3{Vector3{1, 0, 0}, Vector3{k, n, 0}, Vector3{0, 0, 1}}));
    EXPECT_TRUE(Math::IsOrthogonal(Matrix3{Vector3{1, 0, 0}, Vector3{-k, n, 0}, Vector3{0, 0, 1}}));
    // A zero column (zero scale) is not orthogonal, so callers can refuse it.
    EXPECT_FALSE(Math::IsOrthogonal(Math::RotationPart(Math::Scaling({1, 0, 1}))));
}

TEST(MathTest, NormalizationAndMinMax) {
    EXPECT_TRUE(std::isnan(Math::Normalized({0, 0, 0}).x));
    EXPECT_EQ(Math::SafeNormalized({0, 0, 0}, {0, 0, 1}), (Vector3{0, 0, 1}));
    EXPECT_EQ(Math::SafeNormalized({NaN, 0, 0}), (Vector3{0, 0, 0}));
    EXPECT_EQ(Math::SafeNormalized({Inf, 0, 0}), (Vector3{0, 0, 0}));
    EXPECT_EQ(Math::SafeNormalized({0, 3, 0}), (Vector3{0, 1, 0}));
    // NaN in the first argument propagates, in the second it is ignored.
    EXPECT_TRUE(std::isnan(Math::Min(NaN, 1.0f)));
    EXPECT_EQ(Math::Min(1.0f, NaN), 1.0f);
    EXPECT_TRUE(std::isnan(Math::Max(NaN, 1.0f)));
    EXPECT_EQ(Math::Max(1.0f, NaN), 1.0f);
    EXPECT_EQ(Math::Min(Vector3{1, 5, -2}, Vector3{2, 4, -3}), (Vector3{1, 4, -3}));
    EXPECT_EQ(Math::Max(Vector3{1, 5, -2}, Vector3{2, 4, -3}), (Vector3{2, 5, -2}));
}

// --- Ranges ----------------------------------------------------------------------------------

TEST(MathTest, JoinDropsFuzzilyEmptyRanges) {
    const Range3D box{{0, 0, 0}, {1, 1, 1}};
    const Range3D other{{-1, 0.5f, 0.5f}, {0.5f, 2, 0.75f}};
    struct Case { const char* Name; Range3D A, B, Join, PlainJoin; };
    const Case cases[] = {
        {"BothBoxes", box, other, {{-1, 0, 0}, {1, 2, 1}}, {{-1, 0, 0}, {1, 2, 1}}},
        {"EmptyFirst", {}, other, other, {{-1, 0, 0}, {0.5f, 2, 0.75f}}},
        {"EmptySecond", box, {}, box, box},
        {"BothEmpty", {}, {}, {}, {}},
        // A point away from the origin counts as empty too.
        {"PointFirst", {{5, 5, 5}, {5, 5, 5}}, box, box, {{0, 0, 0}, {5, 5, 5}}},
        {"PointSecond", box, {{-3, 0, 0}, {-3, 0, 0}}, box, {{-3, 0, 0}, {1, 1, 1}}},
        {"AlmostPoint", {{2, 2, 2}, {2, 2, 2.000001f}}, box, box, {{0, 0, 0}, {2, 2, 2.000001f}}},
        // Flat in one axis only is not empty.
        {"FlatBox", {{2, 2, 2}, {3, 3, 2}}, box, {{0, 0, 0}, {3, 3, 2}}, {{0, 0, 0}, {3, 3, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Range3D joined = Math::Join(c.A, c.B);
        EXPECT_EQ(joined.Min, c.Join.Min);
        EXPECT_EQ(joined.Max, c.Join.Max);
        const Range3D plain = Math::PlainJoin(c.A, c.B);
        EXPECT_EQ(plain.Min, c.PlainJoin.Min);
        EXPECT_EQ(plain.Max, c.PlainJoin.Max);
    }
}

TEST(MathTest, RangeContainmentAndIntersection) {
    const Range3D box{{0, 0, 0}, {1, 1, 1}};
    EXPECT_TRUE(box.Contains(Vector3{0, 0, 0}));
    EXPECT_FALSE(box.Contains(Vector3{1, 0.5f, 0.5f}));  // half-open
    EXPECT_TRUE(box.Contains(box));                      // closed
    EXPECT_FALSE(box.Contains(Range3D{{0, 0, 0}, {1, 1, 1.5f}}));
    EXPECT_EQ(box.Size(), (Vector3{1, 1, 1}));
    EXPECT_EQ(box.Center(), (Vector3{0.5f, 0.5f, 0.5f}));

    const Range3D touching{{1, 0, 0}, {2, 1, 1}};
    EXPECT_FALSE(Math::Intersects(box, touching));
    EXPECT_EQ(Math::Intersect(box, touching).Max, (Vector3{0, 0, 0}));
    const Range3D overlapping{{0.5f, -1, 0.25f}, {2, 0.5f, 0.75f}};
    EXPECT_TRUE(Math::Intersects(box, overlapping));
    const Range3D overlap = Math::Intersect(box, overlapping);
    EXPECT_EQ(overlap.Min, (Vector3{0.5f, 0, 0.25f}));
    EXPECT_EQ(overlap.Max, (Vector3{1, 0.5f, 0.75f}));
}

// --- Inverses and the normal matrix ----------------------------------------------------------

TEST(MathTest, InvertedUndoesTheTransformation) {
    struct Case { const char* Name; Matrix4 M; };
    const Case cases[] = {
        {"Translation", Math::Translation({1, -2, 3})},
        {"Scaling", Math::Scaling({2, 4, 0.5f})},
        {"Composite", Math::Translation({4, 5, 6}) * Math::RotationY(30.0_degf) * Math::RotationX(-70.0_degf) *
                          Math::Scaling({1, 2, 3})},
        {"Projection", Math::PerspectiveProjection(60.0_degf, 1.5f, 0.1f, 50.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Matrix4 inverse = Math::Inverted(c.M);
        ExpectNear(inverse * c.M, Matrix4{1.0f}, 2e-5f);
        ExpectNear(inverse, glm::inverse(c.M), 2e-5f);
    }
    EXPECT_EQ(Math::Inverted(Math::Translation({1, -2, 3})), Math::Translation({-1, 2, -3}));
}

TEST(MathTest, InvertedOfASingularMatrixIsNotFinite) {
    const Matrix4 inverse = Math::Inverted(Math::Scaling({1, 0, 1}));
    EXPECT_FALSE(std::isfinite(inverse[1][1]));
}

TEST(MathTest, InvertedRigid) {
    const Matrix4 m = Math::Translation({1, 2, 3}) * Math::RotationZ(40.0_degf) * Math::RotationX(10.0_degf);
    ExpectNear(Math::InvertedRigid(m), Math::Inverted(m));
}

TEST(MathDeathTest, InvertedRigidOfAScaledMatrixAsserts) {
    EXPECT_DEATH(Math::InvertedRigid(Math::Scaling({2, 1, 1})), "not a rigid transformation");
    EXPECT_DEATH(Math::RotationNormalized(Math::Scaling({2, 1, 1})), "not orthogonal");
}

TEST(MathTest, ExtractionOfParts) {
    const Matrix4 m = Math::Translation({7, 8, 9}) * Math::RotationY(25.0_degf) * Math::Scaling({2, 3, 4});
    EXPECT_EQ(Math::TranslationPart(m), (Vector3{7, 8, 9}));
    ExpectNear(Math::ScalingPart(m), {2, 3, 4});
    EXPECT_TRUE(Math::FuzzyEqual(Math::RotationPart(m), Math::RotationScaling(Math::RotationY(25.0_degf))));
    // Scaling lengths are never negative.
    ExpectNear(Math::ScalingPart(Math::Scaling({-2, 1, 1})), {2, 1, 1});
}

TEST(MathTest, NormalMatrixIsTheCofactorMatrix) {
    struct Case { const char* Name; Matrix4 M; };
    const Case cases[] = {
        {"Scaling", Math::Scaling({2, 3, 4})},
        {"Rotation", Math::RotationX(30.0_degf) * Math::RotationZ(50.0_degf)},
        {"Composite", Math::Translation({1, 2, 3}) * Math::RotationY(-80.0_degf) * Math::Scaling({0.5f, 2, -1})},
        {"Sheared", Matrix4{Vector4{1, 0.5f, 0, 0}, Vector4{0, 1, 0.25f, 0}, Vector4{0.3f, 0, 2, 0}, Vector4{0, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Matrix3 a = Math::RotationScaling(c.M);
        const Matrix3 n = Math::NormalMatrix(c.M);
        // Columns (b x c, c x a, a x b) ...
        ExpectNear(n[0], glm::cross(a[1], a[2]));
        ExpectNear(n[1], glm::cross(a[2], a[0]));
        ExpectNear(n[2], glm::cross(a[0], a[1]));
        // ... which is the inverse transpose scaled by the determinant, not divided by it.
        const Matrix3 expected = glm::inverseTranspose(a) * glm::determinant(a);
        for (int i = 0; i != 3; ++i) ExpectNear(n[i], expected[i]);
    }
    const Matrix3 scaled = Math::NormalMatrix(Math::Scaling({2, 3, 4}));
    EXPECT_EQ(scaled, (Matrix3{Vector3{12, 0, 0}, Vector3{0, 8, 0}, Vector3{0, 0, 6}}));
}

// --- Quaternions -----------------------------------------------------------------------------

TEST(MathTest, QuaternionStorageAndRotation) {
    const Quaternion q = Math::QuaternionFrom({1, 2, 3}, 4);
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.y, 2.0f);
    EXPECT_EQ(q.z, 3.0f);
    EXPECT_EQ(q.w, 4.0f);
    const Quaternion r = Math::QuaternionRotation(60.0_degf, {0, 1, 0});
    EXPECT_FLOAT_EQ(r.y, 0.5f);
    EXPECT_FLOAT_EQ(r.w, std::sqrt(3.0f) / 2.0f);
    EXPECT_TRUE(Math::FuzzyEqual(Math::ToMatrix(r), Math::RotationScaling(Math::RotationY(60.0_degf))));
}

TEST(MathTest, QuaternionFromMatrix) {
    const float h = std::sqrt(0.5f);
    struct Case { const char* Name; Matrix3 M; Vector4 Expected; };  // (x, y, z, w)
    const Case cases[] = {
        {"Identity", Matrix3{1.0f}, {0, 0, 0, 1}},
        {"QuarterTurnZ", Math::RotationScaling(Math::RotationZ(90.0_degf)), {0, 0, h, h}},
        // Negative trace: the largest diagonal element picks the branch.
        {"HalfTurnX", Matrix3{Vector3{1, 0, 0}, Vector3{0, -1, 0}, Vector3{0, 0, -1}}, {1, 0, 0, 0}},
        {"HalfTurnY", Matrix3{Vector3{-1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, -1}}, {0, 1, 0, 0}},
        {"HalfTurnZ", Matrix3{Vector3{-1, 0, 0}, Vector3{0, -1, 0}, Vector3{0, 0, 1}}, {0, 0, 1, 0}},
        // Tie between the first two diagonal elements: the lower index wins.
        {"HalfTurnDiagonalXY", Matrix3{Vector3{0, 1, 0}, Vector3{1, 0, 0}, Vector3{0, 0, -1}}, {h, h, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Quaternion q = Math::QuaternionFromMatrix(c.M);
        EXPECT_TRUE(Math::FuzzyEqual(Vector4{q.x, q.y, q.z, q.w}, c.Expected))
            << q.x << " " << q.y << " " << q.z << " " << q.w;
        EXPECT_TRUE(Math::FuzzyEqual(Math::ToMatrix(q), c.M));
    }
}

TEST(MathDeathTest, QuaternionFromANonOrthogonalMatrixAsserts) {
    EXPECT_DEATH(Math::QuaternionFromMatrix(Matrix3{2.0f}), "not orthogonal");
}

TEST(MathTest, SlerpIsNotShortestPath) {
    const Quaternion identity = Math::QuaternionFrom({0, 0, 0}, 1);
    const Quaternion quarter = Math::QuaternionRotation(90.0_degf, {0, 0, 1});
    const Quaternion threeQuarters = Math::QuaternionRotation(270.0_degf, {0, 0, 1});
    struct Case { const char* Name; Quaternion A, B; float T; Quaternion Expected; };
    const Case cases[] = {
        {"Start", identity, quarter, 0.0f, identity},
        {"End", identity, quarter, 1.0f, quarter},
        {"Half", identity, quarter, 0.5f, Math::QuaternionRotation(45.0_degf, {0, 0, 1})},
        // Dot product -0.707: no flip, so the long way round through 135 degrees.
        {"LongWay", identity, threeQuarters, 0.5f, Math::QuaternionRotation(135.0_degf, {0, 0, 1})},
        // Near-identical inputs take the linear branch.
        {"Same", quarter, quarter, 0.3f, quarter},
        // Antipodal inputs: the linear branch flips the first, giving -a.
        {"Antipodal", quarter, -quarter, 0.5f, -quarter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Quaternion q = Math::Slerp(c.A, c.B, c.T);
        EXPECT_TRUE(Math::FuzzyEqual(Vector4{q.x, q.y, q.z, q.w}, Vector4{c.Expected.x, c.Expected.y, c.Expected.z,
                                                                          c.Expected.w}))
            << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
}

TEST(MathTest, ColoursAndDefaults) {
    EXPECT_EQ(Color4{}, (Color4{0, 0, 0, 0}));
    EXPECT_EQ(Math::Color4From(Color3{0.25f, 0.5f, 1}), (Color4{0.25f, 0.5f, 1, 1}));
    EXPECT_EQ(Matrix4{}, Matrix4{1.0f});
    EXPECT_EQ(Vector3{}, Vector3{0.0f});
    const Range3D box;
    EXPECT_EQ(box.Min, Vector3{0.0f});
    EXPECT_EQ(box.Max, Vector3{0.0f});
}

}  // namespace
}  // namespace Plastivox
