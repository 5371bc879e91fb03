// MeshData.h: struct Plastivox::MeshData, mesh arrays on the CPU as the primitive generators
// build them and the compile step uploads them.
//
// Separate arrays per attribute, all of the vertex count (or empty when the mesh has no such
// attribute); indices are empty for a non-indexed mesh. IndexType records the width the
// generator chose (16-bit for the cube, its wireframe and the axis, 32-bit otherwise), so
// that a compiled mesh draws with the same index type.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Math.h"

namespace Plastivox {

enum class MeshPrimitive { Points, Lines, LineStrip, LineLoop, Triangles, TriangleStrip, TriangleFan };

enum class MeshIndexType { None, UnsignedShort, UnsignedInt };

struct MeshData {
    MeshPrimitive Primitive = MeshPrimitive::Triangles;
    std::vector<Vector3> Positions;
    std::vector<Vector3> Normals;
    std::vector<Vector4> Tangents;
    std::vector<Vector2> TextureCoordinates;
    std::vector<Color3> Colors;
    std::vector<std::uint32_t> Indices;
    MeshIndexType IndexType = MeshIndexType::None;

    std::size_t VertexCount() const { return Positions.size(); }
    std::size_t IndexCount() const { return Indices.size(); }
    bool IsIndexed() const { return IndexType != MeshIndexType::None; }
};

}  // namespace Plastivox
