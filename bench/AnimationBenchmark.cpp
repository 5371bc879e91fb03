// AnimationBenchmark.cpp: a 1M-vertex mesh track between two keys (items = vertices) and
// ApplyAnimationFrame over 1000 Float tracks of 2 or 1000 keys each (items = tracks); compare the
// first with BM_ReferenceCopy in the same run.
#include <chrono>
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "Animation/AnimationPlayerController.h"
#include "Animation/AnimationTrack.h"
#include "Animation/ApplyAnimationFrame.h"
#include "BenchSupport.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"

namespace Plastivox {
namespace {

constexpr std::size_t kVertices = 1'000'000;

MeshProperty3 Filled(float scale) {
    MeshProperty3 property{kVertices};
    for (std::size_t i = 0; i != kVertices; ++i) property[i] = Vector3{float(i) * scale, 1.0f, -float(i)};
    return property;
}

// range(0), range(1): the first key's outgoing and the second key's incoming mode.
void BM_AnimationTrackMeshEvaluate(benchmark::State& state) {
    Registry::NewScene("Bench");
    auto* item = new NullItem(Registry::SceneRoot, "Null", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(item, true);
    Attribute& record = item->Attributes().Add(AttributeKey{"BenchMorph"}, Attribute(MeshProperty3{kVertices}));
    CreateAnimationTrack(record);
    AbstractAnimationTrack& track = *FindAnimationTrack(TrackKeyOf(record));
    track.mKeys.emplace(0, std::make_unique<Keyframe<MeshProperty3>>(Filled(1.0f), Interpolation::Smooth,
                                                                      static_cast<int>(state.range(0))));
    track.mKeys.emplace(10, std::make_unique<Keyframe<MeshProperty3>>(Filled(3.0f), static_cast<int>(state.range(1)),
                                                                       Interpolation::Smooth));
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        track.Evaluate(4.0f);
        benchmark::DoNotOptimize(record.Get<MeshProperty3>().Data());
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double elements = double(state.iterations()) * double(kVertices);
    state.SetItemsProcessed(static_cast<std::int64_t>(elements));
    // Throughput per vertex as a fraction of a parallel copy of one Vector3 per element.
    state.counters["ofReference"] = Bench::ReferenceSecondsPerElement() / (seconds / elements);
    Registry::NewScene("Bench");
    Registry::ProcessChanges();
}
BENCHMARK(BM_AnimationTrackMeshEvaluate)
    ->ArgNames({"out", "in"})
    ->Args({Interpolation::Smooth, Interpolation::Smooth})
    ->Args({Interpolation::Linear, Interpolation::Linear})
    ->Args({Interpolation::Smooth, Interpolation::Linear})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ApplyAnimationFrame(benchmark::State& state) {
    const auto tracks = static_cast<int>(state.range(0));
    const auto keys = static_cast<int>(state.range(1));
    Registry::NewScene("Bench");
    for (int t = 0; t != tracks; ++t) {
        auto* item = new NullItem(Registry::SceneRoot, "Null", Color4{1.0f}, Color4{1.0f});
        Registry::AddItem(item, true);
        Attribute& record = item->Attributes().Get(SceneItem::PositionXKey);
        CreateAnimationTrack(record);
        AbstractAnimationTrack& track = *FindAnimationTrack(TrackKeyOf(record));
        for (int k = 0; k != keys; ++k)
            track.mKeys.emplace(k * 10, std::make_unique<Keyframe<Float>>(Float{float(k % 7)}, Interpolation::Smooth,
                                                                          Interpolation::Smooth));
    }
    Registry::ProcessChanges();
    AnimationPlayerController& player = GetAnimationPlayerController();
    int frame = 0;
    for (auto _ : state) {
        // Frames between keys, all over the range: the key search is part of the cost.
        frame = (frame + 37) % (keys * 10);
        player.SetCurrentFrame(frame);
        player.SetFrameChanged(true);
        ApplyAnimationFrame();
        // The queue the writes filled is emptied outside the measured work.
        state.PauseTiming();
        Registry::ProcessChanges();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * tracks);
    Registry::NewScene("Bench");
    player.SetCurrentFrame(0);
    player.SetFrameChanged(false);
}
BENCHMARK(BM_ApplyAnimationFrame)->ArgNames({"tracks", "keys"})->Args({1000, 2})->Args({1000, 1000})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace Plastivox
