#include "Geometry/MeshPasses.h"

#include "Core/StreamedStores.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace Plastivox {

namespace {

// Runs body(element) for each element the list stands for (see the header).
template <typename Body>
void ForEachListed(const IndexList& list, std::size_t count, Body&& body) {
    if (list.size() == count) {
        ParallelFor(0, count, [&](std::size_t i) { body(i); });
        return;
    }
    ParallelFor(0, list.size(), [&](std::size_t i) {
        const std::size_t element = list[i];
        if (element < count) body(element);
    });
}

// The (count, offset) range of element i, clamped so that a corrupt range cannot read past the
// flat list.
struct ElementRange {
    std::uint32_t Count = 0;
    std::uint32_t Offset = 0;
};

ElementRange RangeOf(std::span<const std::uint32_t> ranges, std::size_t i, std::size_t flatSize) {
    const std::uint32_t count = ranges[2 * i], offset = ranges[2 * i + 1];
    if (offset > flatSize || count > flatSize - offset) return {};
    return {count, offset};
}

}  // namespace

void UpdateFaceNormals(const IndexList& faces, std::span<const std::uint32_t> faceVertexRanges,
                       std::span<const std::uint32_t> faceVertices, std::span<const Vector3> positions,
                       std::span<Vector3> faceNormals) {
    const std::size_t faceCount = std::min(faceVertexRanges.size() / 2, faceNormals.size());
    ForEachListed(faces, faceCount, [&](std::size_t f) {
        const ElementRange range = RangeOf(faceVertexRanges, f, faceVertices.size());
        if (range.Count < 3) {
            faceNormals[f] = Vector3{0.0f};
            return;
        }
        faceNormals[f] = TriangleNormal(positions[faceVertices[range.Offset]], positions[faceVertices[range.Offset + 1]],
                                        positions[faceVertices[range.Offset + 2]]);
    });
}

void UpdateVertexNormals(const IndexList& vertices, std::span<const std::uint32_t> vertexFaceRanges,
                         std::span<const std::uint32_t> vertexFaces, std::span<const Vector3> faceNormals,
                         std::span<Vector3> vertexNormals) {
    const std::size_t vertexCount = std::min(vertexFaceRanges.size() / 2, vertexNormals.size());
    ForEachListed(vertices, vertexCount, [&](std::size_t v) {
        const ElementRange range = RangeOf(vertexFaceRanges, v, vertexFaces.size());
        vertexNormals[v] = MeanFaceNormal(vertexFaces.data() + range.Offset, range.Count, faceNormals.data());
    });
}

void UpdateFaceBoxes(const IndexList& faces, std::span<const std::uint32_t> faceVertexRanges,
                     std::span<const std::uint32_t> faceVertices, std::span<const Vector3> positions,
                     std::span<Range3D> faceBoxes, std::span<Vector3> faceCenters) {
    const std::size_t faceCount = std::min({faceVertexRanges.size() / 2, faceBoxes.size(), faceCenters.size()});
    ForEachListed(faces, faceCount, [&](std::size_t f) {
        const ElementRange range = RangeOf(faceVertexRanges, f, faceVertices.size());
        if (range.Count < 3) {
            faceBoxes[f] = Range3D{};
            faceCenters[f] = Vector3{0.0f};
            return;
        }
        Range3D box{Vector3{FLT_MAX}, Vector3{-FLT_MAX}};
        Vector3 center{0.0f};
        for (std::uint32_t k = 0; k != range.Count; ++k) AddFaceCorner(positions[faceVertices[range.Offset + k]], box, center);
        faceBoxes[f] = box;
        faceCenters[f] = center * FaceCenterScale;
    });
}

bool RangesAreTriangles(std::span<const std::uint32_t> faceVertexRanges, std::size_t faceVertexCount) {
    const std::size_t faceCount = faceVertexRanges.size() / 2;
    if (faceVertexCount != 3 * faceCount) return false;
    for (std::size_t f = 0; f != faceCount; ++f)
        if (faceVertexRanges[2 * f] != 3 || faceVertexRanges[2 * f + 1] != 3 * f) return false;
    return true;
}

void UpdateTriangleNormalsAndBoxes(std::span<const std::uint32_t> triangles, std::span<const Vector3> positions,
                                   std::span<Vector3> faceNormals, std::span<Range3D> faceBoxes,
                                   std::span<Vector3> faceCenters) {
    const std::uint32_t* corners = triangles.data();
    const Vector3* p = positions.data();
    Vector3* normals = faceNormals.data();
    const std::size_t count = std::min(triangles.size() / 3, faceNormals.size());
    if (faceBoxes.empty() || faceCenters.empty()) {
        ParallelForRange(0, count, [=](std::size_t begin, std::size_t end) {
            StreamVector3s(normals, begin, end, [=](std::size_t t) {
                return TriangleNormal(p[corners[3 * t]], p[corners[3 * t + 1]], p[corners[3 * t + 2]]);
            });
        });
        return;
    }
    Range3D* boxes = faceBoxes.data();
    Vector3* centers = faceCenters.data();
    ParallelForRange(0, std::min({count, faceBoxes.size(), faceCenters.size()}), [=](std::size_t begin, std::size_t end) {
        for (std::size_t t = begin; t != end; ++t) {
            const Vector3 &a = p[corners[3 * t]], &b = p[corners[3 * t + 1]], &c = p[corners[3 * t + 2]];
            normals[t] = TriangleNormal(a, b, c);
            Range3D box{Vector3{FLT_MAX}, Vector3{-FLT_MAX}};
            Vector3 center{0.0f};
            AddFaceCorner(a, box, center);
            AddFaceCorner(b, box, center);
            AddFaceCorner(c, box, center);
            boxes[t] = box;
            centers[t] = center * FaceCenterScale;
        }
    });
}

void UpdateAllVertexNormalsAndRecords(std::span<const std::uint32_t> vertexFaceRanges,
                                      std::span<const std::uint32_t> vertexFaces, std::span<const Vector3> faceNormals,
                                      std::span<const Vector3> positions, std::span<const Vector3> colors,
                                      std::span<Vector3> vertexNormals, std::span<MeshVertex> records) {
    const std::size_t count =
        std::min({vertexNormals.size(), vertexFaceRanges.size() / 2, positions.size(), colors.size(), records.size()});
    const std::uint32_t* ranges = vertexFaceRanges.data();
    const std::uint32_t* faces = vertexFaces.data();
    const std::size_t flatSize = vertexFaces.size();
    const Vector3* normals = faceNormals.data();
    const Vector3* p = positions.data();
    const Vector3* c = colors.data();
    Vector3* out = vertexNormals.data();
    MeshVertex* record = records.data();
    // 48-byte records: all of them are aligned when the first one is.
    const bool stream = reinterpret_cast<std::uintptr_t>(record) % 16 == 0;
    // How many vertices ahead the face normals are asked for: the faces around a vertex are read
    // through its list, which the processor cannot foresee, and waiting for each of them leaves
    // the memory idle; far enough ahead to hide a miss, near enough to stay in the caches.
    constexpr std::size_t kAhead = 48;
    ParallelForRange(0, count, [=](std::size_t begin, std::size_t end) {
        // The normals are streamed as well: the records carry them on, nothing reads them back soon.
        StreamVector3s(out, begin, end, [=](std::size_t v) {
            std::uint32_t faceCount = ranges[2 * v], offset = ranges[2 * v + 1];
            if (offset > flatSize || faceCount > flatSize - offset) faceCount = offset = 0;  // a corrupt range reads nothing
#if defined(__SSE2__)
            // The first and the sixth face of the vertex kAhead on: in a mesh of mostly six faces
            // per vertex they lie in the two rows of faces its list runs through.
            if (v + kAhead < end) {
                const std::uint32_t ahead = ranges[2 * (v + kAhead) + 1];
                if (ahead < flatSize) {
                    _mm_prefetch(reinterpret_cast<const char*>(normals + faces[ahead]), _MM_HINT_T0);
                    const std::size_t sixth = std::min<std::size_t>(ahead + 5, flatSize - 1);
                    _mm_prefetch(reinterpret_cast<const char*>(normals + faces[sixth]), _MM_HINT_T0);
                }
            }
#endif
            const Vector3 normal = MeanFaceNormal(faces + offset, faceCount, normals);
            StoreVertexRecord(record + v, p[v], normal, c[v], stream);
            return normal;
        });
    });
}

void GrowBox(Range3D& box, const Vector3* positions, std::size_t count) {
    // Sixteen vertices are 48 floats, so lane l of the running minima and maxima always sees
    // component l % 3. The comparisons are glm::min's and glm::max's, which keep the running
    // value when the new one is NaN. The box is kept in locals: through the reference, every
    // store could change it as far as the compiler knows.
    constexpr std::size_t kLanes = 48;
    Vector3 low = box.Min, high = box.Max;
    const std::size_t blocks = count / 16;
    if (blocks != 0) {
        alignas(64) float lows[kLanes];
        alignas(64) float highs[kLanes];
        for (std::size_t l = 0; l != kLanes; l += 3) {
            lows[l] = low.x, lows[l + 1] = low.y, lows[l + 2] = low.z;
            highs[l] = high.x, highs[l + 1] = high.y, highs[l + 2] = high.z;
        }
        const float* floats = reinterpret_cast<const float*>(positions);
        for (std::size_t b = 0; b != blocks; ++b) {
            const float* block = floats + b * kLanes;
            for (std::size_t l = 0; l != kLanes; ++l) {
                lows[l] = block[l] < lows[l] ? block[l] : lows[l];
                highs[l] = highs[l] < block[l] ? block[l] : highs[l];
            }
        }
        for (std::size_t l = 0; l != kLanes; l += 3) {
            low = glm::min(low, Vector3{lows[l], lows[l + 1], lows[l + 2]});
            high = glm::max(high, Vector3{highs[l], highs[l + 1], highs[l + 2]});
        }
    }
    for (std::size_t i = blocks * 16; i != count; ++i) {
        low = glm::min(low, positions[i]);
        high = glm::max(high, positions[i]);
    }
    box.Min = low;
    box.Max = high;
}

Range3D PositionBounds(std::span<const Vector3> positions) {
    const Range3D empty{Vector3{FLT_MAX}, Vector3{-FLT_MAX}};
    return ParallelReduce(
        0, positions.size(), empty,
        [&](std::size_t begin, std::size_t end, Range3D& box) { GrowBox(box, positions.data() + begin, end - begin); },
        [](Range3D& left, const Range3D& right) { JoinBox(left, right); });
}

}  // namespace Plastivox
