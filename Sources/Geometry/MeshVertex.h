// MeshVertex.h: the GPU records of a mesh item: the interleaved vertex and the per-triangle
// corner normals and texture coordinates read by the mesh shaders' storage blocks.
#pragma once

#include <array>

#include "Core/Math.h"

namespace Plastivox {

// 48 bytes: position, normal and colour, each padded to four floats with a 0 (attribute
// locations 0, 1 and 2 at offsets 0, 16 and 32).
struct MeshVertex {
    Vector4 Position{0.0f};
    Vector4 Normal{0.0f};
    Vector4 Color{0.0f};

    bool operator==(const MeshVertex&) const = default;
};
static_assert(sizeof(MeshVertex) == 48);

// A GLSL mat3x4 in a std430 block: column k = (normal of corner k, 0).
struct TriangleNormals {
    std::array<Vector4, 3> Corners{};
};
static_assert(sizeof(TriangleNormals) == 48);

// A GLSL mat3x2 in a std430 block: column k = texture coordinates of corner k.
struct TriangleTexCoords {
    std::array<Vector2, 3> Corners{};
};
static_assert(sizeof(TriangleTexCoords) == 24);

}  // namespace Plastivox
