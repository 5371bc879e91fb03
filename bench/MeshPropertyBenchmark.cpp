// MeshPropertyBenchmark.cpp: copies, the key interpolation a + (b - a) * t and an in-place pass
// of 10 million-element mesh properties; compare with BM_ReferenceCopy in the same run.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "Items/MeshProperty.h"
#include "Items/ValueKinds.h"

namespace Plastivox {
namespace {

// Every benchmark here reports this many items per iteration, so their rates compare directly.
constexpr std::size_t kCount = 10'000'000;

// Scale 3 makes element 2 (6, 1, -2). The index converts to float exactly, since kCount is below
// 2^24 = 16,777,216.
MeshProperty3 Filled(float scale) {
    MeshProperty3 property{kCount};
    for (std::size_t i = 0; i != kCount; ++i) property[i] = Vector3{float(i) * scale, 1.0f, -float(i)};
    return property;
}

void BM_MeshPropertyCopy(benchmark::State& state) {
    const MeshProperty3 source = Filled(1.0f);
    for (auto _ : state) {
        // Constructed and destroyed on each pass, so setup and release are timed too, unlike in
        // BM_MeshPropertyAssign, whose destination outlives the loop.
        MeshProperty3 copy{source};
        benchmark::DoNotOptimize(copy.Data.Data());
        // With the data pointer escaped on the line before, this makes the compiler treat the
        // writes as observed, so it can't drop them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCount));
}
BENCHMARK(BM_MeshPropertyCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MeshPropertyAssign(benchmark::State& state) {
    const MeshProperty3 source = Filled(1.0f);
    MeshProperty3 destination = Filled(2.0f);
    for (auto _ : state) {
        destination = source;
        benchmark::DoNotOptimize(destination.Data.Data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCount));
}
BENCHMARK(BM_MeshPropertyAssign)->Unit(benchmark::kMillisecond)->UseRealTime();

// What an animation track computes between two mesh-property keys.
void BM_MeshPropertyLerp(benchmark::State& state) {
    const MeshProperty3 a = Filled(1.0f);
    const MeshProperty3 b = Filled(3.0f);
    MeshProperty3 result;
    const float t = 0.25f;
    for (auto _ : state) {
        // For element 2, x goes from 2 to 6, giving 2 + (6 - 2) * 0.25 = 3; y and z are equal in
        // both keys and stay put.
        result = a + (b - a) * t;
        benchmark::DoNotOptimize(result.Data.Data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCount));
}
BENCHMARK(BM_MeshPropertyLerp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MeshPropertyTransformInPlace(benchmark::State& state) {
    MeshProperty3 property = Filled(1.0f);
    const IndexList all;
    for (auto _ : state) {
        // Repeated passes pull each component towards 2, the fixed point of 0.5x + 1 (-8, -3,
        // -0.5, ...), so values neither overflow nor fade into slow denormals however many
        // iterations run.
        property.TransformInPlace([](Vector3& element, std::uint32_t) { element = element * 0.5f + Vector3{1.0f}; },
                                  static_cast<IndexList*>(nullptr), all);
        benchmark::DoNotOptimize(property.Data.Data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCount));
}
BENCHMARK(BM_MeshPropertyTransformInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Plastivox
