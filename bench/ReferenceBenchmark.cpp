// ReferenceBenchmark.cpp: BM_ReferenceCopy, the memory-bandwidth yardstick that every per-vertex
// pass is compared against within one run of plastivox-bench.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Core/Math.h"
#include "Core/Parallel.h"

namespace Plastivox {
namespace {

// A parallel copy of 10 million vectors with the loop every per-element pass uses (grain size 1,
// automatic partitioner). A pass that reads and writes one Vector3 per vertex cannot beat it.
void BM_ReferenceCopy(benchmark::State& state) {
    const std::size_t count = 10'000'000;
    std::vector<Vector3> source(count);
    for (std::size_t i = 0; i != count; ++i) source[i] = Vector3{float(i), float(i) * 0.5f, -float(i)};
    std::vector<Vector3> destination(count);

    for (auto _ : state) {
        ParallelForRange(0, count, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i != end; ++i) destination[i] = source[i];
        });
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
    // Every vector is read once and written once.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(count * sizeof(Vector3) * 2));
}
BENCHMARK(BM_ReferenceCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Plastivox
