// TrackEvaluation.h: the values that the tracks of the scalar, colour, choice, item and file
// kinds write at a key and between two keys.
#pragma once

#include <cmath>
#include <cstdint>

#include "Animation/AbstractKeyframe.h"
#include "Animation/HermiteWeights.h"
#include "Items/Attribute.h"

namespace Plastivox::TrackEvaluation {

// The four keys of an interval (P0 at the previous key, P1 at the next one, Pm1 and P2 their outer
// neighbours), the position t between P0 and P1 and the two modes that count.
template <typename V>
struct Interval {
    V Pm1, P0, P1, P2;
    float T;
    int EaseOut;  // of the previous key
    int EaseIn;   // of the next key
};

// Catmull-Rom tangents per key (not scaled by the interval lengths), then
// H = h00 P0 + h10 m0 + h01 P1 + h11 m1 added left to right. V is float or a glm vector.
template <typename V>
V Hermite(const Interval<V>& k) {
    const HermiteWeights w = HermiteWeights::At(k.T);
    const V m0 = 0.5f * (k.P1 - k.P0) + 0.5f * (k.P0 - k.Pm1);
    const V m1 = 0.5f * (k.P1 - k.P0) + 0.5f * (k.P2 - k.P1);
    return w.H00 * k.P0 + w.H10 * m0 + w.H01 * k.P1 + w.H11 * m1;
}

template <typename V>
V Linear(const Interval<V>& k) {
    return k.T * k.P1 + (1.0f - k.T) * k.P0;
}

// The mode table: a Stepped side holds P0; Smooth/Smooth is H, Linear/Linear is L, and in the
// mixed cells each side's mode weighs most near its own key.
template <typename V>
V Blend(const Interval<V>& k) {
    if (k.EaseOut == Interpolation::Stepped || k.EaseIn == Interpolation::Stepped) return k.P0;
    const bool smoothOut = k.EaseOut == Interpolation::Smooth;
    const bool smoothIn = k.EaseIn == Interpolation::Smooth;
    if (smoothOut && smoothIn) return Hermite(k);
    if (!smoothOut && !smoothIn) return Linear(k);
    const float t = k.T;
    if (smoothOut) return (1.0f - t) * Hermite(k) + t * Linear(k);
    return t * Hermite(k) + (1.0f - t) * Linear(k);
}

// Integers: every product of a float with an integer quantity is truncated toward zero before it
// is added, and sums are integer sums (64-bit, so that no key values overflow).
std::int64_t BlendInteger(const Interval<std::int64_t>& k);
// Booleans: a difference is true when the two differ, a product when the Boolean is true and the
// weight non-zero, a sum when either term is. Strictly between two keys every weight is non-zero.
bool BlendBoolean(const Interval<bool>& k);

// x truncated toward zero and saturated at the int range (not a number gives 0).
std::int32_t SaturateToInt(float x);
// x rounded to the nearest integer, halves away from zero, saturated.
std::int32_t RoundToInt(float x);

}  // namespace Plastivox::TrackEvaluation
