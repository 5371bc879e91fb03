// MeshPasses.h: the per-element passes over a mesh's flattened adjacency: face normals, vertex
// normals, and face boxes with their centres.
//
// The list passes below serve partial refreshes (a brush dab); the whole-mesh passes at the end
// serve a change of every vertex (a slider of an effect) without any index list, and share the
// element formulas with them, so both give the same bits.
//
// Each pass takes an index list: a list as long as the element count (F faces or V vertices)
// stands for every element in index order and is not read; any other list is read, entry i
// standing for element list[i]. Each pass is one parallel loop (grain size 1, automatic
// partitioner) in which every position writes its own element only; indices out of range are
// skipped. Ranges are the (count, offset) pairs of MeshAdjacency.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "Core/Math.h"
#include "Core/Parallel.h"
#include "Geometry/MeshVertex.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace Plastivox {

// 0.3333333f, bit pattern 3EAAAAAA: one unit below the float nearest to one third. Face centres
// are the corner sum scaled by it whatever the corner count.
inline constexpr float FaceCenterScale = 0.3333333f;

// --- Element formulas ---------------------------------------------------------------------------

// (b - a) x (c - a).
inline Vector3 TriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 u = b - a, w = c - a;
    return Vector3{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
}

// Grows box and center by corner p, in corner order.
inline void AddFaceCorner(const Vector3& p, Range3D& box, Vector3& center) {
    for (int axis = 0; axis != 3; ++axis) {
        if (p[axis] < box.Min[axis]) box.Min[axis] = p[axis];
        if (p[axis] > box.Max[axis]) box.Max[axis] = p[axis];
    }
    center += p;
}

// The mean of the faceCount normals listed from `faces` on, summed in list order.
inline Vector3 MeanFaceNormal(const std::uint32_t* faces, std::uint32_t faceCount, const Vector3* faceNormals) {
    Vector3 sum{0.0f};
    for (std::uint32_t k = 0; k != faceCount; ++k) sum += faceNormals[faces[k]];
    return sum * (faceCount != 0 ? 1.0f / static_cast<float>(faceCount) : 0.0f);
}

// --- List passes ----------------------------------------------------------------------------------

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

// --- Whole-mesh passes -----------------------------------------------------------------------------

// Whether the ranges are those of a triangle list: face f has three corners from offset 3f, and
// the flat list holds exactly those. A triangulated kernel's adjacency always is one; the
// whole-mesh face pass below then reads no ranges.
bool RangesAreTriangles(std::span<const std::uint32_t> faceVertexRanges, std::size_t faceVertexCount);

// Every triangle t of `triangles` (three corners each) in one parallel pass: faceNormals[t] as
// UpdateFaceNormals gives it, and when faceBoxes and faceCenters are not empty, the box and centre
// as UpdateFaceBoxes gives them. The spans hold at least triangles.size() / 3 elements. Without
// boxes the normals are stored past the caches (see StreamedStores.h): two per vertex, they are
// far more than the caches hold by the time the vertex normals read them.
void UpdateTriangleNormalsAndBoxes(std::span<const std::uint32_t> triangles, std::span<const Vector3> positions,
                                   std::span<Vector3> faceNormals, std::span<Range3D> faceBoxes,
                                   std::span<Vector3> faceCenters);

// Every vertex v < vertexNormals.size() in one parallel pass: vertexNormals[v] as
// UpdateVertexNormals gives it, then perVertex(v, normal) in the same step, so that work that
// needs the new normal (the vertex records) costs no pass of its own. The ranges must cover
// vertexNormals.size() vertices.
template <typename PerVertex>
void UpdateAllVertexNormals(std::span<const std::uint32_t> vertexFaceRanges, std::span<const std::uint32_t> vertexFaces,
                            std::span<const Vector3> faceNormals, std::span<Vector3> vertexNormals,
                            PerVertex&& perVertex) {
    const std::uint32_t* ranges = vertexFaceRanges.data();
    const std::uint32_t* faces = vertexFaces.data();
    const std::size_t flatSize = vertexFaces.size();
    const Vector3* normals = faceNormals.data();
    Vector3* out = vertexNormals.data();
    ParallelForRange(0, std::min(vertexNormals.size(), vertexFaceRanges.size() / 2), [&](std::size_t begin, std::size_t end) {
        for (std::size_t v = begin; v != end; ++v) {
            std::uint32_t count = ranges[2 * v], offset = ranges[2 * v + 1];
            if (offset > flatSize || count > flatSize - offset) count = offset = 0;  // a corrupt range reads nothing
            const Vector3 normal = MeanFaceNormal(faces + offset, count, normals);
            out[v] = normal;
            perVertex(v, normal);
        }
    });
}

// Writes the record (position, 0), (normal, 0), (color, 0): past the caches with three 16-byte
// streamed stores when `stream` is set, which needs the record 16-byte aligned, else with plain
// ones.
inline void StoreVertexRecord(MeshVertex* record, const Vector3& position, const Vector3& normal, const Vector3& color,
                              bool stream) {
#if defined(__SSE2__)
    if (stream) {
        auto* floats = reinterpret_cast<float*>(record);
        _mm_stream_ps(floats, _mm_set_ps(0.0f, position.z, position.y, position.x));
        _mm_stream_ps(floats + 4, _mm_set_ps(0.0f, normal.z, normal.y, normal.x));
        _mm_stream_ps(floats + 8, _mm_set_ps(0.0f, color.z, color.y, color.x));
        return;
    }
#endif
    record->Position = Vector4{position, 0.0f};
    record->Normal = Vector4{normal, 0.0f};
    record->Color = Vector4{color, 0.0f};
}

// UpdateAllVertexNormals with the mesh item's vertex records as its per-vertex step: record v is
// (positions[v], 0), (the new normal, 0), (colors[v], 0). The records are written past the caches
// when they are 16-byte aligned, as a buffer of a million records is far larger than the caches
// and is read back only by the upload: a store that first loads its cache line would double their
// share of the memory traffic. The vertex normals are streamed too. Every span holds at least
// vertexNormals.size() elements.
void UpdateAllVertexNormalsAndRecords(std::span<const std::uint32_t> vertexFaceRanges,
                                      std::span<const std::uint32_t> vertexFaces, std::span<const Vector3> faceNormals,
                                      std::span<const Vector3> positions, std::span<const Vector3> colors,
                                      std::span<Vector3> vertexNormals, std::span<MeshVertex> records);

// Grows box to hold other: component-wise minima and maxima, as the reductions over positions
// join their parts.
inline void JoinBox(Range3D& box, const Range3D& other) {
    box.Min = glm::min(box.Min, other.Min);
    box.Max = glm::max(box.Max, other.Max);
}

// Grows box to hold positions[0, count): the same minima and maxima as taking glm::min and
// glm::max vertex by vertex (a NaN component is passed over either way), taken over the flat
// floats sixteen vertices at a time so that they run at the vector units' full width.
void GrowBox(Range3D& box, const Vector3* positions, std::size_t count);

// The box of all positions, as a parallel reduction; (+FLT_MAX, -FLT_MAX) on every axis when
// there are none.
Range3D PositionBounds(std::span<const Vector3> positions);

}  // namespace Plastivox
