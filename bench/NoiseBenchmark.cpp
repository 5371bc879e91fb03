// NoiseBenchmark.cpp: BM_NoiseFill256, the noise item's default noise over a 256^3 set, against
// a plain parallel fill of the same set.
#include <chrono>
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>
#include <tbb/info.h>

#include "Core/NoiseGenerator.h"
#include "Core/Parallel.h"

namespace Plastivox {
namespace {

constexpr std::int32_t Side = 256;

// The settings a new noise generator item pushes: "Simplex Fractal", 5 octaves, frequency 0.02,
// gain 0.5, and the scale modifier of "Scale" 0.2 at "Resolution" 10.
NoiseGenerator ItemDefaultNoise() {
    NoiseGenerator generator;
    generator.SetNoiseType(NoiseType::SimplexFractal);
    generator.SetFrequency(0.02f);
    generator.SetFractalOctaves(5);
    generator.SetFractalGain(0.5f);
    generator.SetFractalLacunarity(2.0f);
    return generator;
}
constexpr float ScaleModifier = 5.0f;

// Seconds for the same loop shape writing a cheap value per element: the memory-bound floor.
double PlainFillSeconds(float* set) {
    const std::size_t rows = std::size_t(Side) * Side;
    double best = 1e30;
    for (int run = 0; run != 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        ParallelForRange(0, rows, [&](std::size_t begin, std::size_t end) {
            for (std::size_t row = begin; row != end; ++row)
                for (std::size_t z = 0; z != Side; ++z) set[row * Side + z] = float(z) * 0.5f;
        });
        benchmark::DoNotOptimize(set);
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_NoiseFill256(benchmark::State& state) {
    NoiseGenerator generator = ItemDefaultNoise();
    std::unique_ptr<float[], void (*)(float*)> set{NoiseGenerator::GetEmptySet(Side, Side, Side),
                                                   NoiseGenerator::FreeNoiseSet};
    const double plain = PlainFillSeconds(set.get());
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        generator.FillNoiseSet(set.get(), 0, 0, 0, Side, Side, Side, ScaleModifier);
        benchmark::DoNotOptimize(set.get());
        benchmark::ClobberMemory();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perFill = total / double(state.iterations());
    state.counters["vsFill"] = perFill / plain;
    state.counters["threads"] = double(tbb::info::default_concurrency());
    state.SetItemsProcessed(state.iterations() * std::int64_t(Side) * Side * Side);
}
BENCHMARK(BM_NoiseFill256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Plastivox
