// EnvironmentBakeBenchmark.cpp: the lighting bake on the GPU. The panorama composite of one
// decoded child against a plain upload of the same picture; each bake stage at the low quality
// (the whole stage) and at full quality (a scissored block, its time extrapolated to a face); and
// the whole default bake at low quality. Real time, every iteration ending with glFinish, on the
// benchmarks' own offscreen context (skipped with a message without one).
//
// Goals: composite >= 0.25 x the copy (texels per second); per-sample rate at full >= 0.5 x low,
// for irradiance and prefilter.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchGLContext.h"
#include "Core/GLFormats.h"
#include "Core/Image.h"
#include "Core/Texture2D.h"
#include "Items/BakeQuality.h"
#include "Items/BrdfTable.h"
#include "Items/EnvironmentBake.h"

namespace Plastivox {
namespace {

bool SkipWithoutContext(benchmark::State& state) {
    const std::string why = Bench::MakeGLContextCurrent();
    if (why.empty()) return false;
    state.SkipWithError(why.c_str());
    return true;
}

// An HDR panorama (float RGB), as environment pictures usually are: a gradient, so no stage
// can take a shortcut on constant input.
Image2D MakePanorama(int width, int height) {
    std::vector<std::uint8_t> bytes(std::size_t(width) * std::size_t(height) * 3 * sizeof(float));
    auto* values = reinterpret_cast<float*>(bytes.data());
    for (int y = 0; y != height; ++y)
        for (int x = 0; x != width; ++x) {
            float* pixel = values + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
            pixel[0] = float(x) / float(width) * 4.0f;
            pixel[1] = float(y) / float(height);
            pixel[2] = 0.5f;
        }
    return Image2D{ImagePixelFormat::RGB32F, {width, height}, std::move(bytes)};
}

void BM_PanoramaComposite(benchmark::State& state, int width, int height) {
    if (SkipWithoutContext(state)) return;
    const Image2D panorama = MakePanorama(width, height);
    {
        EnvironmentBake bake;
        bake.Prepare(BakeQuality::Low());
        const PanoramaSource source{&panorama, 1.0f, "bench"};
        for (auto _ : state) {
            bake.Composite(std::span<const PanoramaSource>{&source, 1});
            glFinish();
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(width) * height);
}
BENCHMARK_CAPTURE(BM_PanoramaComposite, 2048x1024, 2048, 1024)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PanoramaComposite, 4096x2048, 4096, 2048)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PanoramaCopy(benchmark::State& state, int width, int height) {
    if (SkipWithoutContext(state)) return;
    const Image2D panorama = MakePanorama(width, height);
    for (auto _ : state) {
        Texture2D texture;
        texture.SetStorage(1, TextureFormat::RGBA16F, panorama.Size())
            .SetSubImage(0, Vector2i{0}, panorama.Size(), PixelFormat::RGB, PixelType::Float, panorama.Data().data());
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(width) * height);
}
BENCHMARK_CAPTURE(BM_PanoramaCopy, 2048x1024, 2048, 1024)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PanoramaCopy, 4096x2048, 4096, 2048)->UseRealTime()->Unit(benchmark::kMillisecond);

// A bake prepared at the quality with the default panorama composited and, for the stages that
// read it, the environment cube baked.
void PrepareBake(EnvironmentBake& bake, const BakeQuality& quality, bool withCube) {
    bake.Prepare(quality);
    bake.Composite({});
    if (withCube) bake.BakeEnvironmentCube();
    glFinish();
}

// Samples as items; seconds per face (the block's time scaled to a whole face) and per sample.
// `texels` is what one iteration rendered, `faceTexels` one face of the stage.
void Report(benchmark::State& state, double texels, double faceTexels, double samplesPerTexel) {
    const double samples = texels * samplesPerTexel;
    state.SetItemsProcessed(std::int64_t(double(state.iterations()) * samples));
    // A rate inverted gives seconds per unit of the value (counted per iteration).
    const auto secondsPer = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;
    state.counters["s_per_face"] = benchmark::Counter(texels / faceTexels, secondsPer);
    state.counters["s_per_sample"] = benchmark::Counter(samples, secondsPer);
}

BakeQuality QualityOf(bool full) { return full ? BakeQuality::Full() : BakeQuality::Low(); }

// The full-quality block: a corner-free square in the middle of face +Z.
std::optional<BakeBlock> FullBlock(bool full, int faceSize, int edge) {
    if (!full) return std::nullopt;
    return BakeBlock{4, Vector2i{(faceSize - edge) / 2}, Vector2i{edge}};
}

void BM_BakeEnvironmentCube(benchmark::State& state, bool full) {
    if (SkipWithoutContext(state)) return;
    const BakeQuality quality = QualityOf(full);
    {
        EnvironmentBake bake;
        PrepareBake(bake, quality, false);
        for (auto _ : state) {
            bake.BakeEnvironmentCube();
            glFinish();
        }
    }
    // One panorama read per texel of level 0, all six faces (the mip chain comes with it).
    const double face = double(quality.EnvironmentSize) * quality.EnvironmentSize;
    Report(state, 6.0 * face, face, 1.0);
}
BENCHMARK_CAPTURE(BM_BakeEnvironmentCube, low, false)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BakeEnvironmentCube, full, true)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BakeIrradiance(benchmark::State& state, bool full) {
    if (SkipWithoutContext(state)) return;
    const BakeQuality quality = QualityOf(full);
    const int size = quality.IrradianceSize;
    const int edge = full ? 8 : size;
    const std::optional<BakeBlock> block = FullBlock(full, size, edge);
    {
        EnvironmentBake bake;
        PrepareBake(bake, quality, true);
        for (auto _ : state) {
            bake.BakeIrradiance(block);
            glFinish();
        }
    }
    // The grid: `steps` points in phi times those below pi / 2 in theta, theta = 0 included.
    const int steps = quality.IrradianceSteps;
    const double gridPoints = double(steps) * double((steps + 3) / 4);
    Report(state, double(edge) * edge * (full ? 1 : 6), double(size) * size, gridPoints);
}
BENCHMARK_CAPTURE(BM_BakeIrradiance, low, false)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BakeIrradiance, full, true)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BakePrefilter(benchmark::State& state, bool full) {
    if (SkipWithoutContext(state)) return;
    const BakeQuality quality = QualityOf(full);
    const int size = quality.PrefilterSize;
    // At full quality a block of a middle level: level 0 (roughness 0) reads one texel per sample
    // and would flatter the rate.
    const int level = full ? quality.PrefilterLevels / 2 : 0;
    const int levelSize = std::max(1, size >> level);
    const int edge = std::min(levelSize, 16);
    std::optional<BakeBlock> block = FullBlock(full, levelSize, edge);
    if (block) block->Level = level;
    {
        EnvironmentBake bake;
        PrepareBake(bake, quality, true);
        for (auto _ : state) {
            bake.BakePrefilter(block);
            glFinish();
        }
    }
    // A face of the stage is every level of it; the whole stage renders all six faces.
    double faceTexels = 0.0;
    for (int l = 0; l != quality.PrefilterLevels; ++l) faceTexels += std::pow(double(std::max(1, size >> l)), 2.0);
    const double texels = full ? double(edge) * edge : 6.0 * faceTexels;
    Report(state, texels, faceTexels, quality.PrefilterSamples);
}
BENCHMARK_CAPTURE(BM_BakePrefilter, low, false)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BakePrefilter, full, true)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BakeBrdf(benchmark::State& state, bool full) {
    if (SkipWithoutContext(state)) return;
    const BakeQuality quality = QualityOf(full);
    const int size = quality.BrdfSize;
    const int edge = full ? 32 : size;
    const Vector2i offset{(size - edge) / 2};
    for (auto _ : state) {
        Texture2D table = BrdfTable::BakeNew(size, quality.BrdfSamples, offset, Vector2i{edge});
        glFinish();
    }
    // The table is one "face".
    Report(state, double(edge) * edge, double(size) * size, quality.BrdfSamples);
}
BENCHMARK_CAPTURE(BM_BakeBrdf, low, false)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BakeBrdf, full, true)->UseRealTime()->Unit(benchmark::kMillisecond);

// What a new environment costs at start-up: a fresh bake (its programs, targets and every stage)
// of the default panorama, and the context's BRDF table.
void BM_EnvironmentBake(benchmark::State& state) {
    if (SkipWithoutContext(state)) return;
    const BakeQuality quality = BakeQuality::Low();
    // The bake takes the context's table, baked once; a fresh one is baked below in its place.
    BrdfTable::ForCurrentContext(quality);
    for (auto _ : state) {
        EnvironmentBake bake;
        bake.Bake({}, quality);
        Texture2D table = BrdfTable::BakeNew(quality.BrdfSize, quality.BrdfSamples);
        glFinish();
    }
}
BENCHMARK(BM_EnvironmentBake)->Name("BM_EnvironmentBake/low")->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Plastivox
