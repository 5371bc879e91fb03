// EulerAnglesTest.cpp: Shoemake's matrix-to-Euler conversion in the order the transform
// attributes are composed.
#include <gtest/gtest.h>

#include "Core/Math.h"
#include "Items/EulerAngles.h"

namespace Plastivox {
namespace {

// Row-major 16 floats of a column-major matrix.
struct RowMajor {
    float Values[16];
    explicit RowMajor(const Matrix4& m) {
        for (int r = 0; r != 4; ++r)
            for (int c = 0; c != 4; ++c) Values[4 * r + c] = m[c][r];
    }
};

TEST(EulerAnglesTest, OrderSixteenGivesZThenXThenY) {
    const Matrix4 rotation = Math::RotationY(Deg{30.0f}) * Math::RotationX(Deg{20.0f}) * Math::RotationZ(Deg{10.0f});
    const EulerAngles angles = EulerFromMatrix(RowMajor{rotation}.Values, EulerOrderZXYStatic);
    EXPECT_NEAR(angles.X, Rad{Deg{10.0f}}.Value, 1e-5f);
    EXPECT_NEAR(angles.Y, Rad{Deg{20.0f}}.Value, 1e-5f);
    EXPECT_NEAR(angles.Z, Rad{Deg{30.0f}}.Value, 1e-5f);
    EXPECT_EQ(angles.Order, 16u);
}

TEST(EulerAnglesTest, IdentityGivesZeros) {
    const EulerAngles angles = EulerFromMatrix(RowMajor{Matrix4{1.0f}}.Values, EulerOrderZXYStatic);
    EXPECT_EQ(angles.X, 0.0f);
    EXPECT_EQ(angles.Y, 0.0f);
    EXPECT_EQ(angles.Z, 0.0f);
}

TEST(EulerAnglesTest, GimbalLockSetsTheLastAngleToZero) {
    // The middle rotation of 90 degrees about X aligns the first and the last axis.
    const Matrix4 rotation = Math::RotationY(Deg{30.0f}) * Math::RotationX(Deg{90.0f}) * Math::RotationZ(Deg{10.0f});
    const EulerAngles angles = EulerFromMatrix(RowMajor{rotation}.Values, EulerOrderZXYStatic);
    EXPECT_NEAR(angles.Y, Rad{Deg{90.0f}}.Value, 1e-3f);
    EXPECT_EQ(angles.Z, 0.0f);
    EXPECT_TRUE(std::isfinite(angles.X));
}

}  // namespace
}  // namespace Plastivox
