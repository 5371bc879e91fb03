#include "StarterObjects.h"

#include <cmath>
#include <unordered_map>

#include "Core/Assert.h"
#include "Core/Primitives.h"

namespace Plastivox::Generator {

TriangleMesh GridBox(const Vector3i& segments, const Vector3& halfExtents) {
    PLASTIVOX_ASSERT(segments.x >= 1 && segments.y >= 1 && segments.z >= 1, "Generator::GridBox(): bad segments");
    TriangleMesh mesh;
    // Surface points of the lattice (0..sx) x (0..sy) x (0..sz), each made once: faces meeting
    // at an edge or a corner share its points, so the box is welded by construction.
    std::unordered_map<std::uint64_t, std::uint32_t> indexOf;
    const std::size_t expected = 2 * (static_cast<std::size_t>(segments.x) * segments.y +
                                      static_cast<std::size_t>(segments.y) * segments.z +
                                      static_cast<std::size_t>(segments.z) * segments.x) + 2;
    indexOf.reserve(expected);
    mesh.Positions.reserve(expected);
    auto point = [&](const Vector3i& lattice) {
        const std::uint64_t key = (static_cast<std::uint64_t>(lattice.x) * (segments.y + 1) + lattice.y) * (segments.z + 1) + lattice.z;
        auto [it, added] = indexOf.try_emplace(key, static_cast<std::uint32_t>(mesh.Positions.size()));
        if (added) {
            Vector3 p;
            for (int a = 0; a != 3; ++a)
                p[a] = (static_cast<float>(lattice[a]) / static_cast<float>(segments[a]) * 2.0f - 1.0f) * halfExtents[a];
            mesh.Positions.push_back(p);
        }
        return it->second;
    };
    for (int axis = 0; axis != 3; ++axis) {
        // (u, v, axis) is a cyclic, right-handed frame: a quad counter-clockwise in (u, v) faces +axis.
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int side = 0; side != 2; ++side) {
            for (int q = 0; q != segments[v]; ++q) {
                for (int p = 0; p != segments[u]; ++p) {
                    Vector3i c00{0}, c10{0}, c11{0}, c01{0};
                    c00[axis] = c10[axis] = c11[axis] = c01[axis] = side ? segments[axis] : 0;
                    c00[u] = p, c00[v] = q;
                    c10[u] = p + 1, c10[v] = q;
                    c11[u] = p + 1, c11[v] = q + 1;
                    c01[u] = p, c01[v] = q + 1;
                    const std::uint32_t i00 = point(c00), i10 = point(c10), i11 = point(c11), i01 = point(c01);
                    if (side)
                        mesh.Triangles.insert(mesh.Triangles.end(), {i00, i10, i11, i00, i11, i01});
                    else
                        mesh.Triangles.insert(mesh.Triangles.end(), {i00, i11, i10, i00, i01, i11});
                }
            }
        }
    }
    return mesh;
}

TriangleMesh RoundedCube(int segments, float radius) {
    TriangleMesh mesh = GridBox(Vector3i{segments}, Vector3{1.0f});
    // Every point outside the inner box [-c, c]³ moves onto the sphere of `radius` around its
    // nearest inner-box point: faces stay flat, edges become quarter cylinders, corners eighths
    // of a sphere. The grid's points at an edge keep distinct directions, so nothing collapses.
    const float inner = 1.0f - radius;
    for (Vector3& p : mesh.Positions) {
        const Vector3 core = glm::clamp(p, Vector3{-inner}, Vector3{inner});
        const Vector3 offset = p - core;
        const float length = glm::length(offset);
        if (length > 0.0f) p = core + offset * (radius / length);
    }
    return mesh;
}

TriangleMesh GeodesicSphere(int frequency) {
    PLASTIVOX_ASSERT(frequency >= 1, "Generator::GeodesicSphere(): frequency {} below 1", frequency);
    const MeshData base = Primitives::IcosphereSolid(0);
    const int f = frequency;
    TriangleMesh mesh;
    mesh.Positions = base.Positions;
    // Edge points are made once per edge, walking from its lower-numbered corner, so both faces of
    // an edge share them bit for bit.
    std::unordered_map<std::uint64_t, std::uint32_t> edgeStart;
    auto edgePoint = [&](std::uint32_t from, std::uint32_t to, int step) -> std::uint32_t {
        if (step == 0) return from;
        if (step == f) return to;
        const std::uint32_t lo = std::min(from, to), hi = std::max(from, to);
        auto [it, added] = edgeStart.try_emplace(static_cast<std::uint64_t>(lo) << 32 | hi,
                                                 static_cast<std::uint32_t>(mesh.Positions.size()));
        if (added) {
            for (int s = 1; s != f; ++s) {
                const float t = static_cast<float>(s) / static_cast<float>(f);
                mesh.Positions.push_back(base.Positions[lo] + (base.Positions[hi] - base.Positions[lo]) * t);
            }
        }
        return it->second + static_cast<std::uint32_t>((from == lo ? step : f - step) - 1);
    };
    std::vector<std::uint32_t> lattice(static_cast<std::size_t>(f + 1) * (f + 1));
    for (std::size_t t = 0; t + 2 < base.Indices.size(); t += 3) {
        const std::uint32_t a = base.Indices[t], b = base.Indices[t + 1], c = base.Indices[t + 2];
        const Vector3 A = base.Positions[a], B = base.Positions[b], C = base.Positions[c];
        auto at = [&](int i, int j) -> std::uint32_t& { return lattice[static_cast<std::size_t>(j) * (f + 1) + i]; };
        for (int j = 0; j <= f; ++j) {
            for (int i = 0; i + j <= f; ++i) {
                if (j == 0) at(i, j) = edgePoint(a, b, i);
                else if (i == 0) at(i, j) = edgePoint(a, c, j);
                else if (i + j == f) at(i, j) = edgePoint(b, c, j);
                else {
                    at(i, j) = static_cast<std::uint32_t>(mesh.Positions.size());
                    mesh.Positions.push_back(A + (B - A) * (static_cast<float>(i) / f) + (C - A) * (static_cast<float>(j) / f));
                }
            }
        }
        for (int j = 0; j != f; ++j) {
            for (int i = 0; i + j != f; ++i) {
                mesh.Triangles.insert(mesh.Triangles.end(), {at(i, j), at(i + 1, j), at(i, j + 1)});
                if (i + j + 2 <= f) mesh.Triangles.insert(mesh.Triangles.end(), {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            }
        }
    }
    for (Vector3& p : mesh.Positions) p = glm::normalize(p);
    return mesh;
}

TriangleMesh Torus(int major, int minor, float majorRadius, float minorRadius) {
    PLASTIVOX_ASSERT(major >= 3 && minor >= 3, "Generator::Torus(): {} x {} segments", major, minor);
    TriangleMesh mesh;
    mesh.Positions.reserve(static_cast<std::size_t>(major) * minor);
    for (int a = 0; a != major; ++a) {
        const float theta = Constants::Tau * static_cast<float>(a) / static_cast<float>(major);
        for (int b = 0; b != minor; ++b) {
            const float phi = Constants::Tau * static_cast<float>(b) / static_cast<float>(minor);
            const float ring = majorRadius + minorRadius * std::cos(phi);
            mesh.Positions.push_back({ring * std::cos(theta), minorRadius * std::sin(phi), ring * std::sin(theta)});
        }
    }
    auto index = [&](int a, int b) { return static_cast<std::uint32_t>((a % major) * minor + (b % minor)); };
    for (int a = 0; a != major; ++a) {
        for (int b = 0; b != minor; ++b) {
            // Stepping a turns towards +z and stepping b towards +y on the outer equator, so
            // (00, 01, 11) faces outwards.
            const std::uint32_t i00 = index(a, b), i10 = index(a + 1, b), i11 = index(a + 1, b + 1), i01 = index(a, b + 1);
            mesh.Triangles.insert(mesh.Triangles.end(), {i00, i01, i11, i00, i11, i10});
        }
    }
    return mesh;
}

TriangleMesh Capsule(unsigned hemisphereRings, unsigned cylinderRings, unsigned segments, float halfLength, float scale) {
    const MeshData capsule = Primitives::Capsule3DSolid(hemisphereRings, cylinderRings, segments, halfLength);
    TriangleMesh mesh;
    mesh.Positions.reserve(capsule.Positions.size());
    for (const Vector3& p : capsule.Positions) mesh.Positions.push_back(p * scale);
    mesh.Triangles = capsule.Indices;
    return mesh;
}

TriangleMesh BuildStarterObject(std::string_view name) {
    // Counts: the box of n segments has 6 n² + 2 vertices, the tall box 10 n² + 2, the geodesic
    // sphere 10 f² + 2, the capsule 2 + (2 H + C - 1) S, the torus major x minor.
    if (name == "Box_A") return GridBox(Vector3i{183}, Vector3{1.0f});
    if (name == "Box_B") return GridBox(Vector3i{365}, Vector3{1.0f});
    // Segments, hemisphere rings and cylinder rings are chosen for near-square quads.
    if (name == "Capsule_A") return Capsule(124, 158, 496, 1.0f, 0.5f);
    if (name == "Capsule_B") return Capsule(169, 108, 676, 0.5f, 2.0f / 3.0f);
    if (name == "IcoSphere_A") return GeodesicSphere(316);
    if (name == "IcoSphere_B") return GeodesicSphere(173);
    if (name == "RoundCube") return RoundedCube(224, 0.25f);
    if (name == "TallBox") return GridBox(Vector3i{141, 282, 141}, Vector3{0.5f, 1.0f, 0.5f});
    if (name == "Torus") return Torus(546, 182, 0.7f, 0.3f);
    PLASTIVOX_ASSERT(false, "Generator::BuildStarterObject(): unknown object {}", name);
    return {};
}

}  // namespace Plastivox::Generator
