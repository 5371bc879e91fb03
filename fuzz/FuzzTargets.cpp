#include "FuzzTargets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include <unistd.h>

#include <fmt/format.h>
#include <OpenMesh/Core/IO/MeshIO.hh>

#include "Core/Image.h"
#include "Geometry/MddReader.h"
#include "Geometry/MeshAdjacency.h"
#include "Geometry/MeshKernel.h"
#include "Geometry/MeshPasses.h"
#include "Geometry/ObjReader.h"
#include "Items/Units.h"

namespace Plastivox::Fuzz {

namespace {

// A promise every input must keep; the fuzzer reports the abort with the input that broke it.
void Check(bool kept, const char* promise) {
    if (kept) return;
    std::fprintf(stderr, "Broken promise: %s\n", promise);
    std::abort();
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Vector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The input as a file of this process, for the readers that take a path. In memory (/dev/shm)
// where there is one: a loaded machine can stall disk writes for longer than an input may take.
std::filesystem::path ScratchFile(std::span<const std::uint8_t> bytes, const char* extension) {
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path{"/dev/shm"} : std::filesystem::temp_directory_path();
    const auto path = folder / fmt::format("plastivox-fuzz-{}.{}", ::getpid(), extension);
    std::ofstream file{path, std::ios::binary | std::ios::trunc};
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// What the mesh item does with a kernel it got: triangulate it, flatten it and compute its
// normals, all of which must stay finite.
void CheckKernel(MeshKernel& kernel) {
    for (const auto v : kernel.vertices()) Check(Finite(kernel.point(v)), "positions are finite");
    for (const auto h : kernel.halfedges()) {
        Check(Finite(kernel.texcoord2D(h)), "texture coordinates are finite");
        Check(Finite(kernel.normal(h)), "corner normals are finite");
    }
    TriangulateKeepingCorners(kernel);
    const MeshAdjacency adjacency = BuildMeshAdjacency(kernel);
    std::vector<Vector3> positions;
    for (const auto v : kernel.vertices()) positions.push_back(kernel.point(v));
    std::vector<Vector3> faceNormals(kernel.n_faces()), vertexNormals(kernel.n_vertices());
    UpdateFaceNormals(IndexList(faceNormals.size()), adjacency.FaceVertexRanges, adjacency.FaceVertices, positions,
                      faceNormals);
    UpdateVertexNormals(IndexList(vertexNormals.size()), adjacency.VertexFaceRanges, adjacency.VertexFaces, faceNormals,
                        vertexNormals);
    for (const Vector3& n : faceNormals) Check(Finite(n), "face normals are finite");
    for (const Vector3& n : vertexNormals) Check(Finite(n), "vertex normals are finite");
}

std::string Obj(std::span<const std::uint8_t> bytes) {
    MeshKernel kernel;
    RequestMeshProperties(kernel);
    const std::string error =
        ObjReader::Parse({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, "fuzz.obj", kernel);
    if (!error.empty()) {
        Check(kernel.n_vertices() == 0 && kernel.n_faces() == 0, "a refused file adds nothing");
        return error;
    }
    CheckKernel(kernel);
    return {};
}

// The other mesh formats through ReadMeshFile, as the program reads them. With
// PLASTIVOX_FUZZ_OPENMESH set, OpenMesh's own readers are fuzzed instead (how they were judged).
std::string Mesh(std::span<const std::uint8_t> bytes, const char* extension) {
    const auto path = ScratchFile(bytes, extension);
    MeshKernel kernel;
    std::string error;
    if (std::getenv("PLASTIVOX_FUZZ_OPENMESH") != nullptr) {
        // Straight to OpenMesh's reader, past its extension test (which never passes for OFF, OM
        // and PLY); the file itself picks the reader.
        RegisterMeshReaders();
        RequestMeshProperties(kernel);
        OpenMesh::IO::Options options;
        options += OpenMesh::IO::Options::VertexNormal;
        options += OpenMesh::IO::Options::FaceNormal;
        options += OpenMesh::IO::Options::FaceTexCoord;
        if (!OpenMesh::IO::read_mesh(kernel, path.string(), options, true)) {
            kernel.clear();
            error = "OpenMesh refused the file";
        }
    } else {
        error = ReadMeshFile(path.string(), kernel);
    }
    if (!error.empty()) {
        Check(kernel.n_vertices() == 0 && kernel.n_faces() == 0, "a refused file leaves the kernel empty");
        return error;
    }
    CheckKernel(kernel);
    return {};
}

std::string Image(std::span<const std::uint8_t> bytes) {
    Image2D image{ImagePixelFormat::R8, {1, 1}, {42}};
    std::string error;
    if (!DecodeImage(bytes.data(), bytes.size(), image, &error, "fuzz")) {
        Check(!error.empty(), "a refusal says why");
        Check(image.Format() == ImagePixelFormat::R8 && image.Size() == Vector2i{1, 1} && image.Data()[0] == 42,
              "a refused file leaves the image alone");
        return error;
    }
    Check(!image.IsEmpty(), "an accepted image has pixels");
    Check(std::uint64_t(image.Size().x) * std::uint64_t(image.Size().y) <= ImagePixelBudget(), "the budget holds");
    Check(image.Data().size() == image.RowSize() * std::size_t(image.Size().y), "the pixels fill the image");
    if (IsFloatingPoint(image.Format())) {
        const auto* values = reinterpret_cast<const float*>(image.Data().data());
        for (std::size_t i = 0; i != image.Data().size() / sizeof(float); ++i) Check(std::isfinite(values[i]), "HDR values are finite");
    }
    return {};
}

std::string Mdd(std::span<const std::uint8_t> bytes) {
    const auto path = ScratchFile(bytes, "mdd");
    std::string error;
    for (const bool rest : {false, true}) {
        MddReader reader{path, rest};
        if (!reader.IsOk()) {
            Check(reader.FrameCount() == 0 && reader.Times().empty(), "a refused cache reads nothing");
            error = reader.Error();
            continue;
        }
        // With blocks to read, their positions are in the file (a cache of no blocks may announce
        // any vertex count; its user compares that with the mesh before it allocates anything).
        if (reader.BlocksLeft() == 0) continue;
        Check(std::uintmax_t{reader.VertexCount()} * 12 <= bytes.size(), "the blocks fit the file");
        std::vector<Vector3> block(reader.VertexCount());
        while (reader.BlocksLeft() > 0)
            if (!reader.ReadBlock(block)) break;
    }
    return error;
}

std::string Numbers(std::span<const std::uint8_t> bytes) {
    const std::string_view text{reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    const float minimum = -5.0f, maximum = 1e6f;
    const std::int32_t low = -7, high = 1000;
    for (const int units : {Units::None, Units::Percent, Units::Degrees, Units::Distance}) {
        const float any = Units::ParseFloat(text, &units, nullptr, nullptr);
        Check(std::isfinite(any), "a parsed number is finite");
        const float bounded = Units::ParseFloat(text, &units, &minimum, &maximum);
        Check(bounded >= minimum && bounded <= maximum, "a parsed number keeps the bounds");
        const std::int32_t integer = Units::ParseInteger(text, &units, &low, &high);
        Check(integer >= low && integer <= high, "a parsed integer keeps the bounds");
        (void)Units::FormatFloat(any, &units);
    }
    float leading = 0.0f;
    if (Units::ReadLeadingFloat(text, leading)) Check(std::isfinite(leading), "a leading number is finite");
    return {};
}

struct Target {
    const char* Name;
    std::string (*Run)(std::span<const std::uint8_t>);
};

// One line per target; fuzz/CMakeLists.txt and scripts/fuzz.sh list the same names.
constexpr Target kTargets[] = {
    {"obj", Obj},
    {"off", [](std::span<const std::uint8_t> b) { return Mesh(b, "off"); }},
    {"om", [](std::span<const std::uint8_t> b) { return Mesh(b, "om"); }},
    {"ply", [](std::span<const std::uint8_t> b) { return Mesh(b, "ply"); }},
    {"stl", [](std::span<const std::uint8_t> b) { return Mesh(b, "stl"); }},
    {"image", Image},
    {"mdd", Mdd},
    {"units", Numbers},
};

}  // namespace

std::string RunTarget(std::string_view target, std::span<const std::uint8_t> bytes) {
    for (const Target& t : kTargets)
        if (target == t.Name) return t.Run(bytes);
    std::fprintf(stderr, "No fuzz target named \"%.*s\"\n", static_cast<int>(target.size()), target.data());
    std::abort();
}

std::vector<std::string> TargetNames() {
    std::vector<std::string> names;
    for (const Target& t : kTargets) names.emplace_back(t.Name);
    return names;
}

}  // namespace Plastivox::Fuzz
