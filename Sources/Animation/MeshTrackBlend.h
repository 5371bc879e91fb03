// MeshTrackBlend.h: MeshTrackBlend, the one parallel pass that blends the key arrays of a
// mesh-property track into the array it writes.
#pragma once

#include <cstddef>

#include "Animation/AbstractKeyframe.h"
#include "Animation/HermiteWeights.h"
#include "Core/Parallel.h"
#include "Items/PropertyArray.h"

namespace Plastivox {

// Per element, the same float operations in the same order as the whole-array chain on separate
// arrays (D = P1 - P0; m0 = (P0 - Pm1) 0.5 + D 0.5; m1 = D 0.5 + (P2 - P1) 0.5;
// H = ((P0 h00 + m0 h10) + m1 h11) + P1 h01; L = P1 t + P0 (1 - t); the mixed cells L t + H (1 - t)
// and H t + L (1 - t); a Stepped side copies P0; then the result times the scale), so the result
// has the same bits while every key array is read once and one new array is written instead of
// fourteen or more temporaries. E is Vector3 or Vector2; every pointer holds Count elements.
template <typename E>
struct MeshTrackBlend {
    const E* Pm1 = nullptr;
    const E* P0 = nullptr;
    const E* P1 = nullptr;
    const E* P2 = nullptr;
    std::size_t Count = 0;
    float Fraction = 0.0f;                // t, between P0 and P1
    int EaseOut = Interpolation::Smooth;  // of the previous key
    int EaseIn = Interpolation::Smooth;   // of the next key
    float Scale = 1.0f;

    PropertyArray<E> Run() const {
        PropertyArray<E> result{typename PropertyArray<E>::NoInitTag{}, Count};
        const Terms k{Pm1, P0, P1, P2, HermiteWeights::At(Fraction), Fraction, 1.0f - Fraction};
        const bool stepped = EaseOut == Interpolation::Stepped || EaseIn == Interpolation::Stepped;
        const bool smoothOut = EaseOut == Interpolation::Smooth, smoothIn = EaseIn == Interpolation::Smooth;
        // The mode is chosen once, outside the loop, so that each loop body is branch-free.
        if (stepped) Fill(result, Scale, [&k](std::size_t i) { return k.P0[i]; });
        else if (smoothOut && smoothIn) Fill(result, Scale, [&k](std::size_t i) { return k.Hermite(i); });
        else if (!smoothOut && !smoothIn) Fill(result, Scale, [&k](std::size_t i) { return k.Linear(i); });
        else if (smoothOut) Fill(result, Scale, [&k](std::size_t i) { return k.Linear(i) * k.T + k.Hermite(i) * k.U; });
        else Fill(result, Scale, [&k](std::size_t i) { return k.Hermite(i) * k.T + k.Linear(i) * k.U; });
        return result;
    }

    // A key's array times the scale: the value at or outside the keys.
    static PropertyArray<E> Scaled(const E* key, std::size_t count, float scale) {
        PropertyArray<E> result{typename PropertyArray<E>::NoInitTag{}, count};
        Fill(result, scale, [key](std::size_t i) { return key[i]; });
        return result;
    }

private:
    struct Terms {
        const E *Pm1, *P0, *P1, *P2;
        HermiteWeights W;
        float T, U;  // t and 1 - t

        E Hermite(std::size_t i) const {
            const E p0 = P0[i], p1 = P1[i];
            const E d = p1 - p0;
            const E m0 = (p0 - Pm1[i]) * 0.5f + d * 0.5f;
            const E m1 = d * 0.5f + (P2[i] - p1) * 0.5f;
            return ((p0 * W.H00 + m0 * W.H10) + m1 * W.H11) + p1 * W.H01;
        }
        E Linear(std::size_t i) const { return P1[i] * T + P0[i] * U; }
    };

    template <typename Element>
    static void Fill(PropertyArray<E>& result, float scale, const Element& element) {
        E* out = result.Data();
        ParallelForRange(0, result.Size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i != end; ++i) out[i] = element(i) * scale;
        });
    }
};

}  // namespace Plastivox
