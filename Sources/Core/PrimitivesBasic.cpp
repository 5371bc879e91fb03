// PrimitivesBasic.cpp: the fixed and flat shapes of Primitives.h: cube, circles, plane, axis,
// crosshair and line.

#include "Core/Primitives.h"

#include <array>
#include <cmath>
#include <initializer_list>

#include "Core/Assert.h"

namespace Plastivox::Primitives {
namespace {

// Four vertices per face, counter-clockwise seen from outside; faces +Z, +X, +Y, -Z, -Y, -X.
constexpr std::array<Vector3, 24> CubePositions{{
    {-1.0f, -1.0f, 1.0f}, {1.0f, -1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, 1.0f},
    {1.0f, -1.0f, 1.0f}, {1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, -1.0f}, {1.0f, 1.0f, 1.0f},
    {-1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f},
    {1.0f, -1.0f, -1.0f}, {-1.0f, -1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f}, {1.0f, 1.0f, -1.0f},
    {-1.0f, -1.0f, -1.0f}, {1.0f, -1.0f, -1.0f}, {1.0f, -1.0f, 1.0f}, {-1.0f, -1.0f, 1.0f},
    {-1.0f, -1.0f, -1.0f}, {-1.0f, -1.0f, 1.0f}, {-1.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, -1.0f},
}};

// One normal per group of four vertices in CubePositions, in the same face order. CubeSolid()
// pairs the two tables by face number alone, so reordering one means reordering the other.
constexpr std::array<Vector3, 6> CubeFaceNormals{{
    {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, -1.0f}, {0.0f, -1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f},
}};

// Corner i + 4 is corner i with z negated, and each group of four runs around its square. The
// index pairs in CubeEdges rely on this numbering.
constexpr std::array<Vector3, 8> CubeCorners{{
    {-1.0f, -1.0f, 1.0f}, {1.0f, -1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, 1.0f},
    {-1.0f, -1.0f, -1.0f}, {1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f},
}};

// The +Z square, the -Z square, then the four edges between them.
constexpr std::array<std::uint32_t, 24> CubeEdges{
    0, 1, 1, 2, 2, 3, 3, 0,
    4, 5, 5, 6, 6, 7, 7, 4,
    1, 5, 2, 6, 0, 4, 3, 7,
};

// Takes two positions per line, in order, and sets no indices, so callers must pass an even count.
MeshData MakeLines(std::initializer_list<Vector3> positions) {
    MeshData mesh;
    mesh.Primitive = MeshPrimitive::Lines;
    mesh.Positions.assign(positions);
    return mesh;
}

}  // namespace

// Corners are repeated per face because each of the three faces meeting there needs its own
// normal.
MeshData CubeSolid() {
    MeshData mesh;
    mesh.Primitive = MeshPrimitive::Triangles;
    mesh.IndexType = MeshIndexType::UnsignedShort;
    mesh.Positions.assign(CubePositions.begin(), CubePositions.end());
    for (std::uint32_t face = 0; face != 6; ++face) {
        for (int corner = 0; corner != 4; ++corner)
            mesh.Normals.push_back(CubeFaceNormals[face]);
        const std::uint32_t first = 4 * face;
        // Both triangles share the diagonal from the face's first to its third vertex and keep its
        // counter-clockwise order. Face 2 has first = 8 and yields 8, 9, 10 and 8, 10, 11.
        mesh.Indices.insert(mesh.Indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    return mesh;
}

// Without normals the edges can share corners, so eight positions are enough.
MeshData CubeWireframe() {
    MeshData mesh;
    mesh.Primitive = MeshPrimitive::Lines;
    mesh.IndexType = MeshIndexType::UnsignedShort;
    mesh.Positions.assign(CubeCorners.begin(), CubeCorners.end());
    mesh.Indices.assign(CubeEdges.begin(), CubeEdges.end());
    return mesh;
}

MeshData Circle3DSolid(unsigned segments, Flags flags) {
    PLASTIVOX_ASSERT(segments >= 3, "Primitives::Circle3DSolid(): expected at least 3 segments, got {}", segments);

    MeshData mesh;
    mesh.Primitive = MeshPrimitive::TriangleFan;
    // The centre has to be the first vertex, since a triangle fan joins every triangle to vertex
    // 0.
    mesh.Positions.push_back(Vector3{0.0f});
    // The closing rim vertex is computed at a full turn rather than copied from the first, so
    // it is a hair off (1, 0, 0).
    const float angleIncrement = Constants::Tau / float(segments);
    // Index i counts the centre as 0, hence the i - 1 in the angle. With 4 segments, i runs from 1
    // to 5 and the angles are 0, 1/4, 1/2, 3/4 and 1 turn, giving 6 vertices and 4 triangles.
    for (unsigned i = 1; i != segments + 2; ++i) {
        const float angle = float(i - 1) * angleIncrement;
        mesh.Positions.push_back(Vector3{std::cos(angle), std::sin(angle), 0.0f});
    }
    // Sized from the positions, so this must follow the rim loop.
    mesh.Normals.assign(mesh.Positions.size(), Vector3{0.0f, 0.0f, 1.0f});
    if (HasFlag(flags, Flags::Tangents))
        mesh.Tangents.assign(mesh.Positions.size(), Vector4{1.0f, 0.0f, 0.0f, 1.0f});
    // Maps x and y from -1 ... 1 to 0 ... 1: the centre gets (0.5, 0.5) and the first rim vertex
    // (1, 0.5).
    if (HasFlag(flags, Flags::TextureCoordinates))
        for (const Vector3& p : mesh.Positions)
            mesh.TextureCoordinates.push_back(Vector2{p.x * 0.5f + 0.5f, p.y * 0.5f + 0.5f});
    return mesh;
}

MeshData Circle3DWireframe(unsigned segments) {
    PLASTIVOX_ASSERT(segments >= 3, "Primitives::Circle3DWireframe(): expected at least 3 segments, got {}", segments);

    MeshData mesh;
    mesh.Primitive = MeshPrimitive::LineLoop;
    const float angleIncrement = Constants::Tau / float(segments);
    // The line loop joins the last vertex back to the first, so unlike the solid circle this stops
    // one step short of the full turn.
    for (unsigned i = 0; i != segments; ++i) {
        const float angle = float(i) * angleIncrement;
        mesh.Positions.push_back(Vector3{std::cos(angle), std::sin(angle), 0.0f});
    }
    return mesh;
}

MeshData PlaneSolid(Flags flags) {
    MeshData mesh;
    // Strip triangles (v0, v1, v2) and (v2, v1, v3), both counter-clockwise seen from +Z.
    mesh.Primitive = MeshPrimitive::TriangleStrip;
    mesh.Positions = {{1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}};
    mesh.Normals.assign(4, Vector3{0.0f, 0.0f, 1.0f});
    // The tangent points along +X, the direction in which u grows in the coordinates below.
    if (HasFlag(flags, Flags::Tangents))
        mesh.Tangents.assign(4, Vector4{1.0f, 0.0f, 0.0f, 1.0f});
    // Listed in the order of the strip's positions: u is 1 where x is 1, and v is 1 where y is 1.
    if (HasFlag(flags, Flags::TextureCoordinates))
        mesh.TextureCoordinates = {{1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}};
    return mesh;
}

MeshData PlaneWireframe() {
    MeshData mesh;
    mesh.Primitive = MeshPrimitive::LineLoop;
    // Perimeter order, not the strip order of PlaneSolid(), which would draw the two diagonals as
    // a loop.
    mesh.Positions = {{-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}};
    return mesh;
}

MeshData Axis3D() {
    MeshData mesh;
    mesh.Primitive = MeshPrimitive::Lines;
    mesh.IndexType = MeshIndexType::UnsignedShort;
    // Each arrow: shaft from the origin, then two barbs at 0.9 along the axis.
    mesh.Positions = {
        {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.9f, 0.1f, 0.0f}, {0.9f, -0.1f, 0.0f},
        {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.1f, 0.9f, 0.0f}, {-0.1f, 0.9f, 0.0f},
        {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.1f, 0.0f, 0.9f}, {-0.1f, 0.0f, 0.9f},
    };
    // Four copies per colour match the four vertices of each arrow. The origin is stored three
    // times so that every shaft starts in its own colour.
    for (const Color3& color : {Color3{1.0f, 0.0f, 0.0f}, Color3{0.0f, 1.0f, 0.0f}, Color3{0.0f, 0.0f, 1.0f}})
        mesh.Colors.insert(mesh.Colors.end(), 4, color);
    // Each arrow repeats the pattern 0-1, 1-2, 1-3 from its base vertex 0, 4 or 8, making nine
    // lines.
    mesh.Indices = {0, 1, 1, 2, 1, 3, 4, 5, 5, 6, 5, 7, 8, 9, 9, 10, 9, 11};
    return mesh;
}

MeshData Crosshair3D() {
    return MakeLines({{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
                      {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}});
}

MeshData Line3D(const Vector3& a, const Vector3& b) { return MakeLines({a, b}); }

MeshData Line3D() { return Line3D(Vector3{0.0f}, Vector3{1.0f, 0.0f, 0.0f}); }

}  // namespace Plastivox::Primitives
