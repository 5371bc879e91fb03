/*
 * Turns a mesh kernel's connectivity into flat index arrays and answers neighbourhood queries from
 * them. BuildMeshAdjacency walks the kernel and passes a lister for faces, then one for vertices,
 * to Flatten, and writes edge end points directly. The two queries later read only those arrays,
 * through Gather, which marks collected elements with a stamp instead of clearing a visited list
 * each time. The stamp counters are shared by all meshes, while the stamps belong to the caller,
 * who must size them before querying.
 */
#include "Geometry/MeshAdjacency.h"

namespace Plastivox {

std::uint32_t FaceQueryStamp = 0;
std::uint32_t VertexQueryStamp = 0;

namespace {

// Flattens per-element lists into (count, offset) ranges and one contiguous list.
template <typename ForEachElement>
void Flatten(std::size_t elementCount, ForEachElement&& listOf, std::vector<std::uint32_t>& ranges,
             std::vector<std::uint32_t>& flat) {
    ranges.clear();
    ranges.reserve(2 * elementCount);
    flat.clear();
    std::vector<std::uint32_t> scratch;
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i != elementCount; ++i) {
        scratch.clear();
        listOf(i, scratch);
        const auto count = static_cast<std::uint32_t>(scratch.size());
        ranges.push_back(count);
        // The offset is stored before this element's count is added. Lists of 4 and then 3 entries
        // give the ranges 4, 0, 3, 4.
        ranges.push_back(offset);
        offset += count;
        flat.insert(flat.end(), scratch.begin(), scratch.end());
    }
}

// Starts a query: the next global stamp, with this mesh's stamps cleared when the counter wrapped
// around past values they may still hold.
std::uint32_t NextStamp(std::uint32_t& counter, VisitStamps& stamps) {
    ++counter;
    if (counter == 0) ++counter;  // 0 is what fresh stamps hold
    // A stamp no newer than the last one seen here means the counter has wrapped, so an old mark
    // could equal it and hide an element from the result.
    if (counter <= stamps.Newest) std::fill(stamps.Values.begin(), stamps.Values.end(), 0u);
    stamps.Newest = counter;
    return counter;
}

// Elements of `items` reached through `ranges`/`flat`, each once, in order of discovery.
IndexList Gather(const IndexList& items, std::size_t itemCount, std::span<const std::uint32_t> ranges,
                 std::span<const std::uint32_t> flat, std::uint32_t& counter, VisitStamps& stamps) {
    const std::uint32_t stamp = NextStamp(counter, stamps);
    IndexList result;
    result.reserve(4 * items.size());
    for (const std::uint32_t item : items) {
        // Item 5 reads entries 10 and 11, so the ranges need at least 12. Widening to size_t keeps
        // the doubling from wrapping in 32 bits.
        if (item >= itemCount || 2 * std::size_t{item} + 1 >= ranges.size()) continue;
        const std::uint32_t count = ranges[2 * item], offset = ranges[2 * item + 1];
        for (std::uint32_t k = 0; k != count; ++k) {
            const std::uint32_t element = flat[offset + k];
            // An element without a stamp slot is dropped, so stamps that are too short lose
            // results.
            if (element >= stamps.Values.size() || stamps.Values[element] == stamp) continue;
            stamps.Values[element] = stamp;
            result.push_back(element);
        }
    }
    return result;
}

}  // namespace

MeshAdjacency BuildMeshAdjacency(const MeshKernel& kernel) {
    MeshAdjacency adjacency;
    Flatten(
        kernel.n_faces(),
        [&](std::size_t f, std::vector<std::uint32_t>& corners) {
            for (const auto vertex : kernel.fv_range(kernel.face_handle(static_cast<int>(f))))
                corners.push_back(static_cast<std::uint32_t>(vertex.idx()));
        },
        adjacency.FaceVertexRanges, adjacency.FaceVertices);
    Flatten(
        kernel.n_vertices(),
        [&](std::size_t v, std::vector<std::uint32_t>& faces) {
            const auto vertex = kernel.vertex_handle(static_cast<int>(v));
            // An isolated vertex still gets a range with count 0, which keeps vertex v's range at
            // entries 2v and 2v + 1.
            if (!kernel.halfedge_handle(vertex).is_valid()) return;
            for (const auto face : kernel.vf_range(vertex)) faces.push_back(static_cast<std::uint32_t>(face.idx()));
        },
        adjacency.VertexFaceRanges, adjacency.VertexFaces);

    adjacency.EdgeVertices.clear();
    adjacency.EdgeVertices.reserve(2 * kernel.n_edges());
    for (const auto edge : kernel.edges()) {
        const auto halfedge = kernel.halfedge_handle(edge, 0);
        // Every edge has two ends, so the pairs need no range table.
        adjacency.EdgeVertices.push_back(static_cast<std::uint32_t>(kernel.from_vertex_handle(halfedge).idx()));
        adjacency.EdgeVertices.push_back(static_cast<std::uint32_t>(kernel.to_vertex_handle(halfedge).idx()));
    }
    return adjacency;
}

IndexList FacesOfVertices(const IndexList& vertices, std::size_t vertexCount, std::size_t faceCount,
                          std::span<const std::uint32_t> vertexFaceRanges, std::span<const std::uint32_t> vertexFaces,
                          VisitStamps& faceStamps) {
    // This shortcut returns before a stamp is drawn, leaving the counter and the stamps as they
    // were.
    if (vertices.size() == vertexCount) return AllIndices(faceCount);
    return Gather(vertices, vertexCount, vertexFaceRanges, vertexFaces, FaceQueryStamp, faceStamps);
}

IndexList VerticesOfFaces(const IndexList& faces, std::size_t vertexCount, std::size_t faceCount,
                          std::span<const std::uint32_t> faceVertexRanges, std::span<const std::uint32_t> faceVertices,
                          VisitStamps& vertexStamps) {
    if (faces.size() == faceCount) return AllIndices(vertexCount);
    return Gather(faces, faceCount, faceVertexRanges, faceVertices, VertexQueryStamp, vertexStamps);
}

}  // namespace Plastivox
