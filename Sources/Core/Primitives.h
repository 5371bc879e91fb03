// Primitives.h: namespace Plastivox::Primitives, the generators of the built-in meshes (spheres,
// capsules, cylinders, cones, the icosphere, cube, circles, plane, grid, axis and line shapes).
//
// Every generator returns a freshly built MeshData whose arrays are reproducible bit for bit:
// the float evaluation order is fixed (the build disables FMA contraction) and the constants are
// Constants::Pi / PiHalf / Tau. Later code depends on the exact vertex and index order (the mesh
// kernel conversion, the null-item shapes), so a generator must never be "tidied" into a
// different order.
//
// Conventions shared by all of them:
// - The spheroid family (UV sphere, capsule, cylinder, cone and their wireframes) has +Y up and
//   radius 1; cylinder and cone span y in [-halfLength, +halfLength], the capsule
//   [-halfLength - 1, +halfLength + 1]. Circles, plane and grid lie in the XY plane facing +Z and
//   span -1 ... +1, as does the cube.
// - Solid triangles wind counter-clockwise seen from outside.
// - Only IcosphereSolid() welds vertices (exact duplicates). Everywhere else vertices are
//   duplicated where a seam, a cap or a hard edge needs a different normal or texture coordinate.
// - Index widths: 16-bit for CubeSolid(), CubeWireframe() and Axis3D(), 32-bit for the other
//   indexed meshes; circles, plane, crosshair and line are not indexed.
// - TextureCoordinates or Tangents on a solid spheroid adds a seam: each ring gets one extra
//   vertex, a copy of its first one with u = 1.
// Invalid counts (fewer than 3 segments and the like) are programming errors and assert.
#pragma once

#include <cstdint>

#include "Core/Math.h"
#include "Core/MeshData.h"

namespace Plastivox::Primitives {

// Generator options. Each generator reads only the bits that apply to it and ignores the rest.
enum class Flags : std::uint32_t {
    None = 0,
    TextureCoordinates = 1,  // add texture coordinates (and the seam on spheroids)
    Tangents = 2,            // add four-component tangents (and the seam on spheroids)
    CapEnds = 4,             // cylinder: close both ends with caps
    CapEnd = CapEnds,        // cone: close the base with a cap
};

constexpr Flags operator|(Flags a, Flags b) {
    return static_cast<Flags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr Flags operator&(Flags a, Flags b) {
    return static_cast<Flags>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
// True when every bit of `flag` is set in `flags`.
constexpr bool HasFlag(Flags flags, Flags flag) { return (flags & flag) == flag && flag != Flags::None; }

// --- Solid spheroid family (triangles, 32-bit indices; Position, Normal, [Tangent], [TexCoords]) --

// Sphere of `rings` latitude bands (rings >= 2) and `segments` meridian slices (>= 3), with a
// single vertex at each pole. Vertices: 2 + (rings - 1) * (segments [+ 1 with a seam]).
MeshData UVSphereSolid(unsigned rings, unsigned segments, Flags flags = Flags::None);

// Capsule: a cylinder of 2 * halfLength with two unit hemispheres. hemisphereRings >= 1 bands per
// hemisphere, cylinderRings >= 1 bands along the cylinder, segments >= 3. The cylinder ring
// heights are accumulated by float addition, so its top ring sits a few ulps off +halfLength.
MeshData Capsule3DSolid(unsigned hemisphereRings, unsigned cylinderRings, unsigned segments, float halfLength,
                        Flags flags = Flags::None);

// Tube of `rings` >= 1 bands and `segments` >= 3; open at both ends unless Flags::CapEnds. Cap rims
// are separate vertices from the side rims (hard edge, different normals).
MeshData CylinderSolid(unsigned rings, unsigned segments, float halfLength, Flags flags = Flags::None);

// Cone with its apex at +halfLength, built as rings of shrinking radius: the last ring is an
// apex ring of `segments` vertices at (about) radius 0, there is no single apex vertex. The base is
// open unless Flags::CapEnd.
MeshData ConeSolid(unsigned rings, unsigned segments, float halfLength, Flags flags = Flags::None);

// Icosahedron subdivided `subdivisions` times, projected onto the unit sphere and welded:
// 10 * 4^n + 2 vertices, 20 * 4^n triangles; Position and Normal (equal), 32-bit indices.
MeshData IcosphereSolid(unsigned subdivisions);

// --- Other solids ----------------------------------------------------------------------------

// Cube from -1 to 1: 24 vertices (four per face, face normals), 36 16-bit indices.
MeshData CubeSolid();
// Filled circle in the XY plane as a triangle fan: centre, then segments + 1 rim vertices (the
// last one computed at a full turn, not copied). segments >= 3.
MeshData Circle3DSolid(unsigned segments, Flags flags = Flags::None);
// Square from -1 to 1 in the XY plane as a four-vertex triangle strip, normal +Z.
MeshData PlaneSolid(Flags flags = Flags::None);

// --- Wireframes (lines, positions only) ------------------------------------------------------

// The four meridian half-circles refined by `rings` (even, >= 2) plus the equator of `segments`
// (a multiple of 4, >= 4). 32-bit indices.
MeshData UVSphereWireframe(unsigned rings, unsigned segments);
// Hemisphere meridians, one circle per cylinder ring boundary and the four side lines.
// hemisphereRings >= 1, cylinderRings >= 1, segments a multiple of 4 (>= 4).
MeshData Capsule3DWireframe(unsigned hemisphereRings, unsigned cylinderRings, unsigned segments, float halfLength);
// rings + 1 circles joined by four side lines. rings >= 1, segments a multiple of 4 (>= 4).
MeshData CylinderWireframe(unsigned rings, unsigned segments, float halfLength);
// Base circle at -halfLength and four lines to the apex (0, halfLength, 0). segments a multiple
// of 4 (>= 4).
MeshData ConeWireframe(unsigned segments, float halfLength);
// Cube edges: 8 positions, 12 lines, 16-bit indices.
MeshData CubeWireframe();
// Circle of `segments` >= 3 vertices in the XY plane as a line loop, starting at +X.
MeshData Circle3DWireframe(unsigned segments);
// Outline of the plane as a line loop of four vertices.
MeshData PlaneWireframe();
// Grid in the XY plane with `subdivisions` inner lines in x and y (each >= 0):
// (sx + 2) * (sy + 2) vertices, 32-bit indices.
MeshData Grid3DWireframe(const Vector2i& subdivisions);

// --- Line shapes -----------------------------------------------------------------------------

// Three unit arrows along +X (red), +Y (green) and +Z (blue): Position and Colors, 16-bit indices.
MeshData Axis3D();
// Three lines through the origin along the axes, from -1 to 1. Not indexed.
MeshData Crosshair3D();
// A single line from a to b. Not indexed.
MeshData Line3D(const Vector3& a, const Vector3& b);
// The line from the origin to (1, 0, 0).
MeshData Line3D();

}  // namespace Plastivox::Primitives
