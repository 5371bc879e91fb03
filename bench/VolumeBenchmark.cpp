// VolumeBenchmark.cpp: BM_VolumeBuild, a mesh volume's Update over a 1.3-million-triangle
// sphere with an SDF noise link, against the volume-library calls it makes run alone.
#include <chrono>
#include <cstdint>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <openvdb/openvdb.h>
#include <openvdb/tools/Dense.h>
#include <openvdb/tools/LevelSetRebuild.h>
#include <openvdb/tools/LevelSetUtil.h>
#include <openvdb/tools/MeshToVolume.h>

#include "Core/Primitives.h"
#include "Geometry/MeshExportOptions.h"
#include "Geometry/ObjWriter.h"
#include "Items/MeshItem.h"
#include "Items/NoiseGeneratorItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Items/VolumetricItem.h"

namespace Plastivox {
namespace {

using Clock = std::chrono::steady_clock;

// The icosphere subdivided 8 times (radius 1), loaded as a user would load it, under a volume.
VolumetricItem* SphereVolume(std::int32_t resolution, float amplitude) {
    Registry::NewScene("World");
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "plastivox-bench-icosphere8.obj";
    if (!std::filesystem::exists(path)) {
        const MeshData sphere = Primitives::IcosphereSolid(8);
        WriteObjFile(path, "Sphere", sphere.Positions, sphere.Indices, MeshExportOptions{});
    }
    auto* volume = new VolumetricItem(Registry::SceneRoot, "Volume");
    Registry::AddItem(volume, true);
    volume->Attributes().Get(VolumetricItem::ResolutionKey).Set<Integer>(resolution);
    volume->Attributes().Get(VolumetricItem::SdfAmplitudeKey).Set<Float>(amplitude);
    auto* mesh = new MeshItem(Registry::SceneRoot, "Sphere");
    Registry::AddItem(mesh, true);
    TFile file = mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>();
    file.Path = path.string();
    mesh->Attributes().Get(MeshItem::ObjectKey).Set<File>(file);
    Registry::ProcessChanges();
    Registry::Reparent(mesh, volume);
    auto* noise = new NoiseGeneratorItem(Registry::SceneRoot, "Noise");
    Registry::AddItem(noise, true);
    Registry::ProcessChanges();
    volume->Attributes().Get(VolumetricItem::SdfNoiseKey).Set<ItemId>(noise->Id);
    Registry::ProcessChanges();  // the noise set exists from here on
    return volume;
}

// The library calls of one build on the same input, alone: conversion, deep copy, rebuild, fog
// and densification. Best of three.
double RawSeconds(const VolumetricItem& volume, float amplitude) {
    double best = 1e30;
    for (int run = 0; run != 3; ++run) {
        const auto start = Clock::now();
        const auto transform = openvdb::math::Transform::createLinearTransform(double(volume.mVoxelSize));
        auto levelSet = openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(*transform, volume.mPoints, volume.mTriangles,
                                                                            std::max(amplitude, 0.01f) / volume.mVoxelSize);
        auto copy = levelSet->deepCopy();
        auto rebuilt = openvdb::tools::levelSetRebuild(*copy);
        openvdb::tools::sdfToFogVolume(*rebuilt);
        openvdb::tools::Dense<float> dense{rebuilt->evalActiveVoxelBoundingBox()};
        openvdb::tools::copyToDense(*rebuilt, dense);
        benchmark::DoNotOptimize(dense.data());
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

void BM_VolumeBuild(benchmark::State& state) {
    openvdb::initialize();
    const auto resolution = static_cast<std::int32_t>(state.range(0));
    const float amplitude = resolution == 10 ? 1.0f : resolution == 50 ? 0.2f : 0.05f;
    VolumetricItem* volume = SphereVolume(resolution, amplitude);
    if (!volume->mFogVolume) {
        state.SkipWithError(("no output: " + volume->LastError()).c_str());
        return;
    }
    const double raw = RawSeconds(*volume, amplitude);
    double total = 0.0;
    for (auto _ : state) {
        // A new "Resolution" value as an edit would make it: the whole pipeline runs.
        volume->Attributes().Get(VolumetricItem::ResolutionKey).Changed = true;
        const auto start = Clock::now();
        volume->Update();
        total += std::chrono::duration<double>(Clock::now() - start).count();
        volume->Attributes().Get(VolumetricItem::ResolutionKey).Changed = false;
    }
    state.counters["vsRaw"] = total / double(state.iterations()) / raw;
    state.counters["voxels"] = double(volume->mFogVolume->activeVoxelCount());
    state.SetItemsProcessed(state.iterations() * std::int64_t(volume->mTriangles.size()));
    Registry::NewScene("World");
}
BENCHMARK(BM_VolumeBuild)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace Plastivox
