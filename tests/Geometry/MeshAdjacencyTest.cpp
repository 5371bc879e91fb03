/*
 * Checks the flat index arrays built from a mesh kernel and the two queries that run on them, from
 * vertices to their faces and from faces to their vertices. The fixture builds a triangulated
 * primitive, derives the arrays from it and sizes one set of visit stamps for each query. The
 * stamps outlive a query and work with a counter held outside the fixture, so several tests repeat
 * a query to show that marks left by an earlier one do no harm.
 */
#include "Geometry/MeshAdjacency.h"

#include <algorithm>
#include <numeric>

#include <gtest/gtest.h>

#include "Support/TestFiles.h"

using namespace Plastivox;

namespace {

struct Fixture {
    MeshKernel Kernel;
    MeshAdjacency Adjacency;
    VisitStamps FaceStamps, VertexStamps;

    // Triangulation must come before the adjacency, which describes the faces as they are when it
    // is built. EXPECT is used because a fatal ASSERT cannot return from a constructor.
    explicit Fixture(const std::string& primitive) {
        EXPECT_TRUE(BuildPrimitiveKernel(primitive, Kernel));
        Kernel.triangulate();
        Adjacency = BuildMeshAdjacency(Kernel);
        FaceStamps.Resize(Kernel.n_faces());
        VertexStamps.Resize(Kernel.n_vertices());
    }

    IndexList Faces(const IndexList& vertices) {
        return FacesOfVertices(vertices, Kernel.n_vertices(), Kernel.n_faces(), Adjacency.VertexFaceRanges,
                               Adjacency.VertexFaces, FaceStamps);
    }
    IndexList Vertices(const IndexList& faces) {
        return VerticesOfFaces(faces, Kernel.n_vertices(), Kernel.n_faces(), Adjacency.FaceVertexRanges,
                               Adjacency.FaceVertices, VertexStamps);
    }
};

IndexList Iota(std::size_t n) {
    IndexList all(n);
    std::iota(all.begin(), all.end(), 0u);
    return all;
}

}  // namespace

TEST(MeshAdjacencyTest, FlattensFacesVerticesAndEdges) {
    // The cube's side 0 is vertices 0..3 with triangles (0,1,2) (0,2,3).
    Fixture cube{"/Cube"};
    const MeshAdjacency& a = cube.Adjacency;
    ASSERT_EQ(a.FaceVertices.size(), 36u);
    ASSERT_EQ(a.FaceVertexRanges.size(), 24u);
    // Ranges are pairs of count and offset: face 2 has its pair at entries 4 and 5, holding 3 and
    // 6.
    for (std::uint32_t f = 0; f != 12; ++f) {
        EXPECT_EQ(a.FaceVertexRanges[2 * f], 3u);
        EXPECT_EQ(a.FaceVertexRanges[2 * f + 1], 3 * f) << "offsets are running sums";
    }
    // Corners start at the end vertex of the face's halfedge and keep the winding.
    const auto face0 = cube.Kernel.face_handle(0);
    EXPECT_EQ(a.FaceVertices[0],
              static_cast<std::uint32_t>(cube.Kernel.to_vertex_handle(cube.Kernel.halfedge_handle(face0)).idx()));

    ASSERT_EQ(a.VertexFaceRanges.size(), 48u);
    std::uint32_t offset = 0;
    for (std::uint32_t v = 0; v != 24; ++v) {
        EXPECT_EQ(a.VertexFaceRanges[2 * v + 1], offset);
        offset += a.VertexFaceRanges[2 * v];
    }
    EXPECT_EQ(offset, 36u) << "every corner of every face is a face of its vertex";
    EXPECT_EQ(a.EdgeVertices.size(), 2 * cube.Kernel.n_edges());
}

TEST(MeshAdjacencyTest, IsolatedVertexHasNoFaces) {
    MeshKernel kernel;
    const auto a = kernel.add_vertex({0, 0, 0}), b = kernel.add_vertex({1, 0, 0}), c = kernel.add_vertex({0, 1, 0});
    kernel.add_vertex({5, 5, 5});
    kernel.add_face(a, b, c);
    const MeshAdjacency adjacency = BuildMeshAdjacency(kernel);
    // The pairs are (1, 0), (1, 1), (1, 2) and (0, 3): the isolated vertex keeps its place with a
    // count of 0, so pair v still belongs to vertex v.
    EXPECT_EQ(adjacency.VertexFaceRanges, (std::vector<std::uint32_t>{1, 0, 1, 1, 1, 2, 0, 3}));
}

TEST(MeshAdjacencyTest, AllVerticesGiveAllFacesByLengthOnly) {
    Fixture sphere{"/IcoSphere"};
    // Read entry by entry, this list would give only the faces around vertex 7. Getting all 5120
    // shows that a list as long as the vertex count is taken as the whole mesh.
    IndexList repeated(sphere.Kernel.n_vertices(), 7u);  // V entries, all the same
    EXPECT_EQ(sphere.Faces(repeated), Iota(5120));
    IndexList reversed = Iota(2562);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(sphere.Faces(reversed), Iota(5120));
    EXPECT_EQ(sphere.Vertices(IndexList(5120, 3u)), Iota(2562));
}

TEST(MeshAdjacencyTest, OneVertexGivesExactlyItsFan) {
    Fixture sphere{"/IcoSphere"};
    const IndexList faces = sphere.Faces({0});
    // Vertex 0 is one of the icosahedron's twelve corners, valence 5 at every subdivision.
    ASSERT_EQ(faces.size(), 5u);
    for (const std::uint32_t f : faces) {
        // Corners of face f start at 3 * f only because the fixture has triangulated the mesh.
        const auto* corners = &sphere.Adjacency.FaceVertices[3 * f];
        EXPECT_TRUE(corners[0] == 0 || corners[1] == 0 || corners[2] == 0) << f;
    }
    // The fan's vertices: the centre and its five neighbours, each once, centre first.
    const IndexList vertices = sphere.Vertices(faces);
    EXPECT_EQ(vertices.size(), 6u);
    EXPECT_EQ(std::count(vertices.begin(), vertices.end(), 0u), 1);
}

TEST(MeshAdjacencyTest, RepeatedQueriesGiveTheSameResult) {
    Fixture sphere{"/IcoSphere"};
    const IndexList list{10, 11, 10, 400};
    const IndexList first = sphere.Faces(list);
    EXPECT_EQ(sphere.Faces(list), first);
    const IndexList firstVertices = sphere.Vertices(first);
    EXPECT_EQ(sphere.Vertices(first), firstVertices);
    // Sorting brings equal indices together, which adjacent_find needs; the copy leaves the
    // query's own order untouched.
    std::vector<std::uint32_t> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "each face once";
}

TEST(MeshAdjacencyTest, EmptyAndOutOfRangeLists) {
    Fixture cube{"/Cube"};
    EXPECT_TRUE(cube.Faces({}).empty());
    EXPECT_TRUE(cube.Vertices({}).empty());
    // Valid vertices are 0 to 23, so 24 is the first index out of range. Below, vertex 0 still
    // gives its two triangles although 9999 is skipped.
    EXPECT_TRUE(cube.Faces({100, 24}).empty());
    EXPECT_EQ(cube.Faces({0, 9999}).size(), 2u);

    VisitStamps stamps;
    // Both the list and the mesh have length 0, so the whole-mesh case applies and must still give
    // an empty result.
    EXPECT_TRUE(FacesOfVertices({}, 0, 0, {}, {}, stamps).empty()) << "all of nothing";
}

TEST(MeshAdjacencyTest, StampCounterWrapAroundClearsOldStamps) {
    Fixture cube{"/Cube"};
    // Taken before the counter is moved, this also leaves ordinary stamps in the fixture for the
    // later queries to meet.
    const IndexList expected = cube.Faces({0});
    // A stamp far in the future, as if another mesh had run queries until the counter wrapped.
    FaceQueryStamp = 0xFFFFFFFEu;
    EXPECT_EQ(cube.Faces({0}), expected);  // stamp 0xFFFFFFFF
    EXPECT_EQ(cube.Faces({0}), expected);  // wraps: 0 is skipped, 1 is below the mesh's newest
    EXPECT_EQ(cube.Faces({0}), expected);
    // The three queries used 0xFFFFFFFF, 1 and 2; a counter that did not skip 0 would end at 1.
    EXPECT_EQ(FaceQueryStamp, 2u);
}
