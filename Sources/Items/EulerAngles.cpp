/*
 * Reads three Euler angles from a rotation matrix in one pass: unpack the order word into axes i,
 * j, k, solve as if the axes were static and of even parity, then correct signs and order.
 */
#include "Items/EulerAngles.h"

#include <cfloat>
#include <cmath>

namespace Plastivox {

EulerAngles EulerFromMatrix(const float* matrix, std::uint32_t order) {
    static constexpr int kFirstAxis[4] = {0, 1, 2, 0};
    static constexpr int kNext[4] = {1, 2, 0, 1};
    const bool rotatingFrame = (order & 1u) != 0;
    const bool repetition = ((order >> 1) & 1u) != 0;
    const int parity = static_cast<int>((order >> 2) & 1u);
    const int i = kFirstAxis[(order >> 3) & 3u];
    // Order 16 gives i = 2, j = 0, k = 1; the fourth table entry wraps an index of 3.
    const int j = kNext[i + parity];
    const int k = kNext[i + 1 - parity];
    auto m = [matrix](int row, int column) { return matrix[4 * row + column]; };
    const float threshold = 16.0f * FLT_EPSILON;

    float x, y, z;
    if (repetition) {
        const float sy = std::sqrt(m(i, j) * m(i, j) + m(i, k) * m(i, k));
        if (sy > threshold) {
            x = std::atan2(m(i, j), m(i, k));
            y = std::atan2(sy, m(i, i));
            z = std::atan2(m(j, i), -m(k, i));
        } else {
            x = std::atan2(-m(j, k), m(j, j));
            y = std::atan2(sy, m(i, i));
            z = 0.0f;
        }
    } else {
        const float cy = std::sqrt(m(i, i) * m(i, i) + m(j, i) * m(j, i));
        if (cy > threshold) {
            x = std::atan2(m(k, j), m(k, k));
            y = std::atan2(-m(k, i), cy);
            z = std::atan2(m(j, i), m(i, i));
        } else {
            // With cy near zero, x and z turn about the same axis, so z is fixed at 0 and x takes
            // the whole turn.
            x = std::atan2(-m(j, k), m(j, j));
            y = std::atan2(-m(k, i), cy);
            z = 0.0f;
        }
    }
    if (parity == 1) {
        x = -x;
        y = -y;
        z = -z;
    }
    // Rotating axes apply the angles in reverse, so first and last trade places.
    if (rotatingFrame) {
        const float t = x;
        x = z;
        z = t;
    }
    return {x, y, z, order};
}

}  // namespace Plastivox
