/*
 * Checks the generated meshes of the primitive functions at three levels: vertex and index counts
 * for a table of calls, complete index lists and positions for small shapes worked out by hand,
 * and general properties such as outward winding, finite values and a closed icosphere. Many
 * floats are compared exactly on purpose, since they pin down whether a generator adds up a step
 * or multiplies it out, and the sign it gives a zero. Tests that need faces pass the mesh through
 * Triangles, which turns lists, strips and fans into index triples. The last tests cover the
 * in-place mesh tools and the asserts on invalid arguments.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Core/MeshData.h"
#include "Core/Primitives.h"

using namespace Plastivox;
using namespace Plastivox::Primitives;

namespace {

using Indices = std::vector<std::uint32_t>;

// The tolerance is absolute and applies to each component separately, which suits the coordinates
// here with a size of about 1.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Bit-identical, including the sign of zeros.
bool SameBits(const Vector3& a, const Vector3& b) {
    // Comparing with == would accept -0 for +0 and reject a NaN against itself; comparing the bits
    // does neither.
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

// The range must lie within the list: nothing here checks it, and going past the end is undefined
// behaviour.
Indices Slice(const Indices& indices, std::size_t first, std::size_t count) {
    return Indices(indices.begin() + std::ptrdiff_t(first), indices.begin() + std::ptrdiff_t(first + count));
}

// Right-handed: (1, 0, 0) and (0, 1, 0) give (0, 0, 1). For a triangle with edges b - a and c - a
// the result therefore points to the side from which a, b, c appear counter-clockwise, and its
// length is twice the area.
Vector3 Cross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y};
}

float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The triangles of a mesh as index triples, whatever its primitive kind.
std::vector<std::array<std::uint32_t, 3>> Triangles(const MeshData& mesh) {
    std::vector<std::array<std::uint32_t, 3>> triangles;
    // A mesh without indices uses its vertices in storage order, so the running number is the
    // vertex itself.
    const auto vertex = [&](std::size_t i) { return mesh.IsIndexed() ? mesh.Indices[i] : std::uint32_t(i); };
    const std::size_t count = mesh.IsIndexed() ? mesh.IndexCount() : mesh.VertexCount();
    switch (mesh.Primitive) {
        case MeshPrimitive::Triangles:
            // Written as i + 2 < count rather than i < count - 2, because the unsigned subtraction
            // would wrap for fewer than two vertices.
            for (std::size_t i = 0; i + 2 < count; i += 3)
                triangles.push_back({vertex(i), vertex(i + 1), vertex(i + 2)});
            break;
        case MeshPrimitive::TriangleStrip:
            for (std::size_t i = 0; i + 2 < count; ++i) {
                // The winding of a strip alternates, so odd triangles swap their first two corners
                // to face the same way as the even ones. The four vertices of the plane give (0,
                // 1, 2) and (2, 1, 3).
                if (i % 2 == 0)
                    triangles.push_back({vertex(i), vertex(i + 1), vertex(i + 2)});
                else
                    triangles.push_back({vertex(i + 1), vertex(i), vertex(i + 2)});
            }
            break;
        case MeshPrimitive::TriangleFan:
            // Every fan triangle shares vertex 0. The solid circle with 48 segments has 50
            // vertices, and i runs from 1 to 48, which gives 48 triangles.
            for (std::size_t i = 1; i + 1 < count; ++i)
                triangles.push_back({vertex(0), vertex(i), vertex(i + 1)});
            break;
        // Line kinds have no faces and give an empty list, so a caller looping over the result
        // must check for that or it tests nothing.
        default:
            break;
    }
    return triangles;
}

// --- Counts ----------------------------------------------------------------------------------

struct CountCase {
    const char* Name;
    std::function<MeshData()> Make;
    MeshPrimitive Primitive;
    std::size_t Vertices;
    std::size_t Indices;
    MeshIndexType IndexType;
};

// The table is built on the first call and shared afterwards, so the returned reference stays
// valid until the program ends.
const std::vector<CountCase>& CountCases() {
    using P = MeshPrimitive;
    using I = MeshIndexType;
    // The counts follow from the ring layout. A UV sphere with 24 rings has two poles and 23 rings
    // of 48 vertices, so 2 + 23 * 48 = 1106; a seam makes that 49 per ring and 1129 in all. The
    // indices stay at 6 * 48 * 23 = 6624, since the seam adds no faces. Wireframes store four
    // points per ring and all segments only on full circles: 2 + 4 * 23 + 44 = 138. An icosphere
    // has 10 * 4^n + 2 vertices, 2562 for n = 4.
    static const std::vector<CountCase> cases{
        {"UVSphereTextured", [] { return UVSphereSolid(24, 48, Flags::TextureCoordinates); }, P::Triangles, 1129, 6624, I::UnsignedInt},
        {"UVSphere", [] { return UVSphereSolid(24, 48); }, P::Triangles, 1106, 6624, I::UnsignedInt},
        {"UVSphereWireframe", [] { return UVSphereWireframe(24, 48); }, P::Lines, 138, 288, I::UnsignedInt},
        {"UVSphereWireframeGizmo", [] { return UVSphereWireframe(16, 32); }, P::Lines, 90, 192, I::UnsignedInt},
        {"CapsuleTextured", [] { return Capsule3DSolid(12, 12, 48, 1.0f, Flags::TextureCoordinates); }, P::Triangles, 1717, 10080, I::UnsignedInt},
        {"Capsule", [] { return Capsule3DSolid(12, 1, 48, 1.0f); }, P::Triangles, 1154, 6912, I::UnsignedInt},
        {"CapsuleWireframe", [] { return Capsule3DWireframe(12, 1, 48, 1.0f); }, P::Lines, 186, 392, I::UnsignedInt},
        {"CylinderTexturedCapped", [] { return CylinderSolid(12, 48, 1.0f, Flags::TextureCoordinates | Flags::CapEnds); }, P::Triangles, 737, 3744, I::UnsignedInt},
        {"CylinderOpen", [] { return CylinderSolid(1, 48, 1.0f); }, P::Triangles, 96, 288, I::UnsignedInt},
        {"CylinderWireframe", [] { return CylinderWireframe(1, 48, 1.0f); }, P::Lines, 96, 200, I::UnsignedInt},
        {"ConeTexturedCapped", [] { return ConeSolid(24, 48, 1.0f, Flags::TextureCoordinates | Flags::CapEnd); }, P::Triangles, 1275, 7056, I::UnsignedInt},
        {"ConeOpen", [] { return ConeSolid(1, 48, 1.0f); }, P::Triangles, 96, 288, I::UnsignedInt},
        {"ConeWireframe", [] { return ConeWireframe(48, 1.0f); }, P::Lines, 49, 104, I::UnsignedInt},
        {"ConeWireframeHalf", [] { return ConeWireframe(32, 0.5f); }, P::Lines, 33, 72, I::UnsignedInt},
        {"Icosphere", [] { return IcosphereSolid(4); }, P::Triangles, 2562, 15360, I::UnsignedInt},
        {"Cube", [] { return CubeSolid(); }, P::Triangles, 24, 36, I::UnsignedShort},
        {"CubeWireframe", [] { return CubeWireframe(); }, P::Lines, 8, 24, I::UnsignedShort},
        {"Circle", [] { return Circle3DSolid(48); }, P::TriangleFan, 50, 0, I::None},
        {"CircleWireframe", [] { return Circle3DWireframe(48); }, P::LineLoop, 48, 0, I::None},
        {"Plane", [] { return PlaneSolid(); }, P::TriangleStrip, 4, 0, I::None},
        {"PlaneWireframe", [] { return PlaneWireframe(); }, P::LineLoop, 4, 0, I::None},
        {"Axis", [] { return Axis3D(); }, P::Lines, 12, 18, I::UnsignedShort},
        {"Crosshair", [] { return Crosshair3D(); }, P::Lines, 6, 0, I::None},
        {"Grid9x9", [] { return Grid3DWireframe({9, 9}); }, P::Lines, 121, 440, I::UnsignedInt},
        // The grid item's grid for half sizes h = 1, 2, 5: {2h-1, 2h-1} gives (2h+1)^2 vertices
        // and 8h(2h+1) indices.
        {"GridItemH1", [] { return Grid3DWireframe({1, 1}); }, P::Lines, 9, 24, I::UnsignedInt},
        {"GridItemH2", [] { return Grid3DWireframe({3, 3}); }, P::Lines, 25, 80, I::UnsignedInt},
        {"GridItemH5", [] { return Grid3DWireframe({9, 9}); }, P::Lines, 121, 440, I::UnsignedInt},
        {"GridNonSquare", [] { return Grid3DWireframe({2, 0}); }, P::Lines, 8, 20, I::UnsignedInt},
        {"Line", [] { return Line3D(Vector3{0, 1, 0}, Vector3{0, -1, 0}); }, P::Lines, 2, 0, I::None},
    };
    return cases;
}

TEST(PrimitivesTest, CountsOfEveryCallTheProgramMakes) {
    for (const CountCase& c : CountCases()) {
        SCOPED_TRACE(c.Name);
        const MeshData mesh = c.Make();
        EXPECT_EQ(mesh.Primitive, c.Primitive);
        EXPECT_EQ(mesh.VertexCount(), c.Vertices);
        EXPECT_EQ(mesh.IndexCount(), c.Indices);
        EXPECT_EQ(mesh.IndexType, c.IndexType);
        // ASSERT stops at the first bad index, so a broken mesh does not print thousands of
        // failures.
        for (std::uint32_t index : mesh.Indices)
            ASSERT_LT(index, mesh.VertexCount());
        // The indices are kept as 32-bit values whatever the index type says, so a mesh marked as
        // 16-bit must prove that its values fit.
        if (mesh.IndexType == MeshIndexType::UnsignedShort) {
            for (std::uint32_t index : mesh.Indices)
                EXPECT_LE(index, 0xffffu);
        }
        // Every present attribute array covers every vertex.
        for (std::size_t size : {mesh.Normals.size(), mesh.Tangents.size(), mesh.TextureCoordinates.size(), mesh.Colors.size()})
            EXPECT_TRUE(size == 0 || size == mesh.VertexCount()) << size;
    }
}

// Flags select attributes; either of TextureCoordinates and Tangents adds the seam vertex per ring.
TEST(PrimitivesTest, SpheroidFlagsSelectAttributesAndSeam) {
    // Expected attributes for one flag set. The sphere has two poles and two rings: 2 + 2 * 4 = 10
    // vertices without a seam, 2 + 2 * 5 = 12 with one.
    struct FlagCase {
        const char* Name;
        Flags FlagSet;
        bool HasTextureCoordinates;
        bool HasTangents;
        std::size_t SphereVertices;  // UVSphereSolid(3, 4)
    };
    const FlagCase cases[] = {
        {"None", Flags::None, false, false, 10},
        {"TextureCoordinates", Flags::TextureCoordinates, true, false, 12},
        {"Tangents", Flags::Tangents, false, true, 12},
        {"Both", Flags::TextureCoordinates | Flags::Tangents, true, true, 12},
        {"CapEndsIgnoredOnSphere", Flags::CapEnds, false, false, 10},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The sphere must stay first, because its vertex count is checked through solids[0]. The
        // cylinder and the cone always get their caps, so the array sizes are checked for cap
        // vertices as well.
        const MeshData solids[] = {UVSphereSolid(3, 4, c.FlagSet), Capsule3DSolid(2, 2, 5, 0.5f, c.FlagSet),
                                   CylinderSolid(2, 5, 0.5f, c.FlagSet | Flags::CapEnds),
                                   ConeSolid(2, 5, 0.5f, c.FlagSet | Flags::CapEnd)};
        EXPECT_EQ(solids[0].VertexCount(), c.SphereVertices);
        for (const MeshData& mesh : solids) {
            EXPECT_EQ(mesh.Normals.size(), mesh.VertexCount());
            EXPECT_EQ(mesh.TextureCoordinates.size(), c.HasTextureCoordinates ? mesh.VertexCount() : 0u);
            EXPECT_EQ(mesh.Tangents.size(), c.HasTangents ? mesh.VertexCount() : 0u);
        }
    }
    // Eight is the centre, six segments and the closing vertex. Unlike the rings of a sphere, the
    // circle has its closing vertex whether or not flags are given.
    const MeshData circle = Circle3DSolid(6, Flags::TextureCoordinates | Flags::Tangents);
    EXPECT_EQ(circle.TextureCoordinates.size(), 8u);
    EXPECT_EQ(circle.Tangents.size(), 8u);
    EXPECT_TRUE(Circle3DSolid(6).TextureCoordinates.empty());
    EXPECT_EQ(PlaneSolid(Flags::Tangents).Tangents.size(), 4u);
    EXPECT_TRUE(PlaneSolid(Flags::Tangents).TextureCoordinates.empty());
}

// Tangents follow the direction of increasing u: (cos t, 0, -sin t) around the ring, +-X at the
// poles (by the sign of the pole's normal); seam copies repeat the ring's first tangent.
TEST(PrimitivesTest, TangentsAndCapsuleTextureCoordinates) {
    // Vertex 0 is the bottom pole, 1 to 5 and 6 to 10 are the rings with their seam copies, and 11
    // is the top pole. Vertex 5 is therefore the seam copy of vertex 1.
    const MeshData sphere = UVSphereSolid(3, 4, Flags::Tangents);
    ASSERT_EQ(sphere.Tangents.size(), 12u);
    EXPECT_EQ(sphere.Tangents[0], Vector4(-1, 0, 0, 1));
    EXPECT_EQ(sphere.Tangents[11], Vector4(1, 0, 0, 1));
    EXPECT_EQ(sphere.Tangents[1], Vector4(1, 0, -0.0f, 1));
    // The cosine of the float nearest a quarter turn is not exactly 0, so the expected tangent is
    // computed from the same step instead of being written as (0, 0, -1).
    const float step = Constants::Tau / 4.0f;
    EXPECT_EQ(sphere.Tangents[2], Vector4(std::cos(step), 0, -std::sin(step), 1));
    EXPECT_EQ(sphere.Tangents[5], sphere.Tangents[1]);

    // Capsule v runs from 0 at the bottom tip to 1 at the top tip in proportion to height:
    // for half length 1 the cylinder spans v = 1/4 ... 3/4.
    const MeshData capsule = Capsule3DSolid(2, 2, 4, 1.0f, Flags::TextureCoordinates);
    // Vertices per ring, four segments plus the seam. After the bottom tip come one hemisphere
    // ring, three cylinder rings and one more hemisphere ring, starting at 1, 6, 11, 16 and 21.
    const unsigned vs = 5;
    EXPECT_EQ(capsule.TextureCoordinates.front(), Vector2(0.5f, 0.0f));
    EXPECT_EQ(capsule.TextureCoordinates.back(), Vector2(0.5f, 1.0f));
    // Each hemisphere covers a quarter of v, split evenly between its two rings, so the ring
    // halfway to the equator gets 1/8 and its counterpart at the top 7/8.
    EXPECT_EQ(capsule.TextureCoordinates[1].y, 1.0f / 8.0f);  // bottom hemisphere ring
    EXPECT_EQ(capsule.TextureCoordinates[1 + vs].y, 0.25f);      // bottom equator
    EXPECT_EQ(capsule.TextureCoordinates[1 + 3 * vs].y, 0.75f);  // top equator
    EXPECT_EQ(capsule.TextureCoordinates[1 + 4 * vs].y, 0.875f);  // top hemisphere ring
    EXPECT_EQ(capsule.Positions[1 + vs].y, -1.0f);
}

// --- Worked examples -------------------------------------------------------------------------

TEST(PrimitivesTest, UVSphereThreeRingsFourSegments) {
    const MeshData sphere = UVSphereSolid(3, 4);
    ASSERT_EQ(sphere.VertexCount(), 10u);
    // The ring radius at height 0.5 on a unit sphere, the square root of 1 - 0.25. Each ring
    // starts at +Z and turns towards +X.
    const float c = 0.8660254f;
    const Vector3 expected[] = {
        {0, -1, 0},
        {0, -0.5f, c}, {c, -0.5f, 0}, {0, -0.5f, -c}, {-c, -0.5f, 0},
        {0, 0.5f, c}, {c, 0.5f, 0}, {0, 0.5f, -c}, {-c, 0.5f, 0},
        {0, 1, 0},
    };
    for (std::size_t i = 0; i != 10; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(sphere.Positions[i], expected[i], 1e-6f);
        EXPECT_TRUE(SameBits(sphere.Normals[i], sphere.Positions[i]));  // unit sphere: normal = position
    }
    // Bottom fan, side bands, then top fan. A quad is split into lower left, lower right, upper
    // right and lower left, upper right, upper left, as in 1, 2, 6 and 1, 6, 5. Without a seam the
    // last quad wraps to the start of its rings: 4, 1, 5 and 4, 5, 8.
    EXPECT_EQ(sphere.Indices, (Indices{0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4,
                                       1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 4, 8, 3, 8, 7, 4, 1, 5, 4, 5, 8,
                                       5, 6, 9, 6, 7, 9, 7, 8, 9, 8, 5, 9}));
}

TEST(PrimitivesTest, UVSphereThreeRingsFourSegmentsTextured) {
    const MeshData sphere = UVSphereSolid(3, 4, Flags::TextureCoordinates);
    ASSERT_EQ(sphere.VertexCount(), 12u);
    // With seam copies nothing wraps: the last quad ends at vertices 5 and 10, where u is 1. Going
    // back to vertex 1 would squeeze the whole texture backwards into that one quad.
    EXPECT_EQ(sphere.Indices, (Indices{0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 5, 4,
                                       1, 2, 7, 1, 7, 6, 2, 3, 8, 2, 8, 7, 3, 4, 9, 3, 9, 8, 4, 5, 10, 4, 10, 9,
                                       6, 7, 11, 7, 8, 11, 8, 9, 11, 9, 10, 11}));
    // Seam copies repeat the ring's first vertex bit for bit, with u = 1.
    EXPECT_TRUE(SameBits(sphere.Positions[5], sphere.Positions[1]));
    EXPECT_TRUE(SameBits(sphere.Positions[10], sphere.Positions[6]));
    EXPECT_TRUE(SameBits(sphere.Normals[5], sphere.Normals[1]));
    const float third = 1.0f / 3.0f;
    // Along a ring u grows by a quarter per segment, while the single vertex at each pole takes
    // the middle value 0.5.
    const Vector2 expectedUv[] = {{0.5f, 0}, {0, third}, {0.25f, third}, {0.5f, third}, {0.75f, third}, {1, third},
                                  {0, third + third}, {0.25f, third + third}, {0.5f, third + third},
                                  {0.75f, third + third}, {1, third + third}, {0.5f, 1}};
    for (std::size_t i = 0; i != 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sphere.TextureCoordinates[i], expectedUv[i]);
    }
}

TEST(PrimitivesTest, UVSphereSixteenRingsThirtyTwoSegments) {
    const MeshData sphere = UVSphereSolid(16, 32);
    // Two poles and 15 rings of 32 vertices. Ring r starts at 1 + 32 * r, counted from 0 at the
    // bottom, so ring 7 starts at 225 and the top ring at 449.
    ASSERT_EQ(sphere.VertexCount(), 482u);
    ASSERT_EQ(sphere.IndexCount(), 2880u);
    EXPECT_EQ(sphere.Positions[0], Vector3(0, -1, 0));
    EXPECT_EQ(sphere.Positions[1], Vector3(0.0f, -0.98078531f, 0.195090234f));
    EXPECT_EQ(sphere.Positions[2], Vector3(0.0380602181f, -0.98078531f, 0.191341624f));
    ExpectNear(sphere.Positions[225], Vector3(0, 0, 1), 1e-6f);  // ring 7 is the equator
    EXPECT_EQ(sphere.Positions[481], Vector3(0, 1, 0));

    // Each fan has 32 triangles, or 96 indices, and each of the 14 bands has 192. The first band
    // therefore starts at 96, its last quad at 96 + 31 * 6 = 282, and the top fan at 96 + 14 * 192
    // = 2784.
    EXPECT_EQ(Slice(sphere.Indices, 0, 3), (Indices{0, 2, 1}));
    EXPECT_EQ(Slice(sphere.Indices, 93, 3), (Indices{0, 1, 32}));
    EXPECT_EQ(Slice(sphere.Indices, 96, 6), (Indices{1, 2, 34, 1, 34, 33}));
    EXPECT_EQ(Slice(sphere.Indices, 96 + 31 * 6, 6), (Indices{32, 1, 33, 32, 33, 64}));
    EXPECT_EQ(Slice(sphere.Indices, 2784, 3), (Indices{449, 450, 481}));
    EXPECT_EQ(Slice(sphere.Indices, 2877, 3), (Indices{480, 449, 481}));

    const MeshData textured = UVSphereSolid(16, 32, Flags::TextureCoordinates);
    // Now 33 vertices per ring: 2 + 15 * 33 = 497. Index offsets are the same as before, but the
    // second ring starts at vertex 34, and the last quad uses the seam copies 33 and 66 instead of
    // wrapping.
    ASSERT_EQ(textured.VertexCount(), 497u);
    EXPECT_TRUE(SameBits(textured.Positions[33], textured.Positions[1]));
    EXPECT_EQ(textured.TextureCoordinates[33], Vector2(1.0f, 0.0625f));
    EXPECT_EQ(Slice(textured.Indices, 96, 6), (Indices{1, 2, 35, 1, 35, 34}));
    EXPECT_EQ(Slice(textured.Indices, 96 + 31 * 6, 6), (Indices{32, 33, 66, 32, 66, 65}));
    EXPECT_EQ(Slice(textured.Indices, 2877, 3), (Indices{494, 495, 496}));
}

TEST(PrimitivesTest, CappedCylinderOneRingFourSegments) {
    const MeshData cylinder = CylinderSolid(1, 4, 1.0f, Flags::CapEnds);
    ASSERT_EQ(cylinder.VertexCount(), 18u);
    // The order is bottom centre and rim, side rings, top rim and centre. Caps cannot share
    // vertices with the side because their normals differ, which gives 5 + 8 + 5 = 18 vertices.
    EXPECT_EQ(cylinder.Indices, (Indices{0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4,
                                         5, 6, 10, 5, 10, 9, 6, 7, 11, 6, 11, 10, 7, 8, 12, 7, 12, 11, 8, 5, 9, 8, 9, 12,
                                         13, 14, 17, 14, 15, 17, 15, 16, 17, 16, 13, 17}));
    // A run of vertices, with Last included, that share height and normal height. Radial marks
    // side vertices, whose normal equals the position without its height because the radius is 1.
    struct Group {
        std::size_t First, Last;
        float Y;
        bool Radial;
        float NormalY;
    };
    const Group groups[] = {{0, 0, -1, false, -1}, {1, 4, -1, false, -1}, {5, 8, -1, true, 0},
                            {9, 12, 1, true, 0},   {13, 16, 1, false, 1}, {17, 17, 1, false, 1}};
    for (const Group& g : groups) {
        for (std::size_t i = g.First; i <= g.Last; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(cylinder.Positions[i].y, g.Y);
            EXPECT_EQ(cylinder.Normals[i].y, g.NormalY);
            if (g.Radial)
                ExpectNear(cylinder.Normals[i], Vector3(cylinder.Positions[i].x, 0, cylinder.Positions[i].z), 1e-6f);
        }
    }
    // The bottom rim exists twice, with different normals but identical positions.
    for (std::size_t j = 0; j != 4; ++j)
        EXPECT_TRUE(SameBits(cylinder.Positions[1 + j], cylinder.Positions[5 + j])) << j;
}

TEST(PrimitivesTest, UVSphereWireframeFourRingsEightSegments) {
    const MeshData sphere = UVSphereWireframe(4, 8);
    ASSERT_EQ(sphere.VertexCount(), 18u);
    const float d = 0.707106769f;
    // Only the equator has all eight points. Its four points on the axes come first (5 to 8), then
    // those in between (9 to 12), so that the vertical lines find the axis points at the same
    // place in every ring.
    const Vector3 expected[] = {
        {0, -1, 0},
        {0, -d, d}, {d, -d, 0}, {0, -d, -d}, {-d, -d, 0},
        {0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {d, 0, d}, {d, 0, -d}, {-d, 0, -d}, {-d, 0, d},
        {0, d, d}, {d, d, 0}, {0, d, -d}, {-d, d, 0},
        {0, 1, 0},
    };
    for (std::size_t i = 0; i != 18; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(sphere.Positions[i], expected[i], 1e-6f);
    }
    // The four vertical lines climb from the bottom pole to the equator, the equator follows as a
    // closed circle, and then the lines go on to the top. The circle is written in two halves:
    // axis point to the next point (5 to 9), then from there to the next axis point (9 to 6), with
    // 12 to 5 closing it.
    EXPECT_EQ(sphere.Indices, (Indices{0, 1, 0, 2, 0, 3, 0, 4, 1, 5, 2, 6, 3, 7, 4, 8,
                                       5, 9, 6, 10, 7, 11, 8, 12, 9, 6, 10, 7, 11, 8, 12, 5,
                                       5, 13, 6, 14, 7, 15, 8, 16, 13, 17, 14, 17, 15, 17, 16, 17}));
}

TEST(PrimitivesTest, ConeWireframeEightSegments) {
    const MeshData cone = ConeWireframe(8, 1.0f);
    ASSERT_EQ(cone.VertexCount(), 9u);
    ExpectNear(cone.Positions[0], Vector3(0, -1, 1), 1e-6f);
    ExpectNear(cone.Positions[1], Vector3(1, -1, 0), 1e-6f);
    ExpectNear(cone.Positions[2], Vector3(0, -1, -1), 1e-6f);
    ExpectNear(cone.Positions[3], Vector3(-1, -1, 0), 1e-6f);
    ExpectNear(cone.Positions[4], Vector3(0.707106769f, -1, 0.707106769f), 1e-6f);
    EXPECT_EQ(cone.Positions[8], Vector3(0, 1, 0));
    // The base uses the same order as the equator of the wire sphere: axis points 0 to 3, points
    // between them 4 to 7. Eight base lines, closed by 7 to 0, are followed by four lines up to
    // the apex, vertex 8.
    EXPECT_EQ(cone.Indices, (Indices{0, 4, 1, 5, 2, 6, 3, 7, 4, 1, 5, 2, 6, 3, 7, 0, 0, 8, 1, 8, 2, 8, 3, 8}));

    // The transform-effect cone: base at -0.5, apex at exactly (0, 0.5, 0).
    const MeshData half = ConeWireframe(32, 0.5f);
    EXPECT_EQ(half.Positions.back(), Vector3(0, 0.5f, 0));
    EXPECT_EQ(half.Positions[0].y, -0.5f);
}

// Wireframe ring heights are -halfLength + (i + 1) * increment, multiplied out.
TEST(PrimitivesTest, WireframeRingHeightsAreMultipliedNotAccumulated) {
    const unsigned rings = 12;
    const MeshData cylinder = CylinderWireframe(rings, 4, 1.0f);
    // With four segments each ring has only its axis points, and 12 bands need 13 rings. Ring i +
    // 1 therefore starts at vertex 4 * (i + 1).
    ASSERT_EQ(cylinder.VertexCount(), 4u * (rings + 1));
    const float increment = 2.0f / float(rings);
    // Exact equality is the point of this check: adding the increment twelve times would round
    // differently in the last bits, as the solid capsule and cylinder do.
    for (unsigned i = 0; i != rings; ++i)
        EXPECT_EQ(cylinder.Positions[4 * (i + 1)].y, -1.0f + float(i + 1) * increment) << i;
    EXPECT_EQ(cylinder.Positions.back().y, 1.0f);

    const MeshData capsule = Capsule3DWireframe(1, 3, 4, 1.0f);
    // One-ring hemispheres: poles joined straight to the end rings' cardinal points.
    EXPECT_EQ(capsule.Positions.front(), Vector3(0, -2, 0));
    EXPECT_EQ(capsule.Positions.back(), Vector3(0, 2, 0));
    // Two tips and four rings of four points give 18 vertices, so the top tip is 17 and the ring
    // below it 13 to 16. The last eight indices are the four lines joining them.
    const auto last = std::uint32_t(capsule.VertexCount() - 1);
    EXPECT_EQ(Slice(capsule.Indices, capsule.IndexCount() - 8, 8), (Indices{13, last, 14, last, 15, last, 16, last}));
}

// --- Accumulation facts ----------------------------------------------------------------------

TEST(PrimitivesTest, CapsuleCylinderRingHeightsAccumulate) {
    const MeshData capsule = Capsule3DSolid(12, 12, 48, 1.0f, Flags::TextureCoordinates);
    const unsigned vs = 49;
    // Heights after adding the step 2/12 again and again. The errors build up: the middle ring
    // lands at about 9e-8 instead of 0, and the last one just above 1.
    const float expected[] = {-1.0f,        -0.833333313f, -0.666666627f, -0.49999994f, -0.333333254f,
                              -0.166666582f, 8.94069672e-8f, 0.166666761f,  0.333333433f, 0.500000119f,
                              0.666666806f,  0.833333492f,   1.00000012f};
    for (unsigned i = 0; i != 13; ++i) {
        SCOPED_TRACE(i);
        // Skips the bottom tip and the 11 hemisphere rings below the cylinder; the 13 cylinder
        // rings follow, each with 49 vertices including the seam.
        const std::size_t first = 1 + (11 + i) * vs;
        for (std::size_t j = first; j != first + vs; ++j)
            ASSERT_EQ(capsule.Positions[j].y, expected[i]);
    }
    // The top hemisphere is still centred at exactly +1, and the tips at exactly +-2.
    const std::size_t topRing = 1 + (11 + 13) * vs;
    // Equality holds only if the hemisphere is placed at the exact half length. Starting from the
    // last cylinder ring, at 1.00000012, would shift it.
    EXPECT_EQ(capsule.Positions[topRing].y, 1.0f + std::sin(Constants::PiHalf / 12.0f));
    EXPECT_EQ(capsule.Positions.front(), Vector3(0, -2, 0));
    EXPECT_EQ(capsule.Positions.back(), Vector3(0, 2, 0));

    // With a single cylinder band the two equators land exactly on -1 and +1.
    const MeshData short_ = Capsule3DSolid(12, 1, 48, 1.0f);
    // Without a seam the rings have 48 vertices, so the equators are rings 11 and 12 after the
    // bottom tip.
    EXPECT_EQ(short_.Positions[1 + 11 * 48].y, -1.0f);
    EXPECT_EQ(short_.Positions[1 + 12 * 48].y, 1.0f);
}

TEST(PrimitivesTest, CylinderSideRingsAccumulateButCapsDoNot) {
    const MeshData cylinder = CylinderSolid(12, 48, 1.0f, Flags::TextureCoordinates | Flags::CapEnds);
    const unsigned vs = 49;
    const std::size_t side = 1 + vs;  // after the bottom centre and the bottom cap ring
    // The 13 side rings start at vertex 50, the last of them at 638, and the top cap ring at 687.
    // The top side ring carries the summed error while the cap uses the exact height, so the two
    // differ slightly.
    const std::size_t topSide = side + 12 * vs;
    const std::size_t topCap = side + 13 * vs;
    EXPECT_EQ(cylinder.Positions[topSide].y, 1.00000012f);
    EXPECT_EQ(cylinder.Positions[topCap].y, 1.0f);
    for (unsigned j = 0; j != vs; ++j)
        EXPECT_TRUE(SameBits(cylinder.Positions[1 + j], cylinder.Positions[side + j])) << j;

    // The caps take the outer quarters of v, from centre to rim at the bottom and from rim to
    // centre at the top. The side takes the half between them in 12 steps of 0.5 / 12, which puts
    // its fourth ring at 0.375.
    EXPECT_EQ(cylinder.TextureCoordinates[0].y, 0.0f);
    EXPECT_EQ(cylinder.TextureCoordinates[1].y, 0.25f);
    EXPECT_EQ(cylinder.TextureCoordinates[topCap].y, 0.75f);
    EXPECT_EQ(cylinder.TextureCoordinates.back().y, 1.0f);
    const float sideV[] = {0.25f, 0.291666657f, 0.333333343f, 0.375f};
    for (unsigned i = 0; i != 4; ++i)
        EXPECT_EQ(cylinder.TextureCoordinates[side + i * vs].y, sideV[i]) << i;
    // This value comes out of many rounded additions, so it is compared to within a few units in
    // the last place instead of exactly.
    EXPECT_FLOAT_EQ(cylinder.TextureCoordinates[topSide].y, 0.75f);
    EXPECT_EQ(cylinder.TextureCoordinates[side + 48].x, 1.0f);

    // The side normal of a straight profile has a negative-zero y.
    EXPECT_EQ(cylinder.Normals[side].y, 0.0f);
    // The comparison above treats -0 and +0 as equal, so the sign needs a check of its own.
    EXPECT_TRUE(std::signbit(cylinder.Normals[side].y));
    EXPECT_EQ(cylinder.Normals[1], Vector3(0, -1, 0));
}

TEST(PrimitivesTest, ConeApexRing) {
    // One band: the apex ring is exactly on the axis, with signed zeros, and every second
    // triangle of the band is degenerate.
    const MeshData cone = ConeSolid(1, 48, 1.0f);
    // Vertices 0 to 47 are the base ring and 48 to 95 the apex ring. The apex points all lie at
    // one place, but each keeps the signs of the base point under it, as a direction multiplied by
    // a radius of zero does.
    for (std::size_t j = 48; j != 96; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(cone.Positions[j].x, 0.0f);
        EXPECT_EQ(cone.Positions[j].y, 1.0f);
        EXPECT_EQ(cone.Positions[j].z, 0.0f);
        const Vector3& base = cone.Positions[j - 48];
        EXPECT_EQ(std::signbit(cone.Positions[j].x), std::signbit(base.x));
        EXPECT_EQ(std::signbit(cone.Positions[j].z), std::signbit(base.z));
    }
    const auto triangles = Triangles(cone);
    // The second triangle of each quad has two corners on the apex ring. Their positions are
    // equal, so both edges are the same and the cross product is exactly zero.
    for (std::size_t t = 1; t < triangles.size(); t += 2) {
        const auto& tri = triangles[t];
        const Vector3 area = Cross(cone.Positions[tri[1]] - cone.Positions[tri[0]], cone.Positions[tri[2]] - cone.Positions[tri[0]]);
        EXPECT_EQ(Dot(area, area), 0.0f) << t;
    }
    // Side normal: (2, 1) / sqrt(5) turned about +Y, the same on every ring.
    EXPECT_EQ(cone.Normals[0], Vector3(0.0f, 0.44721359f, 0.89442718f));
    EXPECT_TRUE(SameBits(cone.Normals[48], cone.Normals[0]));

    // 24 bands: accumulation leaves a tiny mirrored apex ring just below +1.
    const MeshData fine = ConeSolid(24, 48, 1.0f, Flags::TextureCoordinates | Flags::CapEnd);
    // The cap at the base comes first, so the apex ring is the last 49 vertices. Its first vertex
    // would lie at +Z for a positive radius; the negative z shows that the summed radius has
    // passed slightly below zero.
    const std::size_t apex = fine.VertexCount() - 49;
    EXPECT_EQ(fine.Positions[apex].z, -1.86264515e-7f);
    EXPECT_EQ(fine.Positions[apex].y, 0.999999881f);
    EXPECT_EQ(fine.Positions[apex].x, 0.0f);
}

// A half length of 0 flattens the side to nothing; the mesh must still be free of NaNs, with
// radial normals on the (zero-height) side.
TEST(PrimitivesTest, ZeroHalfLengthGivesNoNaN) {
    // The capsule has to stay the first entry, since the check after the loop takes it by
    // position.
    const std::pair<const char*, MeshData> meshes[] = {
        {"Capsule", Capsule3DSolid(4, 2, 8, 0.0f, Flags::TextureCoordinates | Flags::Tangents)},
        {"CylinderOpen", CylinderSolid(2, 8, 0.0f, Flags::TextureCoordinates)},
        {"CylinderCapped", CylinderSolid(2, 8, 0.0f, Flags::TextureCoordinates | Flags::CapEnds)},
        {"ConeOpen", ConeSolid(2, 8, 0.0f, Flags::TextureCoordinates)},
        {"ConeCapped", ConeSolid(2, 8, 0.0f, Flags::TextureCoordinates | Flags::CapEnd)},
        {"CapsuleWireframe", Capsule3DWireframe(2, 2, 8, 0.0f)},
        {"CylinderWireframe", CylinderWireframe(2, 8, 0.0f)},
        {"ConeWireframe", ConeWireframe(8, 0.0f)},
    };
    for (const auto& [name, mesh] : meshes) {
        SCOPED_TRACE(name);
        // isfinite rejects infinities as well as NaNs, so a division by the zero height is caught
        // in either form.
        for (const std::vector<Vector3>* array : {&mesh.Positions, &mesh.Normals})
            for (const Vector3& v : *array)
                ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        for (const Vector2& uv : mesh.TextureCoordinates)
            ASSERT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y));
    }
    // The capsule's equator ring (after the pole and 3 bottom rings of 9) faces outward.
    const MeshData& capsule = meshes[0].second;
    EXPECT_EQ(capsule.Normals[1 + 3 * 9], Vector3(0.0f, 0.0f, 1.0f));
}

// --- Icosphere -------------------------------------------------------------------------------

TEST(PrimitivesTest, IcosphereSubdivisionOrderAndWelding) {
    // Every subdivision splits a triangle into four and adds one vertex per edge, giving 20 * 4^n
    // triangles and 10 * 4^n + 2 vertices. For n = 2 that is 320 and 162.
    struct IcoCase {
        unsigned Subdivisions;
        std::size_t Vertices;
        std::size_t Triangles;
    };
    const IcoCase cases[] = {{0, 12, 20}, {1, 42, 80}, {2, 162, 320}, {4, 2562, 5120}};
    for (const IcoCase& c : cases) {
        SCOPED_TRACE(c.Subdivisions);
        const MeshData ico = IcosphereSolid(c.Subdivisions);
        EXPECT_EQ(ico.VertexCount(), c.Vertices);
        EXPECT_EQ(ico.IndexCount(), 3 * c.Triangles);
        // Normals are the positions, bit for bit; no two positions share bits.
        ASSERT_EQ(ico.Normals.size(), ico.VertexCount());
        // Counts how often each exact position occurs. A midpoint created separately by the two
        // triangles at an edge, with equal results, would reach 2 and fail.
        std::map<std::array<std::uint32_t, 3>, int> seen;
        for (std::size_t i = 0; i != ico.VertexCount(); ++i) {
            EXPECT_TRUE(SameBits(ico.Normals[i], ico.Positions[i]));
            const Vector3& p = ico.Positions[i];
            const std::array<std::uint32_t, 3> bits{std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y),
                                                    std::bit_cast<std::uint32_t>(p.z)};
            EXPECT_EQ(++seen[bits], 1);
            EXPECT_NEAR(Dot(p, p), 1.0f, 1e-5f);
        }
        // Closed manifold: every edge belongs to exactly two triangles, once in each direction.
        std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
        for (const auto& t : Triangles(ico))
            for (int e = 0; e != 3; ++e)
                ++edges[{t[e], t[(e + 1) % 3]}];
        for (const auto& [edge, count] : edges) {
            EXPECT_EQ(count, 1);
            EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
        }
    }

    const MeshData one = IcosphereSolid(1);
    EXPECT_EQ(one.Positions[0], Vector3(0.0f, -0.525731f, 0.850651f));  // base vertices are kept as given
    // New vertices are numbered after the 12 base ones, in the order the edges are first met. The
    // first triangle (1, 2, 6) creates 12, 13 and 14 for its edges 1-2, 2-6 and 6-1.
    EXPECT_EQ(one.Positions[12], Vector3(1, 0, 0));
    ExpectNear(one.Positions[13], Vector3(0.809017f, 0.5000001f, -0.3090169f), 1e-6f);
    // One centre triangle per base triangle, in base order. The second one ends in 12 again, so it
    // reuses the midpoint of the edge it shares with the first instead of making a new vertex.
    EXPECT_EQ(Slice(one.Indices, 0, 9), (Indices{12, 13, 14, 15, 16, 12, 17, 18, 19}));
    // The corner triangles of the first base triangle (1, 2, 6) follow the 20 centre triangles.
    EXPECT_EQ(Slice(one.Indices, 60, 9), (Indices{1, 12, 14, 12, 2, 13, 14, 13, 6}));

    const MeshData four = IcosphereSolid(4);
    // Three subdivisions give 10 * 64 + 2 = 642 vertices, so the midpoints of the fourth start at
    // 642. The first two triangles share no edge and therefore use six new vertices.
    EXPECT_EQ(Slice(four.Indices, 0, 6), (Indices{642, 643, 644, 645, 646, 647}));
}

// --- Fixed shapes ----------------------------------------------------------------------------

TEST(PrimitivesTest, CubeFacesAndWireframe) {
    const MeshData cube = CubeSolid();
    // The order matters, since face f owns vertices 4f to 4f + 3. Corners are not shared between
    // faces because each needs its own normal, hence 24 vertices instead of 8.
    const Vector3 faceNormals[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}};
    for (std::uint32_t f = 0; f != 6; ++f) {
        SCOPED_TRACE(f);
        for (std::uint32_t k = 0; k != 4; ++k) {
            EXPECT_EQ(cube.Normals[4 * f + k], faceNormals[f]);
            EXPECT_EQ(Dot(cube.Positions[4 * f + k], faceNormals[f]), 1.0f);  // on its face
        }
        // Both triangles of a face start at its first vertex: face 1 gives 4, 5, 6 and 4, 6, 7.
        EXPECT_EQ(Slice(cube.Indices, 6 * f, 6), (Indices{4 * f, 4 * f + 1, 4 * f + 2, 4 * f, 4 * f + 2, 4 * f + 3}));
    }
    EXPECT_EQ(cube.Positions[0], Vector3(-1, -1, 1));
    EXPECT_EQ(cube.Positions[5], Vector3(1, -1, -1));
    EXPECT_EQ(cube.Positions[23], Vector3(-1, 1, -1));

    const MeshData wire = CubeWireframe();
    EXPECT_EQ(wire.Positions[0], Vector3(-1, -1, 1));
    EXPECT_EQ(wire.Positions[6], Vector3(1, 1, -1));
    // Two closed squares, 0 to 3 and 4 to 7, followed by the four edges that join matching
    // corners.
    EXPECT_EQ(wire.Indices, (Indices{0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 1, 5, 2, 6, 0, 4, 3, 7}));
}

TEST(PrimitivesTest, CirclesAndPlane) {
    const MeshData circle = Circle3DSolid(48, Flags::TextureCoordinates);
    EXPECT_EQ(circle.Positions[0], Vector3(0, 0, 0));
    EXPECT_EQ(circle.Positions[1], Vector3(1, 0, 0));
    // The closing vertex is computed at a full turn, not copied.
    EXPECT_EQ(circle.Positions[49], Vector3(1.0f, 1.74845553e-7f, 0.0f));
    // Positions from -1 to 1 map to texture coordinates from 0 to 1, so the centre lands at 0.5
    // and the rim point at +X at (1, 0.5).
    EXPECT_EQ(circle.TextureCoordinates[0], Vector2(0.5f, 0.5f));
    EXPECT_EQ(circle.TextureCoordinates[1], Vector2(1.0f, 0.5f));
    for (const Vector3& n : circle.Normals)
        EXPECT_EQ(n, Vector3(0, 0, 1));

    // A line loop closes itself, so this circle has no repeated closing vertex and the last point
    // is number 3.
    const MeshData loop = Circle3DWireframe(4);
    EXPECT_EQ(loop.Positions[0], Vector3(1, 0, 0));
    ExpectNear(loop.Positions[1], Vector3(0, 1, 0), 1e-6f);  // counter-clockwise from +Z
    ExpectNear(loop.Positions[3], Vector3(0, -1, 0), 1e-6f);

    const MeshData plane = PlaneSolid(Flags::TextureCoordinates | Flags::Tangents);
    // Strip order, right side first and then left. The triangles (0, 1, 2) and (2, 1, 3) both wind
    // counter-clockwise seen from +Z.
    EXPECT_EQ(plane.Positions, (std::vector<Vector3>{{1, -1, 0}, {1, 1, 0}, {-1, -1, 0}, {-1, 1, 0}}));
    EXPECT_EQ(plane.TextureCoordinates, (std::vector<Vector2>{{1, 0}, {1, 1}, {0, 0}, {0, 1}}));
    EXPECT_EQ(plane.Tangents[3], Vector4(1, 0, 0, 1));
    // A loop joins its vertices in storage order, so the outline has to go round the square; the
    // strip order above would draw its diagonals.
    EXPECT_EQ(PlaneWireframe().Positions, (std::vector<Vector3>{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}));
}

TEST(PrimitivesTest, LineShapes) {
    const MeshData axis = Axis3D();
    // Each axis has four vertices: the origin, the tip and two points that form the arrow head.
    // Axis k starts at vertex 4k and draws three lines, the shaft and two from the tip back to the
    // head points.
    EXPECT_EQ(axis.Positions[2], Vector3(0.9f, 0.1f, 0.0f));
    EXPECT_EQ(axis.Positions[7], Vector3(-0.1f, 0.9f, 0.0f));
    EXPECT_EQ(axis.Positions[11], Vector3(-0.1f, 0.0f, 0.9f));
    ASSERT_EQ(axis.Colors.size(), 12u);
    EXPECT_EQ(axis.Colors[3], Color3(1, 0, 0));
    EXPECT_EQ(axis.Colors[4], Color3(0, 1, 0));
    EXPECT_EQ(axis.Colors[11], Color3(0, 0, 1));
    EXPECT_EQ(axis.Indices, (Indices{0, 1, 1, 2, 1, 3, 4, 5, 5, 6, 5, 7, 8, 9, 9, 10, 9, 11}));

    EXPECT_EQ(Crosshair3D().Positions,
              (std::vector<Vector3>{{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}}));
    EXPECT_EQ(Line3D().Positions, (std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(Line3D({0, 1, 0}, {0, -1, 0}).Positions, (std::vector<Vector3>{{0, 1, 0}, {0, -1, 0}}));

    // Grid: row by row, a line to the right neighbour, then one to the neighbour above.
    const MeshData grid = Grid3DWireframe({1, 1});
    EXPECT_EQ(grid.Positions[0], Vector3(-1, -1, 0));
    EXPECT_EQ(grid.Positions[4], Vector3(0, 0, 0));
    EXPECT_EQ(grid.Positions[8], Vector3(1, 1, 0));
    // With 3 by 3 vertices, the last vertex of a row has no right neighbour, so 2 gives only 2-5.
    // The top row has none above, so 6 gives only 6-7, and vertex 8 starts no line. That makes 12
    // lines.
    EXPECT_EQ(grid.Indices, (Indices{0, 1, 0, 3, 1, 2, 1, 4, 2, 5, 3, 4, 3, 6, 4, 5, 4, 7, 5, 8, 6, 7, 7, 8}));
    const MeshData nine = Grid3DWireframe({9, 9});
    // Nine inner lines make 10 cells. The expected value, about -0.8, is written out step by step
    // because the comparison is exact and another order of operations could round differently.
    EXPECT_EQ(nine.Positions[1].x, 1.0f / 10.0f * 2.0f - 1.0f);
}

// --- Winding ---------------------------------------------------------------------------------

// Every solid winds counter-clockwise seen from outside: the face normal points the way of the
// vertex normals. The near-degenerate apex triangles of the 24-band cone have no reliable face
// normal and are skipped by their area.
TEST(PrimitivesTest, SolidsWindCounterClockwiseFromOutside) {
    // The shapes with rings appear with and without a seam, because the last quad of each band
    // takes its vertices from different places in the two layouts.
    const std::pair<const char*, MeshData> solids[] = {
        {"UVSphere", UVSphereSolid(24, 48, Flags::TextureCoordinates)},
        {"UVSphereNoSeam", UVSphereSolid(5, 7)},
        {"Capsule", Capsule3DSolid(12, 12, 48, 1.0f, Flags::TextureCoordinates)},
        {"CapsuleNoSeam", Capsule3DSolid(3, 2, 5, 0.5f)},
        {"Cylinder", CylinderSolid(12, 48, 1.0f, Flags::TextureCoordinates | Flags::CapEnds)},
        {"CylinderNoSeam", CylinderSolid(2, 5, 1.0f, Flags::CapEnds)},
        {"Cone", ConeSolid(24, 48, 1.0f, Flags::TextureCoordinates | Flags::CapEnd)},
        {"ConeNoSeam", ConeSolid(3, 5, 1.0f, Flags::CapEnd)},
        {"Icosphere", IcosphereSolid(2)},
        {"Cube", CubeSolid()},
        {"Circle", Circle3DSolid(12)},
        {"Plane", PlaneSolid()},
    };
    for (const auto& [name, mesh] : solids) {
        SCOPED_TRACE(name);
        const auto triangles = Triangles(mesh);
        // Without this, a primitive kind that Triangles does not handle would pass with no face
        // checked.
        ASSERT_FALSE(triangles.empty());
        for (const auto& t : triangles) {
            const Vector3& a = mesh.Positions[t[0]];
            const Vector3 face = Cross(mesh.Positions[t[1]] - a, mesh.Positions[t[2]] - a);
            // The squared length of the cross product is compared, so this skips triangles whose
            // cross product is shorter than 1e-5, which is an area below 5e-6.
            if (Dot(face, face) < 1e-10f)
                continue;
            // The sum is not normalized because only the sign of the dot product counts. Using all
            // three normals gives a mean direction on curved sides, where a single one may lean
            // away from the flat face.
            const Vector3 normal = mesh.Normals[t[0]] + mesh.Normals[t[1]] + mesh.Normals[t[2]];
            ASSERT_GT(Dot(face, normal), 0.0f) << t[0] << " " << t[1] << " " << t[2];
        }
    }
}

// --- Mesh tools ------------------------------------------------------------------------------

TEST(PrimitivesTest, FlipFaceWindingSwapsSecondAndThird) {
    MeshData cube = CubeSolid();
    MeshTools::FlipFaceWindingInPlace(cube);
    // Swapping the last two corners turns 0, 1, 2 and 0, 2, 3 into 0, 2, 1 and 0, 3, 2; the first
    // corner of each triangle stays in place.
    EXPECT_EQ(Slice(cube.Indices, 0, 6), (Indices{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(cube.Normals[0], Vector3(0, 0, 1));  // normals untouched
    EXPECT_EQ(cube.IndexType, MeshIndexType::UnsignedShort);
    // Zero is divisible by three, so an empty list has to pass the count check and stay empty.
    Indices empty;
    MeshTools::FlipFaceWindingInPlace(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(PrimitivesTest, TransformPointsDividesByW) {
    Matrix4 m{1.0f};
    // The first subscript is the column and the second the row. Thus m[3] is the translation, and
    // m[2][3] feeds z into w.
    m[0][0] = 2.0f;             // scale x
    m[3] = Vector4{1, 2, 3, 1};  // translate
    m[2][3] = 1.0f;             // w = z + 1
    std::vector<Vector3> points{{1, 1, 1}, {0, 0, 0}};
    MeshTools::TransformPointsInPlace(m, points);
    EXPECT_EQ(points[0], Vector3(1.5f, 1.5f, 2.0f));  // (3, 3, 4) / 2
    // Here z is 0, so w is 1 and the division changes nothing; only the translation remains.
    EXPECT_EQ(points[1], Vector3(1, 2, 3));

    // The grid item lays the grid flat with a 90 degree turn about X and scales it.
    MeshData grid = Grid3DWireframe({1, 1});
    // Each column is the image of one axis: x becomes 2x, y turns into 2z and z into -2y. The
    // corner (-1, -1, 0) therefore goes to (-2, 0, -2), which puts the grid in the plane y = 0.
    Matrix4 flat{0.0f};
    flat[0] = Vector4{2, 0, 0, 0};
    flat[1] = Vector4{0, 0, 2, 0};
    flat[2] = Vector4{0, -2, 0, 0};
    flat[3] = Vector4{0, 0, 0, 1};
    MeshTools::TransformPointsInPlace(flat, grid);
    EXPECT_EQ(grid.Positions[0], Vector3(-2, 0, -2));
    EXPECT_EQ(grid.Positions[8], Vector3(2, 0, 2));
}

// --- Preconditions ---------------------------------------------------------------------------

TEST(PrimitivesDeathTest, InvalidCountsAssertNamingFunctionAndValue) {
    // Message is a regular expression searched for in the error output of the dying process.
    // Literal parentheses therefore need a backslash, doubled in the C++ string.
    struct DeathCase {
        const char* Name;
        std::function<void()> Call;
        const char* Message;
    };
    // The other arguments are kept valid so that only the named check can fire: the sphere rows
    // use 3 segments with 1 ring and 2 rings with 2 segments, both at the lower limits.
    const DeathCase cases[] = {
        {"SphereRings", [] { UVSphereSolid(1, 3); }, "Primitives::UVSphereSolid\\(\\): expected at least 2 rings, got 1"},
        {"SphereSegments", [] { UVSphereSolid(2, 2); }, "Primitives::UVSphereSolid\\(\\): expected at least 3 segments, got 2"},
        {"CapsuleRings", [] { Capsule3DSolid(0, 1, 3, 1.0f); }, "Primitives::Capsule3DSolid\\(\\): .*got 0"},
        {"CylinderRings", [] { CylinderSolid(0, 3, 1.0f); }, "Primitives::CylinderSolid\\(\\): expected at least 1 ring, got 0"},
        {"ConeSegments", [] { ConeSolid(1, 2, 1.0f); }, "Primitives::ConeSolid\\(\\): expected at least 3 segments, got 2"},
        {"CircleSegments", [] { Circle3DSolid(2); }, "Primitives::Circle3DSolid\\(\\): .*got 2"},
        {"WireSphereOddRings", [] { UVSphereWireframe(3, 8); }, "Primitives::UVSphereWireframe\\(\\): .*got 3"},
        {"WireSphereSegments", [] { UVSphereWireframe(2, 6); }, "Primitives::UVSphereWireframe\\(\\): .*got 6"},
        {"WireConeSegments", [] { ConeWireframe(0, 1.0f); }, "Primitives::ConeWireframe\\(\\): .*got 0"},
        {"GridNegative", [] { Grid3DWireframe({-1, 2}); }, "Primitives::Grid3DWireframe\\(\\): .*got \\(-1, 2\\)"},
        {"FlipCount", [] { Indices four{0, 1, 2, 3}; MeshTools::FlipFaceWindingInPlace(four); },
         "MeshTools::FlipFaceWindingInPlace\\(\\): index count 4 is not divisible by 3"},
    };
    // This style runs the test program anew for each death check instead of only forking it, which
    // avoids trouble with threads that already exist in the parent process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const DeathCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The call runs in a child process, so its abort does not end the test, and the loop goes
        // on to the next row.
        EXPECT_DEATH(c.Call(), c.Message);
    }
}

}  // namespace
