// PrimitivesIcosphere.cpp: Primitives::IcosphereSolid(), the subdivided and welded icosahedron.

#include "Core/Primitives.h"

#include <array>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "Core/Assert.h"

namespace Plastivox::Primitives {
namespace {

// Six-digit constants: the base vertices are deliberately not exactly unit length, and every
// later vertex derives from them, so changing the digits changes the whole mesh.
constexpr float A = 0.525731f;
constexpr float B = 0.850651f;

constexpr std::array<Vector3, 12> BaseVertices{{
    {0.0f, -A, B},
    {B, 0.0f, A},
    {B, 0.0f, -A},
    {-B, 0.0f, -A},
    {-B, 0.0f, A},
    {-A, B, 0.0f},
    {A, B, 0.0f},
    {A, -B, 0.0f},
    {-A, -B, 0.0f},
    {0.0f, -A, -B},
    {0.0f, A, -B},
    {0.0f, A, B},
}};

constexpr std::array<std::uint32_t, 60> BaseIndices{
    1, 2, 6,  1, 7, 2,  3, 4, 5,  4, 3, 8,  6, 5, 11, 5, 6, 10, 9, 10, 2, 10, 9, 3, 7, 8, 9,  8, 7, 0,
    11, 0, 1, 0, 11, 4, 6, 2, 10, 1, 6, 11, 3, 5, 10, 5, 4, 11, 2, 7, 9,  7, 1, 0, 3, 9, 8,  4, 8, 0,
};

// normalize(p + q) as v * (1 / length). p + q equals q + p exactly, so the two triangles that
// share an edge produce bit-identical midpoints, which the welding below relies on.
Vector3 Midpoint(const Vector3& p, const Vector3& q) {
    const Vector3 sum{p.x + q.x, p.y + q.y, p.z + q.z};
    const float inverseLength = 1.0f / std::sqrt((sum.x * sum.x + sum.y * sum.y) + sum.z * sum.z);
    return Vector3{sum.x * inverseLength, sum.y * inverseLength, sum.z * inverseLength};
}

// Splits each of the current triangles into four: the centre triangle replaces the original in
// place and the three corner triangles go to the end, so index order after n steps is fixed.
void Subdivide(std::vector<Vector3>& positions, std::vector<std::uint32_t>& indices) {
    const std::size_t triangleCount = indices.size() / 3;
    for (std::size_t t = 0; t != triangleCount; ++t) {
        const std::uint32_t corners[3] = {indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]};
        std::uint32_t middles[3];
        for (int e = 0; e != 3; ++e) {
            middles[e] = std::uint32_t(positions.size());
            // Copies: push_back may reallocate under references into the array.
            const Vector3 p = positions[corners[e]];
            const Vector3 q = positions[corners[(e + 1) % 3]];
            positions.push_back(Midpoint(p, q));
        }
        indices[3 * t] = middles[0];
        indices[3 * t + 1] = middles[1];
        indices[3 * t + 2] = middles[2];
        indices.insert(indices.end(), {corners[0], middles[0], middles[2]});
        indices.insert(indices.end(), {middles[0], corners[1], middles[1]});
        indices.insert(indices.end(), {middles[2], middles[1], corners[2]});
    }
}

struct PositionBits {
    std::uint32_t X, Y, Z;
    bool operator==(const PositionBits&) const = default;
};

struct PositionBitsHash {
    std::size_t operator()(const PositionBits& bits) const {
        std::size_t hash = bits.X;
        hash = hash * 0x9E3779B97F4A7C15ull + bits.Y;
        hash = hash * 0x9E3779B97F4A7C15ull + bits.Z;
        return std::size_t(hash ^ (hash >> 29));
    }
};

// Removes positions whose bits equal an earlier one's, keeping first appearances in array order,
// and remaps the indices (their order is unchanged).
void WeldExactDuplicates(std::vector<Vector3>& positions, std::vector<std::uint32_t>& indices) {
    std::unordered_map<PositionBits, std::uint32_t, PositionBitsHash> firstIndex;
    firstIndex.reserve(positions.size());
    std::vector<std::uint32_t> remap(positions.size());
    std::size_t uniqueCount = 0;
    for (std::size_t i = 0; i != positions.size(); ++i) {
        const PositionBits bits{std::bit_cast<std::uint32_t>(positions[i].x), std::bit_cast<std::uint32_t>(positions[i].y),
                                std::bit_cast<std::uint32_t>(positions[i].z)};
        const auto [found, inserted] = firstIndex.try_emplace(bits, std::uint32_t(uniqueCount));
        if (inserted)
            positions[uniqueCount++] = positions[i];
        remap[i] = found->second;
    }
    positions.resize(uniqueCount);
    for (std::uint32_t& index : indices)
        index = remap[index];
}

}  // namespace

MeshData IcosphereSolid(unsigned subdivisions) {
    // 20 * 4^n triangles; beyond this the 32-bit indices and the memory run out long before use.
    PLASTIVOX_ASSERT(subdivisions <= 10, "Primitives::IcosphereSolid(): expected at most 10 subdivisions, got {}",
                     subdivisions);

    MeshData mesh;
    mesh.Primitive = MeshPrimitive::Triangles;
    mesh.IndexType = MeshIndexType::UnsignedInt;
    mesh.Positions.assign(BaseVertices.begin(), BaseVertices.end());
    mesh.Indices.assign(BaseIndices.begin(), BaseIndices.end());
    for (unsigned i = 0; i != subdivisions; ++i)
        Subdivide(mesh.Positions, mesh.Indices);
    WeldExactDuplicates(mesh.Positions, mesh.Indices);
    mesh.Normals = mesh.Positions;
    return mesh;
}

}  // namespace Plastivox::Primitives
