// MeshData.h: struct Plastivox::MeshData, mesh arrays on the CPU as the primitive generators
// build them and the compile step uploads them, and the MeshTools helpers that edit it in place.
//
// Separate arrays per attribute, all of the vertex count (or empty when the mesh has no such
// attribute); indices are empty for a non-indexed mesh. IndexType records the width the
// generator chose (16-bit for the cube, its wireframe and the axis, 32-bit otherwise), so
// that a compiled mesh draws with the same index type.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Core/Assert.h"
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

namespace MeshTools {

// Reverses the winding of every triangle by swapping its second and third index: (a, b, c)
// becomes (a, c, b). Normals are left alone. The count must be a multiple of 3.
inline void FlipFaceWindingInPlace(std::vector<std::uint32_t>& indices) {
    PLASTIVOX_ASSERT(indices.size() % 3 == 0, "MeshTools::FlipFaceWindingInPlace(): index count {} is not divisible by 3",
                     indices.size());
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
        std::swap(indices[i + 1], indices[i + 2]);
}

inline void FlipFaceWindingInPlace(MeshData& mesh) {
    PLASTIVOX_ASSERT(mesh.Primitive == MeshPrimitive::Triangles && mesh.IsIndexed(),
                     "MeshTools::FlipFaceWindingInPlace(): expected an indexed triangle mesh");
    FlipFaceWindingInPlace(mesh.Indices);
}

// Replaces every point p by M * (p, 1) with each component divided by w. The product sums
// sequentially, ((c0 x + c1 y) + c2 z) + c3, the order every transformed position in the program
// relies on for bit-identical results.
inline void TransformPointsInPlace(const Matrix4& m, std::vector<Vector3>& points) {
    for (Vector3& p : points) {
        Vector4 q;
        for (int r = 0; r != 4; ++r)
            q[r] = ((m[0][r] * p.x + m[1][r] * p.y) + m[2][r] * p.z) + m[3][r];
        p = Vector3{q.x / q.w, q.y / q.w, q.z / q.w};
    }
}

inline void TransformPointsInPlace(const Matrix4& m, MeshData& mesh) { TransformPointsInPlace(m, mesh.Positions); }

}  // namespace MeshTools

}  // namespace Plastivox
