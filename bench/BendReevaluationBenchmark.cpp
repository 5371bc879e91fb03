// BendReevaluationBenchmark.cpp: the whole re-evaluation of a million-vertex mesh after one edit
// of its bend, as the attribute editor makes it: "BendAngle" set through the attribute, then
// Registry::ProcessChanges() running the effect's, the stack's and the mesh's updates (the stack
// evaluation, the deformed positions and deltas, the bounding box, face and vertex normals and
// the interleaved vertex records). Without a GL context there is no buffer to upload to, so the
// figures leave out the upload (one copy of the vertex records) that a drawn mesh adds.
//
// The goal is 23 ms per slider change on a million vertices, normals included; each benchmark
// reports "vsGoal", its time per change divided by that, and "ofReference", its throughput per
// vertex as a fraction of BM_ReferenceCopy's (timed again in this process). A change of every
// vertex also reports "bytes", what the update must read and write at the least (the rest
// positions in; the deformed positions, the vertex and face normals, the box and the vertex
// records out; with the deraro tool also the face boxes and centres), and "vsBound", its time
// over the time those bytes take at BM_ReferenceCopy's rate.
//
// Variants: with the deraro tool active (face boxes and the octree refit follow every
// deformation), and a brush-sized patch of 10,000 changed vertices (the work must follow the
// changed list, not the mesh).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "Core/Parallel.h"
#include "Effects/BendEffect.h"
#include "Effects/DeformStack.h"
#include "Geometry/MeshVertex.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Tools/DeraroToolState.h"

namespace Plastivox {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kSide = 1000;  // 1,000,000 vertices, 1,996,002 triangles
constexpr const char* kMeshName = "Bend Benchmark Grid";
constexpr double kGoalSeconds = 0.023;

using Bench::ReferenceSecondsPerElement;

// A wavy grid of kSide x kSide vertices over x, y in [-1, 1] with a bend added to it the way the
// program's command does (mesh selected, Registry::AddDeformEffect). Looked up by name on every
// use and built in whatever scene is current, so that benchmarks making new scenes leave nothing
// dangling.
struct BendScene {
    MeshItem* Mesh = nullptr;
    BendEffect* Bend = nullptr;

    static BendScene Get() {
        BendScene scene;
        scene.Mesh = dynamic_cast<MeshItem*>(Registry::FindByName(kMeshName));
        if (!scene.Mesh) scene.mBuild();
        for (SceneItem* child = scene.Mesh->GetFirstChild(); child; child = child->GetNextSibling())
            if (auto* stack = dynamic_cast<DeformStack*>(child))
                for (SceneItem* effect = stack->GetFirstChild(); effect; effect = effect->GetNextSibling())
                    if (auto* bend = dynamic_cast<BendEffect*>(effect)) scene.Bend = bend;
        return scene;
    }

private:
    void mBuild() {
        if (!Registry::SceneRoot) Registry::NewScene("World");
        Mesh = Bench::AddGridMesh(kMeshName, kSide, kSide, [](std::uint32_t x, std::uint32_t y) {
            const float u = 2.0f * float(x) / (kSide - 1) - 1.0f, v = 2.0f * float(y) / (kSide - 1) - 1.0f;
            return Vector3{u, v, 0.05f * std::sin(9.0f * u) * std::cos(7.0f * v)};
        }, true);

        Registry::Selection.clear();
        Registry::Select(Mesh->Id);
        Registry::AddDeformEffect(new BendEffect(Registry::SceneRoot, "Bend"), false);
        Registry::ProcessChanges();
    }
};

// state.range(0): 1 with the deraro tool active, 0 without; state.range(1): 1 for a change of
// every vertex (a slider), 0 for a 10,000-vertex patch (a brush dab through the same stack).
void BM_BendSliderChange1M(benchmark::State& state) {
    const BendScene scene = BendScene::Get();
    const bool deraro = state.range(0) != 0;
    const bool all = state.range(1) != 0;
    Attribute& angle = scene.Bend->Attributes().Get(BendEffect::BendAngleKey);
    angle.Set<Float>(45.0f);
    Registry::ProcessChanges();

    IndexList patch;
    for (std::uint32_t y = 450; y != 550; ++y)
        for (std::uint32_t x = 450; x != 550; ++x) patch.push_back(y * kSide + x);

    const bool deraroWas = DeraroModeActive;
    DeraroModeActive = deraro;
    const std::size_t processed = all ? scene.Mesh->VertexCount() : patch.size();
    double seconds = 0.0;
    float degrees = 45.0f;
    for (auto _ : state) {
        degrees = degrees == 45.0f ? 46.0f : 45.0f;
        if (!all) {
            // What a brush dab leaves for the next update: the patch listed, the mesh flagged.
            state.PauseTiming();
            scene.Mesh->mChangedVertices = patch;
            state.ResumeTiming();
        }
        const auto start = Clock::now();
        angle.Set<Float>(degrees);
        Registry::ProcessChanges();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(scene.Mesh->VertexData().data());
    }
    DeraroModeActive = deraroWas;

    const double changes = double(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(changes * double(processed)));
    state.counters["vsGoal"] = (seconds / changes) / kGoalSeconds;
    state.counters["ofReference"] = ReferenceSecondsPerElement() / (seconds / (changes * double(processed)));
    if (all) {
        const double vertices = double(scene.Mesh->VertexCount()), faces = double(scene.Mesh->FaceCount());
        // Per vertex the rest position, the deformed position and the normal, and the record; per
        // face the normal; and the box.
        double bytes = vertices * double(3 * sizeof(Vector3) + sizeof(MeshVertex)) + faces * double(sizeof(Vector3)) +
                       double(sizeof(Range3D));
        if (deraro) bytes += faces * double(sizeof(Range3D) + sizeof(Vector3));
        // The reference reads and writes one Vector3 per element.
        const double secondsPerByte = ReferenceSecondsPerElement() / double(2 * sizeof(Vector3));
        state.counters["bytes"] = bytes;
        state.counters["vsBound"] = (seconds / changes) / (bytes * secondsPerByte);
    }
}
BENCHMARK(BM_BendSliderChange1M)
    ->ArgNames({"deraro", "all"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace Plastivox
