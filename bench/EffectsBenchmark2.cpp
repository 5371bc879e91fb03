// EffectsBenchmark2.cpp: the deform stack evaluating one ripple, melt, spherify or smooth effect
// over a mesh of a million vertices: the closed-form effects for every vertex and for a 1%
// changed-vertex list, summed and chained; the smooth effect at 1, 10 and 50 iterations, and
// with only its strength changed (which must not smooth again).
//
// Besides items per second each benchmark reports "ofReference": its throughput per vertex as a
// fraction of BM_ReferenceCopy's (a parallel copy of 10 million Vector3, too large for the caches,
// timed again in this process). The closed-form effects aim for at least 0.3. A list benchmark
// counts the listed vertices only. BM_StackFloor runs an effect that computes nothing: the part
// of every figure that is the stack's own passes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "Core/Parallel.h"
#include "Effects/DeformStack.h"
#include "Effects/MeltEffect.h"
#include "Effects/RippleEffect.h"
#include "Effects/SmoothEffect.h"
#include "Effects/SpherifyEffect.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"

namespace Plastivox {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kSide = 1000;  // 1,000,000 vertices
constexpr const char* kMeshName = "Effects Benchmark Grid";

using Bench::ReferenceSecondsPerElement;

// A grid mesh of kSide x kSide vertices in the XZ plane (a wavy height, so that melt and spherify
// have work above and below their planes) with a bound stack. Looked up by name on every use and
// added to whatever scene is current, so that other benchmarks making new scenes do not leave it
// dangling.
struct GridScene {
    MeshItem* Mesh = nullptr;
    DeformStack* Stack = nullptr;

    static GridScene Get() {
        GridScene scene;
        scene.Mesh = dynamic_cast<MeshItem*>(Registry::FindByName(kMeshName));
        if (!scene.Mesh) scene.mBuild();
        for (SceneItem* child = scene.Mesh->GetFirstChild(); child; child = child->GetNextSibling())
            if (auto* stack = dynamic_cast<DeformStack*>(child)) scene.Stack = stack;
        return scene;
    }

private:
    void mBuild() {
        if (!Registry::SceneRoot) Registry::NewScene("World");
        Mesh = Bench::AddGridMesh(kMeshName, kSide, kSide, [](std::uint32_t x, std::uint32_t z) {
            const float u = float(x) / kSide - 0.5f, w = float(z) / kSide - 0.5f;
            return Vector3{u, 0.3f * std::sin(12.0f * u) * std::cos(9.0f * w), w};
        }, true);
        Bench::AddBoundStack(Mesh);
    }
};

// The stack's floor: an effect whose displacement is always zero.
class FloorEffect : public DeformEffect {
public:
    FloorEffect(Scene* scene, std::string name) : DeformEffect(scene, std::move(name), "FloorEffect") {}
    void Deform(DeformContext& context) override { *context.Displacement = Vector3{0.0f}; }
    // The batch's displacements start at zero: nothing to do, as in any effect's batch loop that
    // leaves a vertex alone.
    void DeformRange(const DeformBatch&) override {}
};

template <typename Effect>
void Configure(Effect&) {}

template <>
void Configure(RippleEffect& ripple) {
    ripple.Attributes().Get(RippleEffect::WavelengthKey).Set<Float>(0.1f);
    ripple.Attributes().Get(RippleEffect::TimeKey).Set<Float>(0.4f);
}
template <>
void Configure(MeltEffect& melt) {
    melt.Attributes().Get(MeltEffect::FalloffKey).Set<Float>(0.2f);
}
template <>
void Configure(SpherifyEffect& spherify) {
    spherify.Attributes().Get(SpherifyEffect::RadiusKey).Set<Float>(0.4f);
}

template <typename Effect>
Effect* AddEffect(GridScene& scene, bool chained) {
    auto* effect = new Effect(Registry::SceneRoot, "Effect");
    Registry::AddItem(effect, false);
    Registry::Reparent(effect, scene.Stack);
    Configure(*effect);
    scene.Stack->Attributes().Get(DeformStack::UsePreviousDeformsKey).Set<Boolean>(chained);
    Registry::ProcessChanges();
    return effect;
}

void RemoveEffect(SceneItem* effect) {
    Registry::PendingDelete.insert(effect->Id);
    Registry::DeleteItems();
    Registry::ProcessChanges();
}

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

// state.range(0): 1 for every vertex, 0 for a 1% list; state.range(1): 1 chained, 0 summed.
template <typename Effect>
void BM_StackEffect2(benchmark::State& state) {
    GridScene scene = GridScene::Get();
    const bool all = state.range(0) != 0;
    Effect* effect = AddEffect<Effect>(scene, state.range(1) != 0);

    const std::size_t count = scene.Mesh->VertexCount();
    IndexList list;
    if (!all) {
        std::mt19937 random{11};
        std::uniform_int_distribution<std::uint32_t> pick(0, static_cast<std::uint32_t>(count - 1));
        for (std::size_t i = 0; i != count / 100; ++i) list.push_back(pick(random));
    }
    double seconds = 0.0;
    for (auto _ : state) {
        scene.Mesh->mChangedVertices = list;
        const auto start = Clock::now();
        scene.Stack->Evaluate();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(scene.Stack->GetDeltaVertexPositions()->Data.Data());
    }
    // Duplicates in the random list are evaluated once: count what the stack ran over.
    Report(state, seconds, all ? count : scene.Mesh->mChangedVertices.size());
    RemoveEffect(effect);
}

#define PLASTIVOX_STACK_BENCHMARK2(Effect)      \
    BENCHMARK_TEMPLATE(BM_StackEffect2, Effect) \
        ->ArgNames({"all", "chained"})          \
        ->Args({1, 0})                          \
        ->Args({1, 1})                          \
        ->Args({0, 0})                          \
        ->Args({0, 1})                          \
        ->Unit(benchmark::kMillisecond)         \
        ->UseRealTime()

PLASTIVOX_STACK_BENCHMARK2(FloorEffect);
PLASTIVOX_STACK_BENCHMARK2(RippleEffect);
PLASTIVOX_STACK_BENCHMARK2(MeltEffect);
PLASTIVOX_STACK_BENCHMARK2(SpherifyEffect);

// Smoothing every vertex, state.range(0) iterations, chained, every evaluation with a changed
// input so that it smooths again; state.range(1): 1 for every vertex, 0 for a 1% list (the
// smoothing still covers the whole mesh).
void BM_SmoothEffect(benchmark::State& state) {
    GridScene scene = GridScene::Get();
    const bool all = state.range(1) != 0;
    auto* smooth = AddEffect<SmoothEffect>(scene, true);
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
        scene.Mesh->mChangedVertices = list;
        const auto start = Clock::now();
        scene.Stack->Evaluate();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(scene.Stack->GetDeltaVertexPositions()->Data.Data());
    }
    if (smooth->SmoothingRuns() - runs != static_cast<std::size_t>(state.iterations())) state.SkipWithError("did not smooth every time");
    Report(state, seconds, count);
    RemoveEffect(smooth);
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
    GridScene scene = GridScene::Get();
    auto* smooth = AddEffect<SmoothEffect>(scene, true);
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
        scene.Mesh->mChangedVertices.clear();
        const auto start = Clock::now();
        scene.Stack->Evaluate();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(scene.Stack->GetDeltaVertexPositions()->Data.Data());
    }
    if (smooth->SmoothingRuns() != runs) state.SkipWithError("smoothed again for a strength change");
    Report(state, seconds, count);
    RemoveEffect(smooth);
}
BENCHMARK(BM_SmoothEffectStrengthOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Plastivox
