// TransformAndCacheBenchmark.cpp: the transform effect evaluated by its stack over a mesh of a
// million vertices (no falloff, the falloff segment, the segment and the capsule), the capsule
// weights alone over a million points, and loading a vertex cache of 100 frames of 100,000
// vertices into its animation track.
//
// Besides items per second each benchmark reports "ofReference": its throughput per element as a
// fraction of a parallel copy of one Vector3 per element (the loop of BM_ReferenceCopy) over the
// same count, timed in the same process.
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
#include "Effects/CapsuleFalloff.h"
#include "Effects/DeformStack.h"
#include "Effects/TransformEffect.h"
#include "Effects/VertexCacheEffect.h"
#include "Geometry/MddWriter.h"
#include "Items/MeshItem.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"

namespace Plastivox {
namespace {

using Clock = std::chrono::steady_clock;


void Report(benchmark::State& state, double seconds, std::size_t perIteration) {
    const double elements = double(state.iterations()) * double(perIteration);
    state.SetItemsProcessed(static_cast<std::int64_t>(elements));
    state.counters["ofReference"] = Bench::ReferenceSecondsPerElement() / (seconds / elements);
}

// A registered grid mesh of width x depth vertices in the XZ plane, with a bound stack; looked
// up by name, so that it is built once per scene.
struct Grid {
    MeshItem* Mesh = nullptr;
    DeformStack* Stack = nullptr;

    static Grid Get(const std::string& name, std::uint32_t width, std::uint32_t depth) {
        Grid grid;
        if (!Registry::SceneRoot) Registry::NewScene("World");
        grid.Mesh = dynamic_cast<MeshItem*>(Registry::FindByName(name));
        if (!grid.Mesh) grid.mBuild(name, width, depth);
        for (SceneItem* child = grid.Mesh->GetFirstChild(); child; child = child->GetNextSibling())
            if (auto* stack = dynamic_cast<DeformStack*>(child)) grid.Stack = stack;
        return grid;
    }

private:
    void mBuild(const std::string& name, std::uint32_t width, std::uint32_t depth) {
        Mesh = Bench::AddGridMesh(name, width, depth, [&](std::uint32_t x, std::uint32_t z) {
            return Vector3{float(x) / width - 0.5f, 0.1f * std::sin(float(x) * 0.05f), float(z) / depth - 0.5f};
        }, true);
        Bench::AddBoundStack(Mesh);
    }
};

template <typename Item>
Item* Add(Item* item, SceneItem* parent) {
    Registry::AddItem(item, false);
    if (parent) Registry::Reparent(item, parent);
    return item;
}

void Remove(SceneItem* item) {
    Registry::PendingDelete.insert(item->Id);
    Registry::DeleteItems();
    Registry::ProcessChanges();
}

// state.range(0): 0 no falloff, 1 the falloff segment, 2 the segment and the capsule.
void BM_TransformEffect(benchmark::State& state) {
    Grid grid = Grid::Get("Transform Benchmark Grid", 1000, 1000);
    auto* effect = Add(new TransformEffect(Registry::SceneRoot, "Transform"), grid.Stack);
    auto* setup = Add(new NullItem(Registry::SceneRoot, "Setup", Color4{1.0f}, Color4{1.0f}), nullptr);
    auto* handle = Add(new NullItem(Registry::SceneRoot, "Handle", Color4{1.0f}, Color4{1.0f}), setup);
    effect->Attributes().Get(TransformEffect::SetupCoordsKey).Set<ItemId>(setup->Id);
    effect->Attributes().Get(DeformEffect::ReferenceItemKey).Set<ItemId>(handle->Id);
    handle->Attributes().Get(SceneItem::PositionYKey).Set<Float>(0.3f);
    handle->Attributes().Get(SceneItem::RotationHKey).Set<Float>(20.0f);
    if (state.range(0) >= 1) {
        effect->Attributes().Get(TransformEffect::FalloffStartXKey).Set<Float>(-0.5f);
        effect->Attributes().Get(TransformEffect::FalloffEndXKey).Set<Float>(0.5f);
        effect->Attributes().Get(TransformEffect::FalloffSmoothingKey).Set<Float>(0.5f);
    }
    if (state.range(0) >= 2) {
        // A rounded cone across the grid: about half of the vertices inside, a band falling off.
        effect->Attributes().Get(TransformEffect::CapsuleUseKey).Set<Boolean>(true);
        effect->Attributes().Get(TransformEffect::CapsuleStartXKey).Set<Float>(-0.4f);
        effect->Attributes().Get(TransformEffect::CapsuleEndXKey).Set<Float>(0.4f);
        effect->Attributes().Get(TransformEffect::CapsuleEndYKey).Set<Float>(0.0f);
        effect->Attributes().Get(TransformEffect::CapsuleStartRadiusKey).Set<Float>(0.4f);
        effect->Attributes().Get(TransformEffect::CapsuleEndRadiusKey).Set<Float>(0.2f);
    }
    Registry::ProcessChanges();

    const std::size_t count = grid.Mesh->VertexCount();
    double seconds = 0.0;
    for (auto _ : state) {
        Bench::SetChangedVertices(*grid.Mesh, {});
        const auto start = Clock::now();
        grid.Stack->Evaluate();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(grid.Stack->GetDeltaVertexPositions()->Data.Data());
    }
    Report(state, seconds, count);
    Remove(effect);
    Remove(setup);
}
BENCHMARK(BM_TransformEffect)->ArgName("falloffs")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The capsule weight of a million points scattered around a rounded cone (a third inside, a
// third in the falloff band, a third outside), with the loop the stack's pass uses.
void BM_CapsuleWeights(benchmark::State& state) {
    constexpr std::size_t count = 1'000'000;
    CapsuleFalloff capsule;
    capsule.Setup(CapsuleShape{{0.0f, 0.0f, 0.0f}, {0.3f, 1.0f, -0.2f}, 0.6f, 0.3f, 0.4f, 0.4f});
    std::mt19937 random{5};
    std::uniform_real_distribution<float> coordinate{-0.8f, 1.4f};
    std::vector<Vector3> points(count);
    for (Vector3& p : points) p = Vector3{coordinate(random), coordinate(random), coordinate(random)};
    std::vector<float> weights(count);

    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ParallelForRange(0, count, [&](std::size_t begin, std::size_t end) {
            // Column by column, as the transform effect's batches weigh them.
            float x[64], y[64], z[64];
            for (std::size_t first = begin; first < end; first += 64) {
                const std::size_t n = std::min<std::size_t>(64, end - first);
                for (std::size_t k = 0; k != n; ++k) {
                    x[k] = points[first + k].x;
                    y[k] = points[first + k].y;
                    z[k] = points[first + k].z;
                }
                capsule.EasedWeights(x, y, z, n, CapsuleEase::Linear, weights.data() + first);
            }
        });
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(weights.data());
    }
    Report(state, seconds, count);
}
BENCHMARK(BM_CapsuleWeights)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading a cache of 100 frames of 100,000 vertices (with its rest block) into the track of a
// vertex cache effect: items are the cached positions, frames x vertices.
void BM_LoadVertexCache(benchmark::State& state) {
    constexpr std::uint32_t frames = 100;
    Grid grid = Grid::Get("Vertex Cache Benchmark Grid", 400, 250);
    const std::size_t vertices = grid.Mesh->VertexCount();
    const std::filesystem::path file = Bench::TempPath("cache.mdd");
    {
        MddWriter writer{file, frames, static_cast<std::uint32_t>(vertices)};
        for (std::uint32_t k = 0; k != frames; ++k) writer.WriteTime(float(k) / 30.0f);
        const std::span<const Vector3> rest = grid.Mesh->DeformedPositions();
        writer.WriteBlock(rest, {});
        std::vector<Vector3> block(rest.begin(), rest.end());
        for (std::uint32_t k = 0; k != frames; ++k) {
            for (Vector3& p : block) p.y += 0.01f;
            writer.WriteBlock(block, {});
        }
        if (!writer.Commit().empty()) state.SkipWithError("cannot write the cache");
    }
    auto* cache = Add(new VertexCacheEffect(Registry::SceneRoot, "Vertex Cache"), grid.Stack);
    Attribute& path = cache->Attributes().Get(VertexCacheEffect::CacheFileKey);
    path.Get<File>().Path = file.string();
    Registry::ProcessChanges();
    if (!cache->LoadError().empty()) state.SkipWithError(cache->LoadError().c_str());

    double seconds = 0.0;
    for (auto _ : state) {
        path.Changed = true;
        const auto start = Clock::now();
        cache->Update();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(cache->FrameCount());
    }
    Report(state, seconds, std::size_t{frames} * vertices);
    Remove(cache);
    std::filesystem::remove(file);
}
BENCHMARK(BM_LoadVertexCache)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Plastivox
