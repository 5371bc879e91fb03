// EffectsStackBenchmark.cpp: the deform stack evaluating one bend, twist or taper effect over a
// mesh of a million vertices, for every vertex and for a 1% changed-vertex list (a brush-sized patch), summed and
// chained.
//
// Besides items per second each benchmark reports "ofReference": its throughput per vertex as a
// fraction of BM_ReferenceCopy's (a parallel copy of 10 million Vector3 with the same loop), timed
// in the same process. 1 is "as fast as memory allows"; the closed-form effects
// aim for at least 0.3. A list benchmark counts the listed vertices only, so its fraction shows
// whether the cost follows the list.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "Core/Parallel.h"
#include "Effects/BendEffect.h"
#include "Effects/DeformStack.h"
#include "Effects/TaperEffect.h"
#include "Effects/TwistEffect.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"

namespace Plastivox {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kSide = 1000;  // 1,000,000 vertices

using Bench::ReferenceSecondsPerElement;

// One scene with a grid mesh of kSide x kSide vertices and a bound stack, built once.
struct StackScene {
    MeshItem* Mesh = nullptr;
    DeformStack* Stack = nullptr;

    StackScene() {
        Registry::NewScene("World");
        Mesh = Bench::AddGridMesh("Grid", kSide, kSide, [](std::uint32_t x, std::uint32_t y) {
            return Vector3{float(x) / kSide - 0.5f, float(y) / kSide - 0.5f, 0.0f};
        }, false);
        Stack = Bench::AddBoundStack(Mesh);
    }

    static StackScene& Get() {
        static StackScene scene;
        return scene;
    }
};

template <typename Effect>
void Configure(Effect& effect);

template <>
void Configure(BendEffect& bend) {
    bend.Attributes().Get(BendEffect::BendAngleKey).Set<Float>(90.0f);
}
template <>
void Configure(TwistEffect& twist) {
    twist.Attributes().Get(TwistEffect::AngleKey).Set<Float>(90.0f);
}
template <>
void Configure(TaperEffect& taper) {
    taper.Attributes().Get(TaperEffect::FlareUpKey).Set<Float>(0.5f);
    taper.Attributes().Get(TaperEffect::BulgeKey).Set<Float>(0.2f);
}

// state.range(0): 1 for every vertex, 0 for a 1% list; state.range(1): 1 chained, 0 summed.
template <typename Effect>
void BM_StackEffect(benchmark::State& state) {
    StackScene& scene = StackScene::Get();
    const bool all = state.range(0) != 0;
    const bool chained = state.range(1) != 0;
    auto* effect = new Effect(Registry::SceneRoot, "Effect");
    Registry::AddItem(effect, false);
    Registry::Reparent(effect, scene.Stack);
    Configure(*effect);
    scene.Stack->Attributes().Get(DeformStack::UsePreviousDeformsKey).Set<Boolean>(chained);
    Registry::ProcessChanges();

    const std::size_t count = scene.Mesh->VertexCount();
    IndexList list;
    if (!all) {
        // A brush-sized patch of 100 x 100 grid vertices, row by row as a stroke gathers them.
        for (std::uint32_t y = 450; y != 550; ++y)
            for (std::uint32_t x = 450; x != 550; ++x) list.push_back(y * kSide + x);
    }
    const std::size_t processed = all ? count : list.size();
    double seconds = 0.0;
    for (auto _ : state) {
        scene.Mesh->mChangedVertices = list;
        const auto start = Clock::now();
        scene.Stack->Evaluate();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(scene.Stack->GetDeltaVertexPositions()->Data.Data());
    }
    const double elements = double(state.iterations()) * double(processed);
    state.SetItemsProcessed(static_cast<std::int64_t>(elements));
    state.counters["ofReference"] = ReferenceSecondsPerElement() / (seconds / elements);

    Registry::PendingDelete.insert(effect->Id);
    Registry::DeleteItems();
    Registry::ProcessChanges();
}

#define PLASTIVOX_STACK_BENCHMARK(Effect)                                                   \
    BENCHMARK_TEMPLATE(BM_StackEffect, Effect)                                              \
        ->ArgNames({"all", "chained"})                                                      \
        ->Args({1, 0})                                                                      \
        ->Args({1, 1})                                                                      \
        ->Args({0, 0})                                                                      \
        ->Args({0, 1})                                                                      \
        ->Unit(benchmark::kMillisecond)                                                     \
        ->UseRealTime()

PLASTIVOX_STACK_BENCHMARK(BendEffect);
PLASTIVOX_STACK_BENCHMARK(TwistEffect);
PLASTIVOX_STACK_BENCHMARK(TaperEffect);

}  // namespace
}  // namespace Plastivox
