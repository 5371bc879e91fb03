/*
 * Packs the attribute arrays into one byte blob, uploads it and describes each array to the mesh
 * by its offset. Lengths are checked before packing, and the offsets noted while packing are used
 * for the bindings. The vertex buffer stays local until every attribute is bound and is then moved
 * into the mesh. Indices, if there are any, are checked against the vertex count before their
 * upload.
 */
#include "Core/CompileMesh.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Core/Assert.h"
#include "Core/Buffer.h"

namespace Plastivox {

namespace {

// Appends one attribute array to the vertex blob and returns its byte offset there.
template <typename T>
std::size_t Append(std::vector<std::byte>& blob, const std::vector<T>& array) {
    // The size before growing is where the array starts. For 4 vertices with 12-byte positions and
    // 8-byte texture coordinates, positions start at 0, texture coordinates at 48 and the next
    // array at 80. An empty array adds nothing and shares its offset with the next one.
    const std::size_t offset = blob.size();
    blob.resize(offset + array.size() * sizeof(T));
    // memcpy must not be given a null pointer, even for zero bytes, and an empty vector may return
    // one.
    if (!array.empty()) std::memcpy(blob.data() + offset, array.data(), array.size() * sizeof(T));
    return offset;
}

// Zero means the attribute is absent; any other length must match the vertex count exactly.
void RequireLength(const char* attribute, std::size_t length, std::size_t vertexCount) {
    PLASTIVOX_ASSERT(length == 0 || length == vertexCount,
                     "CompileMesh(): expected {} {} or none, got {}", vertexCount, attribute, length);
}

}  // namespace

Mesh CompileMesh(const MeshData& data) {
    const std::size_t vertexCount = data.VertexCount();
    RequireLength("normals", data.Normals.size(), vertexCount);
    RequireLength("tangents", data.Tangents.size(), vertexCount);
    RequireLength("texture coordinates", data.TextureCoordinates.size(), vertexCount);
    RequireLength("colors", data.Colors.size(), vertexCount);

    std::vector<std::byte> blob;
    const std::size_t positions = Append(blob, data.Positions);
    const std::size_t textureCoordinates = Append(blob, data.TextureCoordinates);
    const std::size_t colors = Append(blob, data.Colors);
    const std::size_t tangents = Append(blob, data.Tangents);
    const std::size_t normals = Append(blob, data.Normals);

    Buffer vertices;
    vertices.SetData(blob.data(), blob.size());
    Mesh mesh{data.Primitive};
    if (vertexCount != 0) {
        // Each array is contiguous rather than interleaved, so the stride is the size of one
        // element.
        mesh.AddVertexBuffer(vertices, positions, sizeof(Vector3), {{MeshAttributeLocation::Position, 3}});
        if (!data.TextureCoordinates.empty())
            mesh.AddVertexBuffer(vertices, textureCoordinates, sizeof(Vector2),
                                 {{MeshAttributeLocation::TextureCoordinates, 2}});
        if (!data.Colors.empty())
            mesh.AddVertexBuffer(vertices, colors, sizeof(Color3), {{MeshAttributeLocation::Color, 3}});
        if (!data.Tangents.empty())
            mesh.AddVertexBuffer(vertices, tangents, sizeof(Vector4), {{MeshAttributeLocation::Tangent, 4}});
        if (!data.Normals.empty())
            mesh.AddVertexBuffer(vertices, normals, sizeof(Vector3), {{MeshAttributeLocation::Normal, 3}});
    }
    // The mesh keeps the buffer; its attributes are all bound above.
    mesh.AddVertexBuffer(std::move(vertices), 0, 0, {});

    if (!data.IsIndexed()) {
        mesh.SetCount(GLsizei(vertexCount));
        return mesh;
    }

    // max_element returns end() for an empty range, which must not be dereferenced, hence the 0.
    const std::uint32_t largest =
        data.Indices.empty() ? 0 : *std::max_element(data.Indices.begin(), data.Indices.end());
    // Without the empty case, an indexed mesh with no vertices and no indices would fail on 0 < 0.
    PLASTIVOX_ASSERT(data.Indices.empty() || largest < vertexCount,
                     "CompileMesh(): index {} is out of range for {} vertices", largest, vertexCount);
    Buffer indices;
    if (data.IndexType == MeshIndexType::UnsignedShort) {
        // Checked before narrowing, which would wrap silently: 65535 fits, but 65536 would become
        // 0.
        PLASTIVOX_ASSERT(largest <= std::numeric_limits<std::uint16_t>::max(),
                         "CompileMesh(): index {} does not fit 16-bit indices", largest);
        std::vector<std::uint16_t> narrow(data.Indices.begin(), data.Indices.end());
        indices.SetData(std::span<const std::uint16_t>{narrow});
    } else {
        indices.SetData(std::span<const std::uint32_t>{data.Indices});
    }
    // The type must match the width uploaded above, or GL would misread the index bytes.
    mesh.SetIndexBuffer(std::move(indices), 0, data.IndexType);
    mesh.SetCount(GLsizei(data.IndexCount()));
    return mesh;
}

}  // namespace Plastivox
