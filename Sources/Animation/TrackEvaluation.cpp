/*
 * Blends the keys of one interval for integers and booleans, and converts floats to int within
 * range. A Stepped side takes precedence over the other mode and holds P0. Integer blends pass
 * through 32-bit floats and truncate each product before adding, so the grouping of terms affects
 * the result.
 */
#include "Animation/TrackEvaluation.h"

namespace Plastivox::TrackEvaluation {

namespace {

// Truncation toward zero of a product, saturated well inside the 64-bit range.
std::int64_t Trunc(float x) {
    if (!(x == x)) return 0;
    // Lies below 2^63, so the casts stay defined.
    constexpr float limit = 9.0e18f;
    if (x >= limit) return static_cast<std::int64_t>(limit);
    if (x <= -limit) return -static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(x);
}

float F(std::int64_t v) { return static_cast<float>(v); }

std::int64_t Half(std::int64_t difference) { return Trunc(F(difference) * 0.5f); }

}  // namespace

std::int64_t BlendInteger(const Interval<std::int64_t>& k) {
    if (k.EaseOut == Interpolation::Stepped || k.EaseIn == Interpolation::Stepped) return k.P0;
    const float t = k.T;
    const auto hermite = [&] {
        const HermiteWeights w = HermiteWeights::At(t);
        const std::int64_t m0 = Half(k.P1 - k.P0) + Half(k.P0 - k.Pm1);
        const std::int64_t m1 = Half(k.P1 - k.P0) + Half(k.P2 - k.P1);
        return Trunc(w.H00 * F(k.P0)) + Trunc(w.H10 * F(m0)) + Trunc(w.H01 * F(k.P1)) + Trunc(w.H11 * F(m1));
    };
    // For P0 = 3, P1 = 5 and t = 0.5 this is 2 + 1 = 3, while truncating the sum would give 4.
    const auto linear = [&] { return Trunc(t * F(k.P1)) + Trunc((1.0f - t) * F(k.P0)); };
    const bool smoothOut = k.EaseOut == Interpolation::Smooth;
    const bool smoothIn = k.EaseIn == Interpolation::Smooth;
    if (smoothOut && smoothIn) return hermite();
    if (!smoothOut && !smoothIn) return linear();
    // The weights let each mode dominate near its own key: Hermite at t = 0, linear at t = 1.
    if (smoothOut) return Trunc((1.0f - t) * F(hermite())) + Trunc(t * F(linear()));
    return Trunc(t * F(hermite())) + Trunc((1.0f - t) * F(linear()));
}

bool BlendBoolean(const Interval<bool>& k) {
    if (k.EaseOut == Interpolation::Stepped || k.EaseIn == Interpolation::Stepped) return k.P0;
    // H (and both mixed cells, which contain H) is true when any of the four keys is; L when P0
    // or P1 is, which H already covers.
    const bool smoothOut = k.EaseOut == Interpolation::Smooth;
    const bool smoothIn = k.EaseIn == Interpolation::Smooth;
    if (!smoothOut && !smoothIn) return k.P0 || k.P1;
    return k.Pm1 || k.P0 || k.P1 || k.P2;
}

std::int32_t SaturateToInt(float x) {
    if (!(x == x)) return 0;
    // Compares with 2^31 because INT32_MAX has no exact float.
    if (x >= 2147483648.0f) return INT32_MAX;
    if (x <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(x);
}

// Just under one half, so 0.49999997 gives 0 where adding 0.5 would round up to 1; 2.5 still gives
// 3 and -2.5 gives -3.
std::int32_t RoundToInt(float x) { return SaturateToInt(x + std::copysign(0.49999997f, x)); }

}  // namespace Plastivox::TrackEvaluation
