#include "Effects/CapsuleOutline.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace Plastivox;

namespace {

bool AllFinite(std::span<const Vector3> points) {
    for (const Vector3& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
}

}  // namespace

TEST(CapsuleOutlineTest, CountsFollowTheKind) {
    struct Case {
        const char* Name;
        float Length, StartRadius, EndRadius;
        CapsuleOutline::Kind Kind;
        std::uint32_t DrawnIndices;
    };
    constexpr Case kCases[] = {
        {"Constructed", 1.0f, 1.0f, 1.0f, CapsuleOutline::Kind::Tangent, 264},
        // (1 - 0.2)^2 = 0.64 < 1: a rounded cone with its four touching lines.
        {"RoundedCone", 1.0f, 1.0f, 0.2f, CapsuleOutline::Kind::Tangent, 264},
        // (1 - 0.2)^2 = 0.64 >= 0.25: the end sphere lies inside the start sphere.
        {"NestedEndInStart", 0.5f, 1.0f, 0.2f, CapsuleOutline::Kind::Nested, 256},
        {"NestedStartInEnd", 0.5f, 0.2f, 1.0f, CapsuleOutline::Kind::Nested, 256},
        {"CoincidingCentres", 0.0f, 0.5f, 0.5f, CapsuleOutline::Kind::Nested, 256},
        // A start radius of 0 keeps the arc angles defined.
        {"PointStart", 1.0f, 0.0f, 0.5f, CapsuleOutline::Kind::Tangent, 264},
        {"AllZero", 0.0f, 0.0f, 0.0f, CapsuleOutline::Kind::Nested, 256},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CapsuleOutline outline;
        outline.Build(c.Length, c.StartRadius, c.EndRadius);
        EXPECT_EQ(outline.GetKind(), c.Kind);
        EXPECT_EQ(outline.DrawnIndexCount(), c.DrawnIndices);
        // The arrays never change size, so the GL buffers are only ever overwritten.
        EXPECT_EQ(outline.Points().size(), 140u);
        EXPECT_EQ(outline.Indices().size(), 264u);
        EXPECT_TRUE(AllFinite(outline.Points()));
    }
}

TEST(CapsuleOutlineTest, IndicesJoinNeighbouringArcPointsThenTheTouchingLines) {
    CapsuleOutline outline;
    const auto indices = outline.Indices();
    for (std::uint32_t k = 0; k != 32; ++k)
        for (std::uint32_t j = 0; j != 4; ++j) {
            EXPECT_EQ(indices[8 * k + 2 * j], 4 * k + j);
            EXPECT_EQ(indices[8 * k + 2 * j + 1], 4 * k + j + 4);
        }
    for (std::uint32_t j = 0; j != 8; ++j) EXPECT_EQ(indices[256 + j], 132 + j);
}

TEST(CapsuleOutlineTest, RoundedConeTouchesBothCircles) {
    CapsuleOutline outline;
    outline.Build(1.0f, 1.0f, 0.2f);
    // c = 0.8, h = 0.6: P = (-0.6, 0.8), Q = (-0.12, 1.16).
    EXPECT_NEAR(outline.TangentStart().x, -0.6f, 1e-6f);
    EXPECT_NEAR(outline.TangentStart().y, 0.8f, 1e-6f);
    EXPECT_NEAR(outline.TangentEnd().x, -0.12f, 1e-6f);
    EXPECT_NEAR(outline.TangentEnd().y, 1.16f, 1e-6f);

    const auto points = outline.Points();
    // The start arc runs from the mirror of P over the bottom of the start circle to P, the end
    // arc from the mirror of Q over the top of the end circle to Q.
    EXPECT_NEAR(points[0].x, 0.6f, 1e-5f);
    EXPECT_NEAR(points[0].y, 0.8f, 1e-5f);
    EXPECT_NEAR(points[4 * 16].y, -1.0f, 1e-5f);
    EXPECT_NEAR(points[4 * 32].x, -0.6f, 1e-5f);
    EXPECT_NEAR(points[2].x, 0.12f, 1e-5f);
    EXPECT_NEAR(points[2].y, 1.16f, 1e-5f);
    EXPECT_NEAR(points[4 * 16 + 2].y, 1.2f, 1e-5f);
    EXPECT_NEAR(points[4 * 32 + 2].x, -0.12f, 1e-5f);
    // The ZY copies carry the same profile.
    EXPECT_NEAR(points[4 * 7 + 1].z, points[4 * 7].x, 1e-6f);
    EXPECT_NEAR(points[4 * 7 + 1].y, points[4 * 7].y, 1e-6f);
    // Touching lines in the XY plane, then in the ZY plane.
    EXPECT_NEAR(points[132].x, -0.6f, 1e-6f);
    EXPECT_NEAR(points[133].y, 1.16f, 1e-6f);
    EXPECT_NEAR(points[134].x, 0.6f, 1e-6f);
    EXPECT_NEAR(points[136].z, -0.6f, 1e-6f);
    EXPECT_NEAR(points[138].z, 0.6f, 1e-6f);
}

TEST(CapsuleOutlineTest, NestedOutlineIsTheLargerCircleAndKeepsThePointsOfContact) {
    CapsuleOutline outline;
    outline.Build(1.0f, 1.0f, 0.2f);
    const Vector2 p = outline.TangentStart();
    outline.Build(0.5f, 1.0f, 0.2f);
    EXPECT_EQ(outline.TangentStart(), p);
    for (std::size_t i = 0; i != 132; ++i) {
        const Vector3& point = outline.Points()[i];
        // Every arc point lies on the start circle of radius 1, in the XY or the ZY plane.
        EXPECT_NEAR(std::hypot(point.x + point.z, point.y), 1.0f, 1e-5f) << i;
    }
}
