// EulerAngles.h: EulerAngles and EulerFromMatrix, Shoemake's conversion of a rotation matrix to
// Euler angles (Graphics Gems IV).
#pragma once

#include <cstdint>

namespace Plastivox {

// The axis-order word: bit 0 frame (1 rotating axes), bit 1 repetition, bit 2 odd parity,
// bits 3-4 the first axis as an index into {X, Y, Z, X}.
inline constexpr std::uint32_t EulerOrderZXYStatic = 16;  // static axes: Z, then X, then Y

// The three angles in radians, in the order of the axis-order word.
struct EulerAngles {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    std::uint32_t Order = 0;
};

// matrix: 16 floats in row-major order (row r, column c at 4r + c). Near gimbal lock the last
// angle is 0. For order 16 and R = RotationY(c) x RotationX(b) x RotationZ(a) the result is
// (a, b, c).
EulerAngles EulerFromMatrix(const float* matrix, std::uint32_t order);

}  // namespace Plastivox
