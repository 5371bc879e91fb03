#include "Geometry/MeshKernel.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <fmt/format.h>
#include <OpenMesh/Core/IO/MeshIO.hh>
#include <OpenMesh/Core/IO/reader/OBJReader.hh>
#include <OpenMesh/Core/IO/reader/OFFReader.hh>
#include <OpenMesh/Core/IO/reader/OMReader.hh>
#include <OpenMesh/Core/IO/reader/PLYReader.hh>
#include <OpenMesh/Core/IO/reader/STLReader.hh>

#include "Core/Primitives.h"
#include "Core/ReadableFile.h"
#include "Geometry/ObjReader.h"

namespace Plastivox {

namespace {

// Normals and per-face texture coordinates the file carries are read into the requested
// properties (OpenMesh's option bits 0x10 | 0x100 | 0x400).
constexpr OpenMesh::IO::Options::Flag kReadOptions[] = {
    OpenMesh::IO::Options::VertexNormal, OpenMesh::IO::Options::FaceNormal, OpenMesh::IO::Options::FaceTexCoord};

}  // namespace

void RequestMeshProperties(MeshKernel& kernel) {
    // OpenMesh counts requests; asking only for what is missing keeps every property at one
    // request, so a later release (none is made today) would really remove it.
    if (!kernel.has_vertex_normals()) kernel.request_vertex_normals();
    if (!kernel.has_vertex_colors()) kernel.request_vertex_colors();
    if (!kernel.has_halfedge_texcoords2D()) kernel.request_halfedge_texcoords2D();
    if (!kernel.has_face_normals()) kernel.request_face_normals();
    if (!kernel.has_halfedge_normals()) kernel.request_halfedge_normals();
}

void RegisterMeshReaders() {
    static std::once_flag once;
    std::call_once(once, [] {
        OpenMesh::IO::IOManager().register_module(&OpenMesh::IO::OBJReader());
        OpenMesh::IO::IOManager().register_module(&OpenMesh::IO::OFFReader());
        OpenMesh::IO::IOManager().register_module(&OpenMesh::IO::OMReader());
        OpenMesh::IO::IOManager().register_module(&OpenMesh::IO::PLYReader());
        OpenMesh::IO::IOManager().register_module(&OpenMesh::IO::STLReader());
    });
}

std::string ReadMeshFile(const std::string& path, MeshKernel& kernel) {
    RegisterMeshReaders();
    kernel.clear();
    RequestMeshProperties(kernel);

    // A path that is no regular file (a FIFO, /dev/zero) would block or never end, so it is
    // refused before any reader opens it.
    const std::filesystem::path file{path};
    if (std::string reason = ReadableFile::Check(file); !reason.empty())
        return fmt::format("Cannot read mesh \"{}\": {}", path, reason);

    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // OpenMesh's other readers are not offered: its OFF, OM and PLY readers were never reachable
    // this way (its extension test opens a file named "dummy.<ext>"), and its STL reader takes
    // any bit pattern as a coordinate, NaN included. The file dialogs offer OBJ only.
    if (extension != ".obj")
        return fmt::format("Cannot read mesh \"{}\": no reader handles the extension \"{}\"", path,
                           file.extension().string());
    std::string error = ObjReader::Read(path, kernel);
    if (!error.empty()) {
        // A reader that gave up part-way leaves a partial mesh behind; nobody should see it.
        kernel.clear();
        RequestMeshProperties(kernel);
    }
    return error;
}

std::string ReadMeshFileWithOpenMesh(const std::string& path, MeshKernel& kernel) {
    RegisterMeshReaders();
    kernel.clear();
    RequestMeshProperties(kernel);
    const std::filesystem::path file{path};
    if (std::string reason = ReadableFile::Check(file); !reason.empty())
        return fmt::format("Cannot read mesh \"{}\": {}", path, reason);
    if (!OpenMesh::IO::IOManager().can_read(file.extension().string()))
        return fmt::format("Cannot read mesh \"{}\": no reader handles the extension \"{}\"", path,
                           file.extension().string());

    OpenMesh::IO::Options options;
    for (const auto flag : kReadOptions) options += flag;
    if (!OpenMesh::IO::read_mesh(kernel, path, options, true)) {
        kernel.clear();
        RequestMeshProperties(kernel);
        return fmt::format("Cannot read mesh \"{}\": the file could not be opened or parsed", path);
    }
    return {};
}

void TriangulateKeepingCorners(MeshKernel& kernel) {
    bool polygons = false;
    for (const auto face : kernel.faces())
        if (kernel.valence(face) > 3) {
            polygons = true;
            break;
        }
    const bool corners = kernel.has_halfedge_texcoords2D() || kernel.has_halfedge_normals();
    if (!polygons || !corners) {
        kernel.triangulate();
        return;
    }

    struct Corner {
        int Vertex;
        Vector2 TexCoord;
        Vector3 Normal;
    };
    // New faces copy the face properties of the polygon they are cut from, this one included.
    OpenMesh::FPropHandleT<int> origin;
    kernel.add_property(origin);
    std::vector<std::size_t> offsets{0};
    std::vector<Corner> recorded;
    for (const auto face : kernel.faces()) {
        kernel.property(origin, face) = face.idx();
        for (const auto halfedge : kernel.fh_range(face))
            recorded.push_back({kernel.to_vertex_handle(halfedge).idx(),
                                kernel.has_halfedge_texcoords2D() ? kernel.texcoord2D(halfedge) : Vector2{0.0f},
                                kernel.has_halfedge_normals() ? kernel.normal(halfedge) : Vector3{0.0f}});
        offsets.push_back(recorded.size());
    }

    kernel.triangulate();

    for (const auto face : kernel.faces()) {
        const auto polygon = static_cast<std::size_t>(kernel.property(origin, face));
        if (polygon + 1 >= offsets.size()) continue;
        for (const auto halfedge : kernel.fh_range(face)) {
            const int vertex = kernel.to_vertex_handle(halfedge).idx();
            for (std::size_t i = offsets[polygon]; i != offsets[polygon + 1]; ++i) {
                if (recorded[i].Vertex != vertex) continue;
                if (kernel.has_halfedge_texcoords2D()) kernel.set_texcoord2D(halfedge, recorded[i].TexCoord);
                if (kernel.has_halfedge_normals()) kernel.set_normal(halfedge, recorded[i].Normal);
                break;
            }
        }
    }
    kernel.remove_property(origin);
}

std::size_t ToMeshKernel(MeshKernel& kernel, MeshData meshData) {
    std::vector<MeshKernel::VertexHandle> handles;
    handles.reserve(meshData.Positions.size());
    for (const Vector3& position : meshData.Positions) handles.push_back(kernel.add_vertex(position));

    std::size_t skipped = 0;
    const std::vector<std::uint32_t>& indices = meshData.Indices;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= handles.size() || b >= handles.size() || c >= handles.size()) {
            ++skipped;
            continue;
        }
        if (!kernel.add_face(handles[a], handles[b], handles[c]).is_valid()) ++skipped;
    }
    return skipped;
}

bool IsPrimitiveName(const std::string& name) {
    return name == "/Cone" || name == "/Cube" || name == "/Capsule" || name == "/Cylinder" || name == "/UVSphere" ||
           name == "/IcoSphere";
}

bool BuildPrimitiveKernel(const std::string& name, MeshKernel& kernel) {
    using Primitives::Flags;
    MeshData data;
    if (name == "/Cone")
        data = Primitives::ConeSolid(24, 48, 1.0f, Flags::TextureCoordinates | Flags::CapEnd);
    else if (name == "/Cube")
        data = Primitives::CubeSolid();
    else if (name == "/Capsule")
        data = Primitives::Capsule3DSolid(12, 12, 48, 1.0f, Flags::TextureCoordinates);
    else if (name == "/Cylinder")
        data = Primitives::CylinderSolid(12, 48, 1.0f, Flags::TextureCoordinates | Flags::CapEnds);
    else if (name == "/UVSphere")
        data = Primitives::UVSphereSolid(24, 48, Flags::TextureCoordinates);
    else if (name == "/IcoSphere")
        data = Primitives::IcosphereSolid(4);
    else
        return false;

    MeshKernel built;
    ToMeshKernel(built, std::move(data));
    kernel = built;
    return true;
}

}  // namespace Plastivox
