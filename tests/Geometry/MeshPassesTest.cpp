/*
 * Checks the passes that turn vertex positions and flat adjacency lists into face normals, boxes,
 * centers and vertex normals. A small fixture triangulates a kernel, builds its adjacency and runs
 * the list passes in dependency order, since vertex normals are averaged from face normals that
 * must already be written. Small meshes are compared with numbers worked out by hand; the results
 * of the list passes then serve as the reference for the whole-mesh passes. Ranges are flat pairs
 * of a count and an offset, so element i reads entries 2i and 2i + 1.
 */
#include "Geometry/MeshPasses.h"

#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include <gtest/gtest.h>

#include "Geometry/MeshAdjacency.h"

using namespace Plastivox;

namespace {

struct Mesh {
    std::vector<Vector3> Positions;
    MeshAdjacency Adjacency;
    std::vector<Vector3> FaceNormals, VertexNormals, Centers;
    std::vector<Range3D> Boxes;

    // Changes the kernel it is given: triangulating comes first because it can raise the face
    // count, and both the adjacency and the output sizes below must describe the final faces.
    // Positions are copied, so a test can move them afterwards without touching the kernel.
    explicit Mesh(MeshKernel& kernel) {
        kernel.triangulate();
        Adjacency = BuildMeshAdjacency(kernel);
        for (const auto v : kernel.vertices()) Positions.push_back(kernel.point(v));
        FaceNormals.resize(kernel.n_faces());
        Boxes.resize(kernel.n_faces());
        Centers.resize(kernel.n_faces());
        VertexNormals.resize(kernel.n_vertices());
    }

    // Can be called again after Positions change, as long as the counts stay the same. The index
    // lists are as long as their outputs, which the passes take to mean all elements, so their
    // contents do not matter. Vertex normals go last because they read FaceNormals.
    void All() {
        UpdateFaceBoxes(IndexList(Boxes.size()), Adjacency.FaceVertexRanges, Adjacency.FaceVertices, Positions, Boxes,
                        Centers);
        UpdateFaceNormals(IndexList(FaceNormals.size()), Adjacency.FaceVertexRanges, Adjacency.FaceVertices,
                          Positions, FaceNormals);
        UpdateVertexNormals(IndexList(VertexNormals.size()), Adjacency.VertexFaceRanges, Adjacency.VertexFaces,
                            FaceNormals, VertexNormals);
    }
};

}  // namespace

TEST(MeshPassesTest, CenterScaleIsOneUnitBelowOneThird) {
    // The nearest float to one third is 0x3EAAAAAB, so this constant is the next one down.
    // Comparing the bits pins that last unit.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(FaceCenterScale), 0x3EAAAAAAu);
}

TEST(MeshPassesTest, FaceNormalLengthIsTwiceTheArea) {
    MeshKernel kernel;
    const auto a = kernel.add_vertex({0, 0, 0}), b = kernel.add_vertex({3, 0, 0}), c = kernel.add_vertex({0, 2, 0});
    const auto d = kernel.add_vertex({3, 0, 0});  // same point as b: a collapsed triangle with a, b
    kernel.add_face(a, b, c);
    // d has its own handle although it lies on b, so the face has three distinct vertices and zero
    // area. It runs from b to a where the first face runs from a to b, which lets the two share
    // that edge.
    kernel.add_face(a, d, b);
    Mesh mesh{kernel};
    mesh.All();
    // The edges (3, 0, 0) and (0, 2, 0) have the cross product (0, 0, 6), which is not scaled to
    // unit length.
    EXPECT_EQ(mesh.FaceNormals[0], (Vector3{0, 0, 6})) << "area 3";
    EXPECT_EQ(mesh.FaceNormals[1], Vector3{0.0f}) << "zero area gives the zero vector";
    // Vertex a averages its real face with the collapsed one.
    EXPECT_EQ(mesh.VertexNormals[0], (Vector3{0, 0, 3}));
    // Vertex c belongs to the real face alone, so its mean is that face's normal. At a the zero
    // normal still counts in the divisor: 6 / 2 = 3.
    EXPECT_EQ(mesh.VertexNormals[2], (Vector3{0, 0, 6}));
}

TEST(MeshPassesTest, SphereVertexNormalsPointOutward) {
    for (const char* name : {"/IcoSphere", "/UVSphere"}) {
        SCOPED_TRACE(name);
        MeshKernel kernel;
        ASSERT_TRUE(BuildPrimitiveKernel(name, kernel));
        Mesh mesh{kernel};
        mesh.All();
        // Relies on the spheres being centered on the origin, where a position is also the outward
        // direction. The strict comparison fails for flipped winding, and also for a zero or NaN
        // normal.
        for (std::size_t v = 0; v != mesh.Positions.size(); ++v)
            ASSERT_GT(glm::dot(mesh.VertexNormals[v], mesh.Positions[v]), 0.0f) << "vertex " << v;
    }
}

TEST(MeshPassesTest, FaceBoxesAndCenters) {
    MeshKernel kernel;
    const auto a = kernel.add_vertex({0, 0, 0}), b = kernel.add_vertex({3, -1, 0}), c = kernel.add_vertex({0, 3, 6});
    kernel.add_face(a, b, c);
    Mesh mesh{kernel};
    mesh.All();
    EXPECT_EQ(mesh.Boxes[0].Min, (Vector3{0, -1, 0}));
    EXPECT_EQ(mesh.Boxes[0].Max, (Vector3{3, 3, 6}));
    // The corner sum is (0 + 3 + 0, 0 - 1 + 3, 0 + 0 + 6) = (3, 2, 6). The expected value
    // multiplies by the same constant as the pass, since dividing by three could differ in the
    // last bit.
    EXPECT_EQ(mesh.Centers[0], (Vector3{3, 2, 6}) * FaceCenterScale);
}

TEST(MeshPassesTest, FewerThanThreeCornersGiveZeros) {
    // Triangulation never leaves such a face; ranges from elsewhere still must not be misread.
    std::vector<Vector3> positions{{1, 1, 1}, {2, 2, 2}, {3, 3, 4}};
    std::vector<std::uint32_t> faceVertices{0, 1, 0, 1, 2};
    // Face 0 has two corners from entry 0, face 1 has three from entry 2.
    std::vector<std::uint32_t> ranges{2, 0, 3, 2};
    // Filled with nines so that an element the pass skips is told apart from one it sets to zero.
    std::vector<Vector3> normals(2, Vector3{9.0f}), centers(2, Vector3{9.0f});
    std::vector<Range3D> boxes(2, Range3D{Vector3{9.0f}, Vector3{9.0f}});
    UpdateFaceNormals({0, 1}, ranges, faceVertices, positions, normals);
    UpdateFaceBoxes({0, 1}, ranges, faceVertices, positions, boxes, centers);
    EXPECT_EQ(normals[0], Vector3{0.0f});
    EXPECT_EQ(centers[0], Vector3{0.0f});
    EXPECT_EQ(boxes[0].Max, Vector3{0.0f});
    // The short face must not spoil the next one: its edges (1, 1, 1) and (2, 2, 3) give (1, -1,
    // 0).
    EXPECT_NE(normals[1], Vector3{0.0f});
    EXPECT_EQ(boxes[1].Max, (Vector3{3, 3, 4}));
}

TEST(MeshPassesTest, ListsTouchOnlyTheirElements) {
    MeshKernel kernel;
    ASSERT_TRUE(BuildPrimitiveKernel("/Cube", kernel));
    Mesh mesh{kernel};
    mesh.All();
    std::vector<Vector3> before = mesh.FaceNormals;
    // Other faces at this vertex now have outdated normals, so a pass that recomputed more than it
    // was asked to would show below.
    mesh.Positions[0] += Vector3{0, 0, 5};
    // A list of F entries means all faces regardless of content; here one face is listed.
    UpdateFaceNormals({0, 9999}, mesh.Adjacency.FaceVertexRanges, mesh.Adjacency.FaceVertices, mesh.Positions,
                      mesh.FaceNormals);
    // 9999 is beyond the faces of the cube and has to be passed over without a write.
    EXPECT_NE(mesh.FaceNormals[0], before[0]);
    for (std::size_t f = 1; f != before.size(); ++f) EXPECT_EQ(mesh.FaceNormals[f], before[f]) << f;

    std::vector<Vector3> all = mesh.FaceNormals;
    UpdateFaceNormals(IndexList(12, 0u), mesh.Adjacency.FaceVertexRanges, mesh.Adjacency.FaceVertices, mesh.Positions,
                      all);
    EXPECT_NE(all[1], before[1]) << "a list of F entries is every face, even if it says 0 twelve times";
}

TEST(MeshPassesTest, PositionBounds) {
    const std::vector<Vector3> none;
    const Range3D empty = PositionBounds(none);
    // The empty box is inside out, so the first point taken in replaces both ends.
    EXPECT_EQ(empty.Min, Vector3{FLT_MAX});
    EXPECT_EQ(empty.Max, Vector3{-FLT_MAX});
    const std::vector<Vector3> same(1000, Vector3{1, 2, 3});
    EXPECT_EQ(PositionBounds(same).Min, (Vector3{1, 2, 3}));
    EXPECT_EQ(PositionBounds(same).Max, (Vector3{1, 2, 3}));
}

// GrowBox takes sixteen vertices at a time over the flat floats and the rest one by one: every
// count around those blocks, with the extremes in any lane, must give the box of the vertex-by-
// vertex minima and maxima, grown from the box it is handed, and pass over NaN components.
TEST(MeshPassesTest, GrowBoxGivesTheBoxOfTakingTheVerticesOneByOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 15 leaves only single vertices, 16 is one block, 17 a block and one, 47 two blocks and
    // fifteen, 1000 is 62 blocks and eight.
    for (const std::size_t count : {0u, 1u, 15u, 16u, 17u, 47u, 48u, 49u, 1000u}) {
        for (const bool withNan : {false, true}) {
            SCOPED_TRACE(testing::Message() << count << " vertices" << (withNan ? ", some NaN" : ""));
            std::vector<Vector3> positions(count);
            for (std::size_t i = 0; i != count; ++i) {
                // Values whose extremes fall in different lanes and components for each count.
                const float a = float((i * 37) % 101) - 50.0f, b = float((i * 53) % 89) - 40.0f;
                positions[i] = Vector3{a, -b, a * b * 0.01f};
                // Moves the NaN through the components: vertex 2 loses z, vertex 7 y and vertex 12
                // x.
                if (withNan && i % 5 == 2) positions[i][static_cast<int>(i % 3)] = nan;
            }
            // x starts inside the spread of the values, so either the box or a vertex can decide
            // it; y and z start inside out. With no vertices the box must come back unchanged.
            const Range3D start{Vector3{-45.0f, 3.0f, FLT_MAX}, Vector3{48.0f, -2.0f, -FLT_MAX}};
            Range3D expected = start;
            for (const Vector3& p : positions) {
                // The box has to be the first argument: glm::min returns it unless the second is
                // smaller, and no comparison with NaN is true.
                expected.Min = glm::min(expected.Min, p);
                expected.Max = glm::max(expected.Max, p);
            }
            Range3D box = start;
            GrowBox(box, positions.data(), count);
            EXPECT_EQ(box.Min, expected.Min);
            EXPECT_EQ(box.Max, expected.Max);
            if (count != 0) {
                const Range3D all = PositionBounds(positions);
                Range3D fromEmpty{Vector3{FLT_MAX}, Vector3{-FLT_MAX}};
                GrowBox(fromEmpty, positions.data(), count);
                EXPECT_EQ(all.Min, fromEmpty.Min);
                EXPECT_EQ(all.Max, fromEmpty.Max);
            }
        }
    }
}

// The whole-mesh passes must give the same bits as the list passes they stand in for, including
// the signed zeros and degenerate triangles of a jittered sphere.
TEST(MeshPassesTest, WholeMeshPassesMatchTheListPassesBitForBit) {
    for (const char* name : {"/IcoSphere", "/UVSphere", "/Cone", "/Cube"}) {
        SCOPED_TRACE(name);
        MeshKernel kernel;
        ASSERT_TRUE(BuildPrimitiveKernel(name, kernel));
        Mesh mesh{kernel};
        // Adding -0.0f to y keeps the sign of a zero there, where adding +0.0f would turn -0 into
        // +0.
        for (std::size_t v = 0; v != mesh.Positions.size(); ++v)
            mesh.Positions[v] += Vector3{0.001f * float(v % 7), -0.0f, -0.003f * float(v % 5)};
        mesh.Positions[0] = mesh.Positions[1];  // a collapsed corner pair
        mesh.All();
        // The triangle pass below gets no ranges, so it can only be used once the flat list is
        // known to hold three corners per face, in face order.
        ASSERT_TRUE(RangesAreTriangles(mesh.Adjacency.FaceVertexRanges, mesh.Adjacency.FaceVertices.size()));

        std::vector<Vector3> faceNormals(mesh.FaceNormals.size(), Vector3{7.0f}), centers(mesh.Centers.size());
        std::vector<Range3D> boxes(mesh.Boxes.size());
        std::vector<Vector3> vertexNormals(mesh.VertexNormals.size(), Vector3{7.0f});
        std::vector<std::size_t> visits(vertexNormals.size(), 0);
        std::vector<Vector3> handedOver(vertexNormals.size());
        UpdateTriangleNormalsAndBoxes(mesh.Adjacency.FaceVertices, mesh.Positions, faceNormals, boxes, centers);
        UpdateAllVertexNormals(mesh.Adjacency.VertexFaceRanges, mesh.Adjacency.VertexFaces, faceNormals, vertexNormals,
                               [&](std::size_t v, const Vector3& normal) {
                                   // Counting calls per vertex catches both a vertex left out and
                                   // one handed over twice.
                                   ++visits[v];
                                   handedOver[v] = normal;
                               });
        // Compares 32-bit words because float equality takes -0 and +0 as the same and never
        // matches NaN with itself.
        const auto bits = [](const auto& values) {
            std::vector<std::uint32_t> out(sizeof(values[0]) / 4 * values.size());
            std::memcpy(out.data(), values.data(), out.size() * 4);
            return out;
        };
        EXPECT_EQ(bits(faceNormals), bits(mesh.FaceNormals));
        EXPECT_EQ(bits(boxes), bits(mesh.Boxes));
        EXPECT_EQ(bits(centers), bits(mesh.Centers));
        EXPECT_EQ(bits(vertexNormals), bits(mesh.VertexNormals));
        EXPECT_EQ(visits, std::vector<std::size_t>(visits.size(), 1));
        EXPECT_EQ(bits(handedOver), bits(vertexNormals)) << "the hook gets the normal just written";

        // With the vertex records, streamed into an aligned buffer or stored into one that is not.
        std::vector<Vector3> colors(vertexNormals.size());
        for (std::size_t v = 0; v != colors.size(); ++v) colors[v] = Vector3{0.1f * float(v % 10), 0.5f, -0.0f};
        std::vector<MeshVertex> expected(vertexNormals.size());
        for (std::size_t v = 0; v != expected.size(); ++v)
            expected[v] = MeshVertex{Vector4{mesh.Positions[v], 0.0f}, Vector4{vertexNormals[v], 0.0f}, Vector4{colors[v], 0.0f}};
        for (const std::size_t shift : {std::size_t{0}, std::size_t{4}}) {
            SCOPED_TRACE(shift);
            const std::size_t n = expected.size();
            // The spare 32 bytes cover the worst case: up to 15 to reach alignment and 4 of shift.
            std::vector<std::byte> storage(sizeof(MeshVertex) * n + 32);
            // An address 8 past a multiple of 16 moves on by 8. The outer remainder turns the 16
            // of an already aligned address into 0.
            std::byte* aligned = storage.data() + (16 - reinterpret_cast<std::uintptr_t>(storage.data()) % 16) % 16;
            // The records live inside storage, which frees the bytes at the end of the round, so
            // there is no delete.
            auto* records = new (aligned + shift) MeshVertex[n];
            std::vector<Vector3> recordNormals(n, Vector3{7.0f});
            UpdateAllVertexNormalsAndRecords(mesh.Adjacency.VertexFaceRanges, mesh.Adjacency.VertexFaces, faceNormals,
                                             mesh.Positions, colors, recordNormals, std::span<MeshVertex>{records, n});
            EXPECT_EQ(bits(recordNormals), bits(vertexNormals));
            EXPECT_EQ(bits(std::vector<MeshVertex>(records, records + n)), bits(expected));
        }

        // Without boxes only the normals are written.
        std::vector<Vector3> normalsOnly(faceNormals.size());
        UpdateTriangleNormalsAndBoxes(mesh.Adjacency.FaceVertices, mesh.Positions, normalsOnly, {}, {});
        EXPECT_EQ(bits(normalsOnly), bits(mesh.FaceNormals));
    }
}

TEST(MeshPassesTest, RangesAreTriangles) {
    struct Case {
        const char* What;
        std::vector<std::uint32_t> Ranges;
        std::size_t FlatSize;
        bool Expected;
    };
    // A true result needs three corners in each face, face f starting at entry 3f, and a flat list
    // of exactly three entries per face. The swapped offsets fail although their counts add up to
    // 6.
    const Case cases[] = {
        {"no faces", {}, 0, true},
        {"two triangles", {3, 0, 3, 3}, 6, true},
        {"a quad", {3, 0, 4, 3}, 7, false},
        {"offsets out of order", {3, 3, 3, 0}, 6, false},
        {"flat list longer than the triangles", {3, 0}, 4, false},
        {"a face of two corners", {2, 0, 3, 2}, 5, false},
    };
    for (const Case& c : cases) EXPECT_EQ(RangesAreTriangles(c.Ranges, c.FlatSize), c.Expected) << c.What;
}

TEST(MeshPassesTest, WholeMeshVertexNormalsReadNothingThroughACorruptRange) {
    const std::vector<std::uint32_t> vertexFaces{0, 1};
    const std::vector<std::uint32_t> ranges{2, 0, 5, 1, 1, 9};  // vertex 1 and 2 point past the list
    const std::vector<Vector3> faceNormals{{2, 0, 0}, {0, 4, 0}};
    std::vector<Vector3> normals(3, Vector3{9.0f});
    UpdateAllVertexNormals(ranges, vertexFaces, faceNormals, normals, [](std::size_t, const Vector3&) {});
    // Vertex 0 has both faces: (2, 0, 0) and (0, 4, 0) average to (1, 2, 0).
    EXPECT_EQ(normals[0], (Vector3{1, 2, 0}));
    // This range starts inside the list, at entry 1, but 1 + 5 runs past its two entries. The
    // whole range is dropped; using the part that fits would give (0, 4, 0).
    EXPECT_EQ(normals[1], Vector3{0.0f});
    EXPECT_EQ(normals[2], Vector3{0.0f});
}
