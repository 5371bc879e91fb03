// StarterObjects.h: the nine starter objects of the "Starter Objects" menu, "ContentObjects/{}.obj".
//
// Every one is closed and welded (no seam duplicates, no degenerate triangles, so brushes cannot
// tear it open), about 2 units across and centred on the origin.
#pragma once

#include <array>
#include <string_view>

#include "TriangleMesh.h"

namespace Plastivox::Generator {

inline constexpr std::array<std::string_view, 9> StarterObjectNames{
    "Box_A", "Box_B", "Capsule_A", "Capsule_B", "IcoSphere_A", "IcoSphere_B", "RoundCube", "TallBox", "Torus"};

// The mesh of the starter object named `name` (one of StarterObjectNames).
TriangleMesh BuildStarterObject(std::string_view name);

// Building blocks, exposed for the tests of their counts.
// A box of halfExtents with a grid of segments.x * segments.y (and so on) quads on its faces:
// 2 (xy + yz + zx) + 2 vertices for segments (x, y, z).
TriangleMesh GridBox(const Vector3i& segments, const Vector3& halfExtents);
// The grid box of n segments per edge with edges and corners rounded to `radius` (within ±1).
TriangleMesh RoundedCube(int segments, float radius);
// A geodesic sphere of radius 1: each icosahedron face split into frequency² triangles,
// 10 frequency² + 2 vertices.
TriangleMesh GeodesicSphere(int frequency);
// A torus in the XZ plane of `major` x `minor` segments (both >= 3).
TriangleMesh Torus(int major, int minor, float majorRadius, float minorRadius);
// Core's capsule (welded as built without seam flags), scaled by `scale`.
TriangleMesh Capsule(unsigned hemisphereRings, unsigned cylinderRings, unsigned segments, float halfLength, float scale);

}  // namespace Plastivox::Generator
