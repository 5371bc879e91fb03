// StreamedStores.h: StreamVector3s, stores of Vector3 arrays that go past the caches.
//
// A pass over a million vertices writes arrays far larger than the caches. When nothing reads
// such an array again soon, a plain store first loads each cache line it writes, which doubles
// that array's share of the memory traffic; a streamed (non-temporal) store does not.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/Math.h"

#if defined(__AVX512F__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace Plastivox {

// out[i] = value(i) for i in [begin, end): the aligned blocks of four vectors (48 bytes) with
// three streamed 16-byte stores, the vectors before the first 16-byte boundary and after the last
// block with plain ones (all of them when out is not 4-byte aligned). Ends with a store fence, so
// that the stores are ordered before whatever the caller does next.
template <typename Value>
void StreamVector3s(Vector3* out, std::size_t begin, std::size_t end, Value&& value) {
    std::size_t i = begin;
#if defined(__SSE2__)
    for (int k = 0; k != 4 && i != end && reinterpret_cast<std::uintptr_t>(out + i) % 16 != 0; ++k, ++i) out[i] = value(i);
    if (reinterpret_cast<std::uintptr_t>(out + i) % 16 == 0) {
        for (; end - i >= 4; i += 4) {
            alignas(16) float block[12];
            for (std::size_t k = 0; k != 4; ++k) {
                const Vector3 v = value(i + k);
                block[3 * k] = v.x;
                block[3 * k + 1] = v.y;
                block[3 * k + 2] = v.z;
            }
            auto* floats = reinterpret_cast<float*>(out + i);
            _mm_stream_ps(floats, _mm_load_ps(block));
            _mm_stream_ps(floats + 4, _mm_load_ps(block + 4));
            _mm_stream_ps(floats + 8, _mm_load_ps(block + 8));
        }
    }
#endif
    for (; i != end; ++i) out[i] = value(i);
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Orders the streamed stores before whatever the caller does next (another thread may then read
// them): once after a run of the unfenced stores below.
inline void StreamFence() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// out[i] = values[i] for i in [0, n), flat over the floats: whole 64-byte lines with one streamed
// store each where the processor has 64-byte vectors (16-byte blocks otherwise), the floats
// before the first and after the last with plain ones. Unfenced: a fence costs about as much as
// the stores of a small batch, so a loop of batches fences once, with StreamFence, at its end.
inline void StreamFloats(float* out, const float* values, std::size_t n) {
    std::size_t i = 0;
#if defined(__AVX512F__)
    for (; i != n && reinterpret_cast<std::uintptr_t>(out + i) % 64 != 0; ++i) out[i] = values[i];
    for (; n - i >= 16; i += 16) _mm512_stream_ps(out + i, _mm512_loadu_ps(values + i));
#elif defined(__SSE2__)
    for (; i != n && reinterpret_cast<std::uintptr_t>(out + i) % 16 != 0; ++i) out[i] = values[i];
    for (; n - i >= 4; i += 4) _mm_stream_ps(out + i, _mm_loadu_ps(values + i));
#endif
    for (; i != n; ++i) out[i] = values[i];
}

// The n vectors of values copied to out in the same way, unfenced as well.
inline void StreamVector3s(Vector3* out, const Vector3* values, std::size_t n) {
    StreamFloats(reinterpret_cast<float*>(out), reinterpret_cast<const float*>(values), 3 * n);
}

}  // namespace Plastivox
