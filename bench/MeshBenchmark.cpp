// MeshBenchmark.cpp: the mesh item's geometry passes on million-element meshes: OBJ import and
// export, MDD export, face and vertex normals (full, for a 10,000-vertex region, and the
// whole-mesh passes without index lists, vertex records included, and the bare memory streams of
// the records pass), octree build, refit, ray pick and sphere gather.
//
// Per-vertex passes also report "vsReference": their time per element divided by that of a
// parallel copy of one Vector3 per element (BM_ReferenceCopy's loop over 10 million vectors, too
// large for the caches), timed in the same process. 1 means "as fast as memory allows"; a region
// pass must stay near the full pass's ratio, or its cost does not scale with the region.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <numeric>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "BenchSupport.h"
#include "Core/Parallel.h"
#include "Core/StreamedStores.h"
#include "Geometry/AtomicFileWriter.h"
#include "Geometry/MddWriter.h"
#include "Geometry/MeshAdjacency.h"
#include "Geometry/MeshKernel.h"
#include "Geometry/MeshOctree.h"
#include "Geometry/MeshPasses.h"
#include "Geometry/MeshVertex.h"
#include "Geometry/ObjWriter.h"

namespace Plastivox {
namespace {

using Clock = std::chrono::steady_clock;

// A wavy grid of side x side vertices, two triangles per cell.
struct GridMesh {
    std::vector<Vector3> Positions;
    MeshAdjacency Adjacency;
    std::vector<Vector3> FaceNormals, VertexNormals, Centers;
    std::vector<Range3D> Boxes;

    explicit GridMesh(std::uint32_t side) {
        MeshData data;
        for (std::uint32_t y = 0; y != side; ++y)
            for (std::uint32_t x = 0; x != side; ++x)
                data.Positions.push_back({float(x), float(y), 0.1f * std::sin(0.1f * float(x + 2 * y))});
        for (std::uint32_t y = 0; y + 1 != side; ++y)
            for (std::uint32_t x = 0; x + 1 != side; ++x) {
                const std::uint32_t i = y * side + x;
                data.Indices.insert(data.Indices.end(), {i, i + 1, i + side + 1, i, i + side + 1, i + side});
            }
        data.IndexType = MeshIndexType::UnsignedInt;
        Positions = data.Positions;
        MeshKernel kernel;
        ToMeshKernel(kernel, std::move(data));
        Adjacency = BuildMeshAdjacency(kernel);
        const std::size_t faces = Adjacency.FaceVertexRanges.size() / 2;
        FaceNormals.resize(faces);
        Boxes.resize(faces);
        Centers.resize(faces);
        VertexNormals.resize(Positions.size());
        UpdateFaceBoxes(IndexList(faces), Adjacency.FaceVertexRanges, Adjacency.FaceVertices, Positions, Boxes, Centers);
    }

    std::size_t FaceCount() const { return FaceNormals.size(); }
};

const GridMesh& MillionVertices() {
    static const GridMesh mesh{1000};
    return mesh;
}
const GridMesh& MillionTriangles() {
    static const GridMesh mesh{708};  // 2 x 707 x 707 = 999,698 triangles
    return mesh;
}

void ReportVersusReference(benchmark::State& state, double seconds, std::size_t elementsPerIteration) {
    const double elements = static_cast<double>(state.iterations()) * static_cast<double>(elementsPerIteration);
    state.counters["vsReference"] = (seconds / elements) / Bench::ReferenceSecondsPerElement();
    state.SetItemsProcessed(static_cast<std::int64_t>(elements));
}

// `count` consecutive vertices from the middle of the grid: whole rows, a compact patch.
IndexList Region(const GridMesh& mesh, std::size_t count) {
    IndexList vertices(count);
    std::iota(vertices.begin(), vertices.end(), static_cast<std::uint32_t>(mesh.Positions.size() / 2));
    return vertices;
}

void BM_MeshFaceNormalsFull(benchmark::State& state) {
    GridMesh mesh = MillionVertices();
    const IndexList all(mesh.FaceCount());
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        UpdateFaceNormals(all, mesh.Adjacency.FaceVertexRanges, mesh.Adjacency.FaceVertices, mesh.Positions,
                          mesh.FaceNormals);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(mesh.FaceNormals.data());
    }
    ReportVersusReference(state, seconds, mesh.FaceCount());
}
BENCHMARK(BM_MeshFaceNormalsFull)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MeshVertexNormalsFull(benchmark::State& state) {
    GridMesh mesh = MillionVertices();
    UpdateFaceNormals(IndexList(mesh.FaceCount()), mesh.Adjacency.FaceVertexRanges, mesh.Adjacency.FaceVertices,
                      mesh.Positions, mesh.FaceNormals);
    const IndexList all(mesh.Positions.size());
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        UpdateVertexNormals(all, mesh.Adjacency.VertexFaceRanges, mesh.Adjacency.VertexFaces, mesh.FaceNormals,
                            mesh.VertexNormals);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(mesh.VertexNormals.data());
    }
    ReportVersusReference(state, seconds, mesh.Positions.size());
}
BENCHMARK(BM_MeshVertexNormalsFull)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole-mesh passes a change of every vertex runs (a slider of an effect): triangle normals
// without index list or ranges, then vertex normals alone and fused with the interleaved vertex
// records (the mesh item's second pass).
void BM_MeshTriangleNormalsAll(benchmark::State& state) {
    GridMesh mesh = MillionVertices();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        UpdateTriangleNormalsAndBoxes(mesh.Adjacency.FaceVertices, mesh.Positions, mesh.FaceNormals, {}, {});
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(mesh.FaceNormals.data());
    }
    ReportVersusReference(state, seconds, mesh.FaceCount());
}
BENCHMARK(BM_MeshTriangleNormalsAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// state.range(0): 1 also writes the 48-byte vertex record of every vertex in the same pass.
void BM_MeshVertexNormalsAll(benchmark::State& state) {
    GridMesh mesh = MillionVertices();
    UpdateTriangleNormalsAndBoxes(mesh.Adjacency.FaceVertices, mesh.Positions, mesh.FaceNormals, {}, {});
    const bool records = state.range(0) != 0;
    std::vector<MeshVertex> vertexData(records ? mesh.Positions.size() : 0);
    const std::vector<Vector3> colors(mesh.Positions.size(), Vector3{0.8f});
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (records) {
            UpdateAllVertexNormalsAndRecords(mesh.Adjacency.VertexFaceRanges, mesh.Adjacency.VertexFaces, mesh.FaceNormals,
                                             mesh.Positions, colors, mesh.VertexNormals, vertexData);
        } else {
            UpdateAllVertexNormals(mesh.Adjacency.VertexFaceRanges, mesh.Adjacency.VertexFaces, mesh.FaceNormals,
                                   mesh.VertexNormals, [](std::size_t, const Vector3&) {});
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(mesh.VertexNormals.data());
        benchmark::DoNotOptimize(vertexData.data());
    }
    ReportVersusReference(state, seconds, mesh.Positions.size());
}
BENCHMARK(BM_MeshVertexNormalsAll)->ArgName("records")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bytes of the pass above with records, in the same streams and the same stores, but read in
// order without the face lookups and with almost no arithmetic: the ranges, the face lists, two
// face normals, the position and the colour of each vertex in, its normal and record streamed
// out. Its "ofReference" is what this machine's memory gives that pattern of streams, and so
// the most the real pass can reach with its arrays as they are.
void BM_VertexRecordStreams(benchmark::State& state) {
    GridMesh mesh = MillionVertices();
    UpdateTriangleNormalsAndBoxes(mesh.Adjacency.FaceVertices, mesh.Positions, mesh.FaceNormals, {}, {});
    const std::size_t count = mesh.Positions.size();
    std::vector<MeshVertex> records(count);
    const std::vector<Vector3> colors(count, Vector3{0.8f});
    const std::uint32_t* ranges = mesh.Adjacency.VertexFaceRanges.data();
    const std::uint32_t* faces = mesh.Adjacency.VertexFaces.data();
    const std::size_t flatSize = mesh.Adjacency.VertexFaces.size();
    const Vector3* faceNormals = mesh.FaceNormals.data();
    const std::size_t faceNormalCount = mesh.FaceNormals.size();
    const Vector3* p = mesh.Positions.data();
    const Vector3* c = colors.data();
    MeshVertex* record = records.data();
    const bool stream = reinterpret_cast<std::uintptr_t>(record) % 16 == 0;
    Vector3* out = mesh.VertexNormals.data();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ParallelForRange(0, count, [=](std::size_t begin, std::size_t end) {
            StreamVector3s(out, begin, end, [=](std::size_t v) {
                const std::uint32_t faceCount = ranges[2 * v], offset = ranges[2 * v + 1];
                std::uint32_t listed = 0;
                for (std::uint32_t k = 0; k != faceCount && offset + k < flatSize; ++k) listed += faces[offset + k];
                const std::size_t f = std::min(2 * v, faceNormalCount - 2);
                const Vector3 normal = faceNormals[f] + faceNormals[f + 1] + Vector3{float(listed & 1u) * 1e-30f};
                StoreVertexRecord(record + v, p[v], normal, c[v], stream);
                return normal;
            });
        });
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(record);
    }
    ReportVersusReference(state, seconds, count);
}
BENCHMARK(BM_VertexRecordStreams)->Unit(benchmark::kMillisecond)->UseRealTime();

// The refresh after a brush stroke: faces of the 10,000 changed vertices, their vertices, then
// both normal passes over the region only.
void BM_MeshNormalsRegion(benchmark::State& state) {
    GridMesh mesh = MillionVertices();
    VisitStamps faceStamps, vertexStamps;
    faceStamps.Resize(mesh.FaceCount());
    vertexStamps.Resize(mesh.Positions.size());
    const IndexList changed = Region(mesh, 10'000);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const IndexList faces = FacesOfVertices(changed, mesh.Positions.size(), mesh.FaceCount(),
                                                mesh.Adjacency.VertexFaceRanges, mesh.Adjacency.VertexFaces, faceStamps);
        const IndexList vertices = VerticesOfFaces(faces, mesh.Positions.size(), mesh.FaceCount(),
                                                   mesh.Adjacency.FaceVertexRanges, mesh.Adjacency.FaceVertices,
                                                   vertexStamps);
        UpdateFaceNormals(faces, mesh.Adjacency.FaceVertexRanges, mesh.Adjacency.FaceVertices, mesh.Positions,
                          mesh.FaceNormals);
        UpdateVertexNormals(vertices, mesh.Adjacency.VertexFaceRanges, mesh.Adjacency.VertexFaces, mesh.FaceNormals,
                            mesh.VertexNormals);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(mesh.VertexNormals.data());
    }
    ReportVersusReference(state, seconds, changed.size());
}
BENCHMARK(BM_MeshNormalsRegion)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MeshOctreeBuild(benchmark::State& state) {
    const GridMesh& mesh = MillionTriangles();
    MeshOctree octree;
    for (auto _ : state) {
        octree.Build(mesh.Positions, mesh.Adjacency.FaceVertices, mesh.Centers, mesh.Boxes);
        benchmark::DoNotOptimize(octree.Root());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mesh.FaceCount()));
}
BENCHMARK(BM_MeshOctreeBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MeshOctreeUpdate(benchmark::State& state) {
    GridMesh mesh = MillionTriangles();
    MeshOctree octree;
    octree.Build(mesh.Positions, mesh.Adjacency.FaceVertices, mesh.Centers, mesh.Boxes);
    IndexList changed(10'000);
    std::iota(changed.begin(), changed.end(), static_cast<std::uint32_t>(mesh.FaceCount() / 2));
    float lift = 0.01f;
    for (auto _ : state) {
        // Lift the region a little and back down on the next dab, as brush dabs do: it stays
        // inside the root's cell, so this measures the refit, not a rebuild.
        state.PauseTiming();
        for (const std::uint32_t t : changed) {
            mesh.Centers[t].z += lift;
            mesh.Boxes[t].Max.z += lift;
        }
        lift = -lift;
        state.ResumeTiming();
        octree.Update(changed);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(changed.size()));
}
BENCHMARK(BM_MeshOctreeUpdate)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The refit after a change of every triangle, as a slider's while deraroing: a shear along the
// grid lifts each triangle by up to a fifth of the grid's depth, then lowers it again on the next
// iteration, so that most of them change leaves each time (and all stay inside the root's cell,
// so this measures the refit, not a rebuild). The refit alone is timed.
void BM_MeshOctreeUpdateAll(benchmark::State& state) {
    GridMesh mesh = MillionVertices();
    MeshOctree octree;
    octree.Build(mesh.Positions, mesh.Adjacency.FaceVertices, mesh.Centers, mesh.Boxes);
    const Range3D bounds = PositionBounds(mesh.Positions);
    const IndexList all = AllIndices(mesh.FaceCount());
    float lift = 0.2f * (bounds.Max.z - bounds.Min.z) / (bounds.Max.x - bounds.Min.x);
    double seconds = 0;
    for (auto _ : state) {
        ParallelFor(0, mesh.FaceCount(), [&](std::size_t t) {
            const float dz = lift * (mesh.Centers[t].x - bounds.Min.x);
            mesh.Centers[t].z += dz;
            mesh.Boxes[t].Min.z += dz;
            mesh.Boxes[t].Max.z += dz;
        });
        lift = -lift;
        const auto start = Clock::now();
        octree.Update(all);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(octree.Root());
    }
    ReportVersusReference(state, seconds, mesh.FaceCount());
}
BENCHMARK(BM_MeshOctreeUpdateAll)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MeshOctreeRayPick(benchmark::State& state) {
    const GridMesh& mesh = MillionTriangles();
    MeshOctree octree;
    octree.Build(mesh.Positions, mesh.Adjacency.FaceVertices, mesh.Centers, mesh.Boxes);
    std::uint32_t i = 0;
    for (auto _ : state) {
        const float x = float(i % 700) + 0.3f, y = float((i * 7) % 700) + 0.6f;
        ++i;
        const Ray ray{{x, y, 5.0f}, {0.05f, 0.02f, -1.0f}};
        Vector3 position, normal;
        float distance = 0;
        std::uint32_t face = 0;
        octree.CollectRayCandidates(ray);
        benchmark::DoNotOptimize(octree.IntersectRay(ray, position, distance, face, normal));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeshOctreeRayPick)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MeshOctreeSphereGather(benchmark::State& state) {
    const GridMesh& mesh = MillionTriangles();
    MeshOctree octree;
    octree.Build(mesh.Positions, mesh.Adjacency.FaceVertices, mesh.Centers, mesh.Boxes);
    HitVertex hit;
    std::size_t gathered = 0;
    for (auto _ : state) {
        const Vector3 centre{350.0f, 350.0f, 0.0f};
        octree.CollectSphereCandidates(centre, 400.0f);  // radius 20: about 1,250 vertices
        octree.CollectVerticesInSphere(centre, 400.0f, hit);
        gathered += hit.Indices.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(gathered));
}
BENCHMARK(BM_MeshOctreeSphereGather)->Unit(benchmark::kMicrosecond)->UseRealTime();

std::filesystem::path BenchFile(const char* name) { return Bench::TempPath(name); }

// The bytes of the million-vertex grid's OBJ file, as the writer writes them.
const std::string& MillionVertexObjText() {
    static const std::string text = [] {
        const GridMesh& mesh = MillionVertices();
        const auto file = BenchFile("mesh-text.obj");
        WriteObjFile(file, "Grid", mesh.Positions, mesh.Adjacency.FaceVertices, {});
        std::ifstream in{file, std::ios::binary};
        std::string bytes{std::istreambuf_iterator<char>{in}, {}};
        std::filesystem::remove(file);
        return bytes;
    }();
    return text;
}

// The floor of an export: its bytes, already in memory, written through the atomic writer.
std::string PlainWrite(const std::filesystem::path& file, const std::string& bytes) {
    AtomicFileWriter writer{file, AtomicFileWriter::Mode::Binary};
    writer.Stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return writer.Commit();
}

// Reports "vsPlainWrite": the export's time over a plain write of the same bytes (best of three,
// same process, same folder).
void BM_MeshObjWrite(benchmark::State& state) {
    const GridMesh& mesh = MillionVertices();
    const std::string& text = MillionVertexObjText();
    const auto file = BenchFile("mesh.obj");
    double plain = 1e30;
    for (int run = 0; run != 3; ++run) {
        const auto start = Clock::now();
        PlainWrite(file, text);
        plain = std::min(plain, std::chrono::duration<double>(Clock::now() - start).count());
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(WriteObjFile(file, "Grid", mesh.Positions, mesh.Adjacency.FaceVertices, {}));
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::filesystem::remove(file);
    state.counters["vsPlainWrite"] = seconds / static_cast<double>(state.iterations()) / plain;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mesh.Positions.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_MeshObjWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same number of bytes as BM_MeshObjWrite's file, from memory through the atomic writer.
void BM_PlainFileWrite(benchmark::State& state) {
    const std::string& text = MillionVertexObjText();
    const auto file = BenchFile("plain.obj");
    for (auto _ : state) benchmark::DoNotOptimize(PlainWrite(file, text));
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(MillionVertices().Positions.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_PlainFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The OBJ writer as it was before it formatted in parallel chunks (one formatted stream write
// per line), kept so that its figure stands next to the current one in every run.
std::string LineByLineObjWrite(const std::filesystem::path& file, const GridMesh& mesh) {
    AtomicFileWriter writer{file, AtomicFileWriter::Mode::Text};
    std::ofstream& out = writer.Stream();
    fmt::memory_buffer line;
    const auto flushLine = [&] {
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        line.clear();
    };
    fmt::format_to(std::back_inserter(line), "o Grid\n\n");
    flushLine();
    for (const Vector3& p : mesh.Positions) {
        fmt::format_to(std::back_inserter(line), "v {} {} {}\n", p.x, p.y, p.z);
        flushLine();
    }
    out << '\n';
    const auto& triangles = mesh.Adjacency.FaceVertices;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        fmt::format_to(std::back_inserter(line), "f {} {} {}\n", triangles[i] + 1u, triangles[i + 1] + 1u,
                       triangles[i + 2] + 1u);
        flushLine();
    }
    return writer.Commit();
}

void BM_MeshObjWriteLineByLine(benchmark::State& state) {
    const GridMesh& mesh = MillionVertices();
    const auto file = BenchFile("mesh-lines.obj");
    for (auto _ : state) benchmark::DoNotOptimize(LineByLineObjWrite(file, mesh));
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mesh.Positions.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(MillionVertexObjText().size()));
}
BENCHMARK(BM_MeshObjWriteLineByLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The million-vertex grid as OBJ, argument 1: with a texture coordinate and a normal per vertex,
// named by every corner ("f a/a/a ...").
std::filesystem::path ImportFile(const benchmark::State& state) {
    const bool corners = state.range(0) != 0;
    const GridMesh& mesh = MillionVertices();
    const auto file = BenchFile(corners ? "import-vtvn.obj" : "import.obj");
    if (!corners) {
        WriteObjFile(file, "Grid", mesh.Positions, mesh.Adjacency.FaceVertices, {});
        return file;
    }
    std::string text = "o Grid\n";
    for (const Vector3& p : mesh.Positions) text += fmt::format("v {} {} {}\n", p.x, p.y, p.z);
    for (const Vector3& p : mesh.Positions) text += fmt::format("vt {} {}\n", p.x / 1000.0f, p.y / 1000.0f);
    for (const Vector3& p : mesh.Positions) text += fmt::format("vn {} {} 1\n", 0.1f * p.z, -0.1f * p.z);
    const auto& f = mesh.Adjacency.FaceVertices;
    for (std::size_t i = 0; i + 2 < f.size(); i += 3)
        text += fmt::format("f {0}/{0}/{0} {1}/{1}/{1} {2}/{2}/{2}\n", f[i] + 1, f[i + 1] + 1, f[i + 2] + 1);
    std::ofstream{file, std::ios::binary} << text;
    return file;
}

template <std::string (*Read)(const std::string&, MeshKernel&)>
void ObjImport(benchmark::State& state) {
    const auto file = ImportFile(state);
    std::size_t vertices = 0;
    for (auto _ : state) {
        MeshKernel kernel;
        const std::string error = Read(file.string(), kernel);
        if (!error.empty()) state.SkipWithError(error.c_str());
        vertices = kernel.n_vertices();
    }
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(vertices));
}

// Our reader (what ReadMeshFile does for an OBJ file) and OpenMesh's, the reference.
void BM_MeshObjImport(benchmark::State& state) { ObjImport<ReadMeshFile>(state); }
void BM_MeshObjImportOpenMesh(benchmark::State& state) { ObjImport<ReadMeshFileWithOpenMesh>(state); }
BENCHMARK(BM_MeshObjImport)->ArgName("vtvn")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MeshObjImportOpenMesh)->ArgName("vtvn")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// One rest block and ten frames of a million vertices.
void BM_MeshMddWrite(benchmark::State& state) {
    const GridMesh& mesh = MillionVertices();
    const auto file = BenchFile("mesh.mdd");
    constexpr int kFrames = 10;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        MddWriter writer{file, kFrames, static_cast<std::uint32_t>(mesh.Positions.size())};
        for (int f = 0; f != kFrames; ++f) writer.WriteTime(float(f) / 30.0f);
        for (int block = 0; block != kFrames + 1; ++block) writer.WriteBlock(mesh.Positions, {});
        benchmark::DoNotOptimize(writer.Commit());
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::filesystem::remove(file);
    ReportVersusReference(state, seconds, mesh.Positions.size() * (kFrames + 1));
}
BENCHMARK(BM_MeshMddWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace Plastivox
