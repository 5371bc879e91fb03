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
//
// Every one of those operations works component by component, so the loops run over the arrays
// as flat float arrays: the same operations on each float, which the compiler vectorises (a loop
// over vector elements stays scalar and is bound by arithmetic, not by memory).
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
        const Terms k{Floats(Pm1), Floats(P0), Floats(P1), Floats(P2), HermiteWeights::At(Fraction), Fraction,
                      1.0f - Fraction, Scale};
        const bool stepped = EaseOut == Interpolation::Stepped || EaseIn == Interpolation::Stepped;
        const bool smoothOut = EaseOut == Interpolation::Smooth, smoothIn = EaseIn == Interpolation::Smooth;
        // The mode is chosen once, outside the loop, so that each loop body is branch-free.
        if (stepped) Fill<Mode::Stepped>(result, k);
        else if (smoothOut && smoothIn) Fill<Mode::Hermite>(result, k);
        else if (!smoothOut && !smoothIn) Fill<Mode::Linear>(result, k);
        else if (smoothOut) Fill<Mode::LinearThenHermite>(result, k);
        else Fill<Mode::HermiteThenLinear>(result, k);
        return result;
    }

    // A key's array times the scale: the value at or outside the keys.
    static PropertyArray<E> Scaled(const E* key, std::size_t count, float scale) {
        PropertyArray<E> result{typename PropertyArray<E>::NoInitTag{}, count};
        Terms k{};
        k.P0 = Floats(key);
        k.Scale = scale;
        Fill<Mode::Stepped>(result, k);
        return result;
    }

private:
    static constexpr std::size_t kComponents = sizeof(E) / sizeof(float);
    static_assert(sizeof(E) == E::length() * sizeof(float), "an element is its floats, without padding");

    static const float* Floats(const E* elements) { return reinterpret_cast<const float*>(elements); }

    // Stepped copies P0; LinearThenHermite is L t + H (1 - t), HermiteThenLinear H t + L (1 - t).
    enum class Mode { Stepped, Hermite, Linear, LinearThenHermite, HermiteThenLinear };

    struct Terms {
        const float *Pm1, *P0, *P1, *P2;
        HermiteWeights W;
        float T, U;  // t and 1 - t
        float Scale;
    };

    // Floats [begin, end) of the result. The restrict-qualified copies tell the compiler that the
    // result overlaps no key (the keys may be one array: with two keys, Pm1 is P0 and P2 is P1).
    template <Mode M>
    static void Kernel(const Terms& k, float* __restrict out, std::size_t begin, std::size_t end) {
        const float* __restrict pm1 = k.Pm1;
        const float* __restrict p0 = k.P0;
        const float* __restrict p1 = k.P1;
        const float* __restrict p2 = k.P2;
        const float h00 = k.W.H00, h10 = k.W.H10, h11 = k.W.H11, h01 = k.W.H01;
        const float t = k.T, u = k.U, scale = k.Scale;
        for (std::size_t i = begin; i != end; ++i) {
            float value;
            if constexpr (M == Mode::Stepped) {
                value = p0[i];
            } else {
                const auto hermite = [&] {
                    const float a = p0[i], b = p1[i];
                    const float d = b - a;
                    const float m0 = (a - pm1[i]) * 0.5f + d * 0.5f;
                    const float m1 = d * 0.5f + (p2[i] - b) * 0.5f;
                    return ((a * h00 + m0 * h10) + m1 * h11) + b * h01;
                };
                const auto linear = [&] { return p1[i] * t + p0[i] * u; };
                if constexpr (M == Mode::Hermite) value = hermite();
                else if constexpr (M == Mode::Linear) value = linear();
                else if constexpr (M == Mode::LinearThenHermite) value = linear() * t + hermite() * u;
                else value = hermite() * t + linear() * u;
            }
            out[i] = value * scale;
        }
    }

    template <Mode M>
    static void Fill(PropertyArray<E>& result, const Terms& k) {
        float* out = reinterpret_cast<float*>(result.Data());
        ParallelForRange(0, result.Size(), [&](std::size_t begin, std::size_t end) {
            Kernel<M>(k, out, begin * kComponents, end * kComponents);
        });
    }
};

}  // namespace Plastivox
