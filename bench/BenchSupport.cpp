/*
 * Gives the benchmarks a memory-speed yardstick, grid meshes and a way to reset a mesh's changed
 * list. A grid travels through a scratch OBJ file: positions are written as text, a mesh item is
 * pointed at the path, and processing the registry loads it before the file is removed. A deform
 * stack can then be put under that mesh. The registry calls work on the current scene, so one must
 * exist first.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "Core/Parallel.h"
#include "Effects/DeformStack.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"

namespace Plastivox::Bench {

double ReferenceSecondsPerElement() {
    // What BM_ReferenceCopy reports: the mean time of its loop over many runs, after the runs
    // that first touch the memory. (The best of a few runs would be a faster yardstick than
    // the benchmark's own figure, and every ratio against it harsher than the same run's.)
    static const double perElement = [] {
        using Clock = std::chrono::steady_clock;
        const std::size_t count = 10'000'000;
        std::vector<Vector3> source(count, Vector3{1.0f, 2.0f, 3.0f});
        std::vector<Vector3> destination(count);
        auto copy = [&] {
            ParallelForRange(0, count, [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i != end; ++i) destination[i] = source[i];
            });
            benchmark::DoNotOptimize(destination.data());
            benchmark::ClobberMemory();
        };
        for (int run = 0; run != 3; ++run) copy();
        constexpr int kRuns = 30;
        const auto start = Clock::now();
        for (int run = 0; run != kRuns; ++run) copy();
        // Total time over 30 runs, then over 10 million elements: 0.3 s in all is 10 ms per run,
        // or 1 ns per element.
        return std::chrono::duration<double>(Clock::now() - start).count() / kRuns / static_cast<double>(count);
    }();
    return perElement;
}

std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("plastivox-bench-" + std::to_string(::getpid()) + "-" + name);
}

void WriteGridObj(const std::filesystem::path& path, std::uint32_t width, std::uint32_t depth,
                  const GridPosition& position) {
    std::ofstream obj(path);
    for (std::uint32_t z = 0; z != depth; ++z)
        for (std::uint32_t x = 0; x != width; ++x) {
            const Vector3 p = position(x, z);
            obj << "v " << p.x << ' ' << p.y << ' ' << p.z << '\n';
        }
    // Adding 1 to z, not subtracting 1 from depth, keeps a depth of 0 from wrapping round in
    // unsigned arithmetic; a single row or column gives no faces.
    for (std::uint32_t z = 0; z + 1 < depth; ++z)
        for (std::uint32_t x = 0; x + 1 < width; ++x) {
            const std::uint32_t i = z * width + x + 1;  // OBJ indices start at 1
            // Corners go round the quad: with width 4, x = 1 and z = 1, i is 6 and the face is 6 7
            // 11 10.
            obj << "f " << i << ' ' << i + 1 << ' ' << i + width + 1 << ' ' << i + width << '\n';
        }
}

MeshItem* AddGridMesh(const std::string& name, std::uint32_t width, std::uint32_t depth,
                      const GridPosition& position, bool keepName) {
    // The name depends only on the grid's size, which is enough within a process because each call
    // removes its file before returning.
    const std::filesystem::path path = TempPath(std::to_string(width) + "x" + std::to_string(depth) + ".obj");
    WriteGridObj(path, width, depth, position);
    auto* mesh = new MeshItem(Registry::SceneRoot, name);
    mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>().Path = path.string();
    Registry::AddItem(mesh, keepName);
    Registry::ProcessChanges();
    std::filesystem::remove(path);
    // The cast widens the product to size_t, so that it is not computed in 32 bits.
    if (mesh->VertexCount() != std::size_t(width) * depth) {
        std::fprintf(stderr, "plastivox-bench: the %ux%u grid \"%s\" did not load (%zu vertices)\n", width, depth,
                     name.c_str(), mesh->VertexCount());
        std::exit(1);
    }
    return mesh;
}

DeformStack* AddBoundStack(MeshItem* mesh) {
    auto* stack = new DeformStack(Registry::SceneRoot, "Deform Stack");
    Registry::AddItem(stack, false);
    Registry::Reparent(stack, mesh);
    Registry::ProcessChanges();
    return stack;
}

void SetChangedVertices(MeshItem& mesh, const IndexList& list) {
    ClearKeepingStorage(mesh.mChangedVertices, mesh.mSpareChangedVertices);
    mesh.mChangedVertices.insert(mesh.mChangedVertices.end(), list.begin(), list.end());
}

}  // namespace Plastivox::Bench
