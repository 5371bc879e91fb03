// MeshPasses.h: the per-element passes over a mesh's flattened adjacency: face normals, vertex
// normals, and face boxes with their centres.
//
// Each pass takes an index list: a list as long as the element count (F faces or V vertices)
// stands for every element in index order and is not read; any other list is read, entry i
// standing for element list[i]. Each pass is one parallel loop (grain size 1, automatic
// partitioner) in which every position writes its own element only; indices out of range are
// skipped. Ranges are the (count, offset) pairs of MeshAdjacency.
#pragma once

#include <cstdint>
#include <span>

#include "Core/Math.h"
#include "Core/Parallel.h"

namespace Plastivox {

// 0.3333333f, bit pattern 3EAAAAAA: one unit below the float nearest to one third. Face centres
// are the corner sum scaled by it whatever the corner count.
inline constexpr float FaceCenterScale = 0.3333333f;

// faceNormals[f] = (b - a) x (c - a) of the face's first three corners, not normalised: its length
// is twice the triangle's area. Zero for a face of fewer than three corners.
void UpdateFaceNormals(const IndexList& faces, std::span<const std::uint32_t> faceVertexRanges,
                       std::span<const std::uint32_t> faceVertices, std::span<const Vector3> positions,
                       std::span<Vector3> faceNormals);

// vertexNormals[v] = the mean of the (area-weighted) normals of the faces around v, summed in list
// order, not normalised; zero for a vertex without faces. The face normals must be current.
void UpdateVertexNormals(const IndexList& vertices, std::span<const std::uint32_t> vertexFaceRanges,
                         std::span<const std::uint32_t> vertexFaces, std::span<const Vector3> faceNormals,
                         std::span<Vector3> vertexNormals);

// faceBoxes[f] = the box of the face's corners and faceCenters[f] = their sum times
// FaceCenterScale. A face of fewer than three corners gets a zero box and a zero centre.
void UpdateFaceBoxes(const IndexList& faces, std::span<const std::uint32_t> faceVertexRanges,
                     std::span<const std::uint32_t> faceVertices, std::span<const Vector3> positions,
                     std::span<Range3D> faceBoxes, std::span<Vector3> faceCenters);

// The box of all positions, as a parallel reduction; (+FLT_MAX, -FLT_MAX) on every axis when
// there are none.
Range3D PositionBounds(std::span<const Vector3> positions);

}  // namespace Plastivox
