// EffectsStackBenchmark.cpp: the deform stack evaluating one closed-form effect (bend, twist,
// taper, ripple, melt, spherify, transform) over a mesh of a million vertices, for every vertex
// and for a 1% changed-vertex list (a brush-sized patch), summed and chained. BM_StackEffect of
// FloorEffect runs an effect that computes nothing: the part of every figure that is the stack's
// own passes.
//
// Besides items per second each benchmark reports "ofReference": its throughput per vertex as a
// fraction of BM_ReferenceCopy's (a parallel copy of 10 million Vector3 with the same loop), timed
// in the same process. 1 is "as fast as memory allows"; the closed-form effects aim for at least
// 0.3. A list benchmark counts the listed vertices only, so its fraction shows whether the cost
// follows the list.
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "EffectsBenchGrid.h"
#include "Effects/BendEffect.h"
#include "Effects/MeltEffect.h"
#include "Effects/RippleEffect.h"
#include "Effects/SpherifyEffect.h"
#include "Effects/TaperEffect.h"
#include "Effects/TransformEffect.h"
#include "Effects/TwistEffect.h"
#include "Items/NullItem.h"

namespace Plastivox {
namespace {

using Clock = std::chrono::steady_clock;
using Bench::EffectsBenchGrid;

// The stack's floor: an effect whose displacement is always zero.
class FloorEffect : public DeformEffect {
public:
    FloorEffect(Scene* scene, std::string name) : DeformEffect(scene, std::move(name), "FloorEffect") {}
    void Deform(DeformContext& context) override { *context.Displacement = Vector3{0.0f}; }
    // The batch's displacements start at zero: nothing to do, as in any effect's batch loop that
    // leaves a vertex alone.
    void DeformRange(const DeformBatch&) override {}
};

void SetFloat(SceneItem& item, const AttributeKey& key, float value) { item.Attributes().Get(key).Set<Float>(value); }

// The float settings of an effect, set in order; no further items.
SceneItem* Set(SceneItem& effect, std::initializer_list<std::pair<AttributeKey, float>> settings) {
    for (const auto& [key, value] : settings) SetFloat(effect, key, value);
    return nullptr;
}

// Settings that make each effect move most of the grid. Items an effect needs besides itself
// (the transform's setup and handle) are returned, to be removed with it.
SceneItem* Configure(FloorEffect& floor) { return Set(floor, {}); }
SceneItem* Configure(BendEffect& bend) { return Set(bend, {{BendEffect::BendAngleKey, 90.0f}}); }
SceneItem* Configure(TwistEffect& twist) { return Set(twist, {{TwistEffect::AngleKey, 90.0f}}); }
SceneItem* Configure(TaperEffect& taper) {
    return Set(taper, {{TaperEffect::FlareUpKey, 0.5f}, {TaperEffect::BulgeKey, 0.2f}});
}
SceneItem* Configure(RippleEffect& ripple) {
    return Set(ripple, {{RippleEffect::WavelengthKey, 0.1f}, {RippleEffect::TimeKey, 0.4f}});
}
SceneItem* Configure(MeltEffect& melt) { return Set(melt, {{MeltEffect::FalloffKey, 0.2f}}); }
SceneItem* Configure(SpherifyEffect& spherify) { return Set(spherify, {{SpherifyEffect::RadiusKey, 0.4f}}); }
// A handle moved up and turned away from its setup item, carried in full across the grid's X
// extent along the falloff segment (the capsule is BM_TransformEffect's).
SceneItem* Configure(TransformEffect& transform) {
    auto* setup = new NullItem(Registry::SceneRoot, "Setup", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(setup, false);
    auto* handle = new NullItem(Registry::SceneRoot, "Handle", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(handle, false);
    Registry::Reparent(handle, setup);
    transform.Attributes().Get(TransformEffect::SetupCoordsKey).Set<ItemId>(setup->Id);
    transform.Attributes().Get(DeformEffect::ReferenceItemKey).Set<ItemId>(handle->Id);
    SetFloat(*handle, SceneItem::PositionYKey, 0.3f);
    SetFloat(*handle, SceneItem::RotationHKey, 20.0f);
    SetFloat(transform, TransformEffect::FalloffStartXKey, -0.5f);
    SetFloat(transform, TransformEffect::FalloffEndXKey, 0.5f);
    SetFloat(transform, TransformEffect::FalloffSmoothingKey, 0.5f);
    return setup;
}

// state.range(0): 1 for every vertex, 0 for a 1% list; state.range(1): 1 chained, 0 summed.
template <typename Effect>
void BM_StackEffect(benchmark::State& state) {
    EffectsBenchGrid grid = EffectsBenchGrid::Get();
    const bool all = state.range(0) != 0;
    SceneItem* helpers = nullptr;
    Effect* effect = grid.AddEffect<Effect>(state.range(1) != 0, [&](Effect& e) { helpers = Configure(e); });

    const std::size_t count = grid.Mesh->VertexCount();
    IndexList list;
    if (!all) {
        // A brush-sized patch of 100 x 100 grid vertices, row by row as a stroke gathers them.
        for (std::uint32_t z = 450; z != 550; ++z)
            for (std::uint32_t x = 450; x != 550; ++x) list.push_back(z * EffectsBenchGrid::Side + x);
    }
    double seconds = 0.0;
    for (auto _ : state) {
        Bench::SetChangedVertices(*grid.Mesh, list);
        const auto start = Clock::now();
        grid.Stack->Evaluate();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(grid.Stack->GetDeltaVertexPositions()->Data.Data());
    }
    const double elements = double(state.iterations()) * double(all ? count : list.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(elements));
    state.counters["ofReference"] = Bench::ReferenceSecondsPerElement() / (seconds / elements);

    EffectsBenchGrid::Remove(effect);
    if (helpers) {
        for (SceneItem* child = helpers->GetFirstChild(); child; child = helpers->GetFirstChild())
            EffectsBenchGrid::Remove(child);
        EffectsBenchGrid::Remove(helpers);
    }
}

#define PLASTIVOX_STACK_BENCHMARK(Effect)      \
    BENCHMARK_TEMPLATE(BM_StackEffect, Effect) \
        ->ArgNames({"all", "chained"})         \
        ->Args({1, 0})                         \
        ->Args({1, 1})                         \
        ->Args({0, 0})                         \
        ->Args({0, 1})                         \
        ->Unit(benchmark::kMillisecond)        \
        ->UseRealTime()

PLASTIVOX_STACK_BENCHMARK(FloorEffect);
PLASTIVOX_STACK_BENCHMARK(BendEffect);
PLASTIVOX_STACK_BENCHMARK(TwistEffect);
PLASTIVOX_STACK_BENCHMARK(TaperEffect);
PLASTIVOX_STACK_BENCHMARK(RippleEffect);
PLASTIVOX_STACK_BENCHMARK(MeltEffect);
PLASTIVOX_STACK_BENCHMARK(SpherifyEffect);
PLASTIVOX_STACK_BENCHMARK(TransformEffect);

}  // namespace
}  // namespace Plastivox
