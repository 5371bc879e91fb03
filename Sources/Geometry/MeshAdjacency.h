// MeshAdjacency.h: struct Plastivox::MeshAdjacency, a triangulated kernel's face, vertex and edge
// adjacency flattened into index arrays, and the neighbourhood queries over it.
//
// Ranges are (count, offset) pairs, one per element, into the flat list beside them; offsets are
// running sums, so the ranges of consecutive elements are adjacent.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Core/Parallel.h"
#include "Geometry/MeshKernel.h"

namespace Plastivox {

struct MeshAdjacency {
    // Corners of every face, face after face, in winding order starting at the end vertex of the
    // face's halfedge. For a triangulated kernel this is the triangle index list (3F entries).
    std::vector<std::uint32_t> FaceVertices;
    std::vector<std::uint32_t> FaceVertexRanges;  // per face: corner count, offset into FaceVertices
    // Faces around every vertex, vertex after vertex, from the vertex's outgoing halfedge on,
    // passing over the boundary (a vertex without an outgoing halfedge has none).
    std::vector<std::uint32_t> VertexFaces;
    std::vector<std::uint32_t> VertexFaceRanges;  // per vertex: face count, offset into VertexFaces
    std::vector<std::uint32_t> EdgeVertices;      // per edge: start, end vertex of its first halfedge
};

// Flattens the kernel's adjacency, walking elements in the kernel's index order.
MeshAdjacency BuildMeshAdjacency(const MeshKernel& kernel);

// Visit stamps of one element kind of one mesh, for the queries below: an element counts as
// collected in the current query when its stamp equals the query's stamp. Newest is the latest
// stamp this mesh saw, so that a wrapped-around global counter is noticed and the stamps cleared.
struct VisitStamps {
    std::vector<std::uint32_t> Values;
    std::uint32_t Newest = 0;

    // Resizes to `count` elements, new ones zero.
    void Resize(std::size_t count) { Values.resize(count, 0); }
};

// Global counters shared by all meshes; they only grow (and wrap after 2^32 queries).
extern std::uint32_t FaceQueryStamp;
extern std::uint32_t VertexQueryStamp;

// The faces touching the listed vertices, each once, in order of first discovery. A list of
// exactly vertexCount entries stands for every vertex (only its length is looked at) and gives
// every face 0 .. faceCount-1 in order. Indices out of range are skipped. Not reentrant: the
// stamps and the global counter make two concurrent queries on any meshes unsafe.
IndexList FacesOfVertices(const IndexList& vertices, std::size_t vertexCount, std::size_t faceCount,
                          std::span<const std::uint32_t> vertexFaceRanges, std::span<const std::uint32_t> vertexFaces,
                          VisitStamps& faceStamps);

// The vertices of the listed faces, each once, in order of first discovery; a list of exactly
// faceCount entries gives every vertex. Same rules as FacesOfVertices.
IndexList VerticesOfFaces(const IndexList& faces, std::size_t vertexCount, std::size_t faceCount,
                          std::span<const std::uint32_t> faceVertexRanges, std::span<const std::uint32_t> faceVertices,
                          VisitStamps& vertexStamps);

}  // namespace Plastivox
