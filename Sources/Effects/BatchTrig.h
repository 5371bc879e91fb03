// BatchTrig.h: SinCosInRange, a branch-free sine and cosine, and Select, a branch-free choice,
// for the batch loops of the deform effects: a call to the library's sinf/cosf, or a choice the
// compiler turns into a branch around floating-point work, keeps a loop one vertex at a time.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace Plastivox {

// Beyond this magnitude the three-part reduction by pi/2 loses accuracy; callers take the
// library's functions there (and for NaN).
constexpr float SinCosInRangeLimit = 8192.0f;

// condition ? a : b, chosen on the bits so that no branch (and no speculated floating-point
// operation) is involved.
inline float Select(bool condition, float a, float b) {
    const std::uint32_t mask = 0u - static_cast<std::uint32_t>(condition);
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & mask) | (std::bit_cast<std::uint32_t>(b) & ~mask));
}

// sin x and cos x for |x| <= SinCosInRangeLimit, within about one unit in the last place of the
// library's: x reduced by the nearest multiple of pi/2 (pi/2 split in three so the products are
// exact), then the minimax polynomials of sin and cos on [-pi/4, pi/4], swapped and negated by the
// quadrant.
inline void SinCosInRange(float x, float& sine, float& cosine) {
    const float y = x * 0.63661977236758134f;
    const std::int32_t j = static_cast<std::int32_t>(y + std::copysign(0.5f, y));
    const float fj = static_cast<float>(j);
    const float r = ((x - fj * 1.5703125f) - fj * 4.837512969970703125e-4f) - fj * 7.54978995489188216e-8f;
    const float z = r * r;
    const float s = ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * r + r;
    const float c =
        ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f) * z * z - 0.5f * z + 1.0f;
    const bool odd = (j & 1) != 0;
    const float a = Select(odd, c, s);
    const float b = Select(odd, s, c);
    // Quadrants 2 and 3 negate the sine, quadrants 1 and 2 the cosine: the sign bit comes from bit
    // 1 of j, and of j + 1.
    const std::uint32_t sineSign = (static_cast<std::uint32_t>(j) & 2u) << 30;
    const std::uint32_t cosineSign = (static_cast<std::uint32_t>(j + 1) & 2u) << 30;
    sine = std::bit_cast<float>(std::bit_cast<std::uint32_t>(a) ^ sineSign);
    cosine = std::bit_cast<float>(std::bit_cast<std::uint32_t>(b) ^ cosineSign);
}

// SinCosInRange of x when |x| <= SinCosInRangeLimit, else of 0; returns whether x was in range
// (false for NaN), so that a batch loop can do the others again with the library's functions.
inline bool SinCosOrRedo(float x, float& sine, float& cosine) {
    const bool inRange = std::fabs(x) <= SinCosInRangeLimit;
    SinCosInRange(Select(inRange, x, 0.0f), sine, cosine);
    return inRange;
}

}  // namespace Plastivox
