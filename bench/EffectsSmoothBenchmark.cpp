// EffectsSmoothBenchmark.cpp: the deform stack evaluating one smooth effect over a mesh of a
// million vertices at 1, 10 and 50 iterations, and with only its strength changed (which must
// not smooth again).
//
// Besides items per second each benchmark reports "ofReference": its throughput per vertex as a
// fraction of BM_ReferenceCopy's (a parallel copy of 10 million Vector3, too large for the caches,
// timed again in this process).
#include <algorithm>
#include <chrono>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "EffectsBenchGrid.h"
#include "Effects/SmoothEffect.h"

namespace Plastivox {
namespace {

using Clock = std::chrono::steady_clock;
using Bench::EffectsBenchGrid;
using Bench::ReferenceSecondsPerElement;

// The mesh's deformed positions set back to its rest positions, as its update does before it
// evaluates its stacks (untimed here: it is the mesh's work, not the stack's).
Vector3* ResetToRest(MeshItem& mesh) {
    const std::span<Vector3> rest = mesh.Attributes().Get(MeshItem::VertexPositionsKey).Get<MeshPropertyView3>();
    Vector3* deformed = mesh.Attributes().Get(MeshItem::DeformedVertexPositionsKey).Value.Get<MeshProperty3>().Data.Data();
    std::copy(rest.begin(), rest.end(), deformed);
    return deformed;
}

void Report(benchmark::State& state, double seconds, std::size_t processed) {
    const double elements = double(state.iterations()) * double(processed);
    state.SetItemsProcessed(static_cast<std::int64_t>(elements));
    state.counters["ofReference"] = ReferenceSecondsPerElement() / (seconds / elements);
}

// Smoothing every vertex, state.range(0) iterations, chained, every evaluation with a changed
// input so that it smooths again; state.range(1): 1 for every vertex, 0 for a 1% list (the
// smoothing still covers the whole mesh).
void BM_SmoothEffect(benchmark::State& state) {
    EffectsBenchGrid scene = EffectsBenchGrid::Get();
    const bool all = state.range(1) != 0;
    auto* smooth = scene.AddEffect<SmoothEffect>(true, [](SmoothEffect&) {});
    smooth->Attributes().Get(SmoothEffect::IterationsKey).Set<Integer>(static_cast<std::int32_t>(state.range(0)));
    Registry::ProcessChanges();

    const std::size_t count = scene.Mesh->VertexCount();
    IndexList list;
    if (!all)
        for (std::uint32_t i = 0; i < count; i += 100) list.push_back(i);
    const std::size_t runs = smooth->SmoothingRuns();
    double seconds = 0.0;
    float nudge = 1e-4f;
    for (auto _ : state) {
        // What the mesh's update does first, with one vertex moved back and forth: the input
        // changed, so the effect smooths again.
        Vector3* meshDeformed = ResetToRest(*scene.Mesh);
        meshDeformed[0].y += nudge;
        nudge = -nudge;
        Bench::SetChangedVertices(*scene.Mesh, list);
        const auto start = Clock::now();
        scene.Stack->Evaluate();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(scene.Stack->GetDeltaVertexPositions()->Data.Data());
    }
    if (smooth->SmoothingRuns() - runs != static_cast<std::size_t>(state.iterations())) state.SkipWithError("did not smooth every time");
    Report(state, seconds, count);
    EffectsBenchGrid::Remove(smooth);
}
BENCHMARK(BM_SmoothEffect)
    ->ArgNames({"iterations", "all"})
    ->Args({1, 1})
    ->Args({10, 1})
    ->Args({50, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Only "Strength" changes between evaluations (dragging the slider): the smoothed positions are
// reused, so the cost is the check of the input and the blend.
void BM_SmoothEffectStrengthOnly(benchmark::State& state) {
    EffectsBenchGrid scene = EffectsBenchGrid::Get();
    auto* smooth = scene.AddEffect<SmoothEffect>(true, [](SmoothEffect&) {});
    smooth->Attributes().Get(SmoothEffect::IterationsKey).Set<Integer>(10);
    Registry::ProcessChanges();
    const std::size_t count = scene.Mesh->VertexCount();
    const std::size_t runs = smooth->SmoothingRuns();
    double seconds = 0.0;
    float strength = 0.25f;
    for (auto _ : state) {
        ResetToRest(*scene.Mesh);
        smooth->Attributes().Get(SmoothEffect::StrengthKey).Get<Float>() = strength;
        strength = 1.0f - strength;
        Bench::SetChangedVertices(*scene.Mesh, {});
        const auto start = Clock::now();
        scene.Stack->Evaluate();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(scene.Stack->GetDeltaVertexPositions()->Data.Data());
    }
    if (smooth->SmoothingRuns() != runs) state.SkipWithError("smoothed again for a strength change");
    Report(state, seconds, count);
    EffectsBenchGrid::Remove(smooth);
}
BENCHMARK(BM_SmoothEffectStrengthOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Plastivox
