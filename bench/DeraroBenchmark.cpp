// DeraroBenchmark.cpp: the deraro tool on grids of 100,000 and 1,000,000 vertices: one Push/Pull
// dab of about 1,000 vertices with the processing after it (stack, normals, refit, records, GPU
// buffer), the dab alone (gather, kernel, commit), a stroke of 100 dabs, and the spatial gather
// against a brute-force scan. Items are touched (or scanned) vertices.
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "Effects/VertexMorphEffect.h"
#include "Items/MeshItem.h"
#include "Core/Parallel.h"
#include "Items/Registry.h"
#include "Tools/DeraroTool.h"
#include "Tools/DeraroToolState.h"

namespace Plastivox {
namespace {

// The dab's radius in grid cells: pi r^2 of about 1,000 vertices.
constexpr float kDabCells = 17.85f;

// A GL context on an offscreen surface, made once; null (with the reason) without a display.
QOpenGLContext* BenchContext(std::string& error) {
    // Never destroyed: the meshes' GL objects outlive the benchmarks, up to the process exit.
    [[maybe_unused]] static QGuiApplication* app = nullptr;
    static QOpenGLContext* context = nullptr;
    static QOffscreenSurface* surface = nullptr;
    static std::string failure;
    if (!context && failure.empty()) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            failure = "no display: run under scripts/with-display.sh";
        } else {
            static int argc = 1;
            static char name[] = "plastivox-bench";
            static char* argv[] = {name, nullptr};
            app = new QGuiApplication(argc, argv);
            QSurfaceFormat format;
            format.setVersion(4, 6);
            format.setProfile(QSurfaceFormat::CoreProfile);
            context = new QOpenGLContext();
            context->setFormat(format);
            surface = new QOffscreenSurface();
            if (!context->create()) {
                failure = "could not create an OpenGL context";
            } else {
                surface->setFormat(context->format());
                surface->create();
                if (!context->makeCurrent(surface)) failure = "could not make the OpenGL context current";
            }
        }
    }
    error = failure;
    return failure.empty() ? context : nullptr;
}

// One grid mesh per side in its own scene, with the deraro tool active on a layer of it.
struct DeraroScene {
    MeshItem* Mesh = nullptr;
    std::unique_ptr<DeraroTool> Tool;
    std::uint32_t Side = 0;
    float Cell = 0.0f;

    static DeraroScene& Get(std::uint32_t vertices) {
        // Kept to the process exit, like the context its mesh's GL objects belong to.
        static DeraroScene& scene = *new DeraroScene;
        const auto side = static_cast<std::uint32_t>(std::lround(std::sqrt(double(vertices))));
        if (scene.Side != side) scene.mBuild(side);
        return scene;
    }

    // Brush globals for a Push/Pull dab of about 1,000 vertices at grid point (x, z).
    void Place(float x, float z) const {
        BrushPosition = Vector3{x * Cell, 0.0f, z * Cell};
        BrushNormal = Vector3{0.0f, 1.0f, 0.0f};
        BrushWorldRadius = kDabCells * Cell;
        BrushStrength = 0.5f;
        StrokeState.DabStrength = 0.01f;
        StrokeState.StrokeDelta = Vector3{Cell, 0.0f, 0.0f};
    }

    float Centre() const { return 0.5f * static_cast<float>(Side); }

    // The vertices of the dab placed at the centre.
    std::int64_t CentreDabVertices() {
        HitVertex set;
        Place(Centre(), Centre());
        Tool->GatherSpatial(set, BrushPosition, BrushWorldRadius * BrushWorldRadius);
        return static_cast<std::int64_t>(set.Indices.size());
    }

private:
    void mBuild(std::uint32_t side) {
        Tool.reset();
        Registry::NewScene("World");
        Side = side;
        Cell = 1.0f / static_cast<float>(side);
        Mesh = Bench::AddGridMesh("Grid", side, side, [side](std::uint32_t x, std::uint32_t z) {
            const float h = 1.0f / static_cast<float>(side);
            return Vector3{float(x) * h, 0.0f, float(z) * h};
        }, true);
        Tool = std::make_unique<DeraroTool>();
        Registry::Selection.clear();
        Registry::Select(Mesh->Id);
        Tool->CanActivate();
        Tool->Activate();
        Registry::ProcessChanges();
    }
};

// The scene of the benchmark's size with the mesh's GL objects made, or null (the error
// reported) where no context can be made.
DeraroScene* GpuScene(benchmark::State& state) {
    std::string error;
    if (!BenchContext(error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    DeraroScene& scene = DeraroScene::Get(static_cast<std::uint32_t>(state.range(0)));
    scene.Mesh->CreateGpuObjects();
    return &scene;
}

void BM_DeraroDab(benchmark::State& state) {
    DeraroScene* scene = GpuScene(state);
    if (!scene) return;
    const float centre = scene->Centre();
    const std::int64_t vertices = scene->CentreDabVertices();
    int k = 0;
    for (auto _ : state) {
        scene->Place(centre + static_cast<float>(k++ % 8), centre);
        scene->Tool->ApplyDab();
        Registry::ProcessChanges();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * vertices);
}
BENCHMARK(BM_DeraroDab)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_DeraroDabFloor(benchmark::State& state) {
    DeraroScene& scene = DeraroScene::Get(static_cast<std::uint32_t>(state.range(0)));
    const float centre = scene.Centre();
    const std::int64_t vertices = scene.CentreDabVertices();
    for (auto _ : state) {
        // Gather, kernel and commit, without the processing that follows a dab.
        scene.Place(centre, centre);
        scene.Tool->ApplyDab();
        state.PauseTiming();
        Registry::ProcessChanges();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * vertices);
}
BENCHMARK(BM_DeraroDabFloor)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_DeraroStroke(benchmark::State& state) {
    DeraroScene* scene = GpuScene(state);
    if (!scene) return;
    const float centre = scene->Centre();
    for (auto _ : state) {
        // The press's dab and 99 one-dab drags, each processed as its frame would.
        for (int dab = 0; dab != 100; ++dab) {
            scene->Place(centre - 50.0f + static_cast<float>(dab), centre);
            scene->Tool->ApplyDab();
            Registry::ProcessChanges();
        }
        glFinish();
        state.PauseTiming();
        scene->Mesh->RebuildSpatialIndex();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100 * 1000);
}
BENCHMARK(BM_DeraroStroke)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_DeraroGather(benchmark::State& state) {
    DeraroScene& scene = DeraroScene::Get(static_cast<std::uint32_t>(state.range(0)));
    scene.Place(scene.Centre(), scene.Centre());
    HitVertex set;
    for (auto _ : state) {
        scene.Tool->GatherSpatial(set, BrushPosition, BrushWorldRadius * BrushWorldRadius);
        benchmark::DoNotOptimize(set.Indices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.Indices.size()));
}
BENCHMARK(BM_DeraroGather)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_DeraroGatherBruteForce(benchmark::State& state) {
    DeraroScene& scene = DeraroScene::Get(static_cast<std::uint32_t>(state.range(0)));
    scene.Place(scene.Centre(), scene.Centre());
    const std::span<const Vector3> points = scene.Mesh->DeformedPositions();
    const float r2 = BrushWorldRadius * BrushWorldRadius;
    const Vector3 c = BrushPosition;
    for (auto _ : state) {
        // Every vertex tested, in parallel, gathering those inside.
        IndexList inside = ParallelGatherTouched(0, points.size(), [&](std::size_t v) {
            const Vector3 d = points[v] - c;
            return glm::dot(d, d) < r2;
        });
        benchmark::DoNotOptimize(inside.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}
BENCHMARK(BM_DeraroGatherBruteForce)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace Plastivox
