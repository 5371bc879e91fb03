#include "Geometry/MeshKernel.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Support/TestFiles.h"

using namespace Plastivox;

namespace {

struct PrimitiveCase {
    const char* Name;
    std::size_t Vertices;
    std::size_t Faces;
    std::size_t Edges;
};

// Positions and triangles only, nothing welded: the cube keeps four vertices per side, so its six
// sides are separate two-triangle squares (5 edges each); the icosphere is the only closed mesh
// (V - E + F = 2).
constexpr PrimitiveCase kPrimitiveCases[] = {
    {"/Cone", 1275, 2352, 0},    {"/Cube", 24, 12, 30},         {"/Capsule", 1717, 3360, 0},
    {"/Cylinder", 737, 1248, 0}, {"/UVSphere", 1129, 2208, 0}, {"/IcoSphere", 2562, 5120, 7680},
};

std::size_t TriangleCount(const MeshKernel& kernel) {
    std::size_t triangles = 0;
    for (const auto face : kernel.faces())
        if (kernel.valence(face) == 3) ++triangles;
    return triangles;
}

}  // namespace

TEST(MeshKernelTest, PrimitivesHaveTheGeneratorsCounts) {
    for (const PrimitiveCase& c : kPrimitiveCases) {
        SCOPED_TRACE(c.Name);
        MeshKernel kernel;
        ASSERT_TRUE(BuildPrimitiveKernel(c.Name, kernel));
        EXPECT_EQ(kernel.n_vertices(), c.Vertices);
        EXPECT_EQ(kernel.n_faces(), c.Faces);
        EXPECT_EQ(TriangleCount(kernel), c.Faces);
        if (c.Edges != 0) {
            EXPECT_EQ(kernel.n_edges(), c.Edges);
        }
        EXPECT_FALSE(kernel.has_vertex_normals()) << "a primitive carries positions only";
    }
}

TEST(MeshKernelTest, PrimitiveNamesAreExact) {
    for (const char* name : {"/cube", "/Cube.obj", "Cube", "/Cube ", "", "/Icosphere"}) {
        SCOPED_TRACE(name);
        MeshKernel kernel;
        kernel.add_vertex(Vector3{1.0f});
        EXPECT_FALSE(IsPrimitiveName(name));
        EXPECT_FALSE(BuildPrimitiveKernel(name, kernel));
        EXPECT_EQ(kernel.n_vertices(), 1u) << "an unknown name leaves the kernel alone";
    }
}

TEST(MeshKernelTest, PrimitiveWindingIsKept) {
    // The first cube triangle comes straight from the generator's first index triple.
    MeshKernel kernel;
    ASSERT_TRUE(BuildPrimitiveKernel("/Cube", kernel));
    const auto face = kernel.face_handle(0);
    std::vector<int> corners;
    for (const auto halfedge : kernel.fh_range(face)) corners.push_back(kernel.from_vertex_handle(halfedge).idx());
    ASSERT_EQ(corners.size(), 3u);
    // Rotate so the smallest index leads; winding order stays.
    std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
    EXPECT_EQ(corners, (std::vector<int>{0, 1, 2}));
}

TEST(MeshKernelTest, ToMeshKernelSkipsTriplesOutOfRange) {
    MeshData data;
    data.Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    data.Indices = {0, 1, 2, 1, 3, 9, 1, 3, 2};
    data.IndexType = MeshIndexType::UnsignedInt;
    MeshKernel kernel;
    EXPECT_EQ(ToMeshKernel(kernel, data), 1u);
    EXPECT_EQ(kernel.n_vertices(), 4u);
    EXPECT_EQ(kernel.n_faces(), 2u);
}

TEST(MeshKernelTest, ReadsQuadsWithTextureCoordinates) {
    MeshKernel kernel;
    const std::string error = ReadMeshFile(Plastivox::Test::DataFile("QuadPlane.obj"), kernel);
    ASSERT_EQ(error, "");
    EXPECT_EQ(kernel.n_vertices(), 6u);
    ASSERT_EQ(kernel.n_faces(), 2u);
    EXPECT_EQ(kernel.valence(kernel.face_handle(0)), 4u);
    ASSERT_TRUE(kernel.has_halfedge_texcoords2D());
    ASSERT_TRUE(kernel.has_halfedge_normals());
    ASSERT_TRUE(kernel.has_vertex_colors());

    // Texture coordinates sit on the halfedge pointing at their corner; vt k was written for
    // vertex k, with u = x / 2 and v = y.
    for (const auto face : kernel.faces())
        for (const auto halfedge : kernel.fh_range(face)) {
            const Vector3 p = kernel.point(kernel.to_vertex_handle(halfedge));
            EXPECT_EQ(kernel.texcoord2D(halfedge), (Vector2{p.x / 2.0f, p.y}));
            EXPECT_EQ(kernel.normal(halfedge), (Vector3{0, 0, 1}));
        }
}

TEST(MeshKernelTest, ReadingTwiceGivesIdenticalKernels) {
    MeshKernel a, b;
    ASSERT_EQ(ReadMeshFile(Plastivox::Test::DataFile("QuadPlane.obj"), a), "");
    ASSERT_EQ(ReadMeshFile(Plastivox::Test::DataFile("QuadPlane.obj"), b), "");
    ASSERT_EQ(a.n_vertices(), b.n_vertices());
    ASSERT_EQ(a.n_faces(), b.n_faces());
    for (const auto v : a.vertices()) EXPECT_EQ(a.point(v), b.point(v));
}

TEST(MeshKernelTest, UnreadableFilesAreReportedByName) {
    const auto dir = Plastivox::Test::ScratchDirectory();
    const std::string unknown = (dir / "mesh.xyz").string();
    std::ofstream{unknown} << "v 0 0 0\n";
    // A well-formed STL file: OpenMesh's readers of the other formats are not offered.
    const std::string stl = (dir / "mesh.stl").string();
    std::ofstream{stl} << "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                          "endloop\nendfacet\nendsolid t\n";
    // Neither may be opened: one would block the program for ever, the other never end.
    ASSERT_EQ(::mkfifo((dir / "fifo.obj").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.obj");
    struct Case {
        const char* Name;
        std::string Path;
    };
    const Case cases[] = {
        {"Missing", (dir / "missing.obj").string()},
        {"Folder", dir.string()},
        {"UnknownExtension", unknown},
        {"NotOffered", stl},
        {"Fifo", (dir / "fifo.obj").string()},
        {"LinkToADevice", (dir / "zero.obj").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MeshKernel kernel;
        kernel.add_vertex(Vector3{0.0f});
        const std::string error = ReadMeshFile(c.Path, kernel);
        EXPECT_NE(error.find(c.Path), std::string::npos) << error;
        EXPECT_EQ(kernel.n_vertices(), 0u) << "reading starts by clearing the kernel";
        EXPECT_TRUE(kernel.has_vertex_normals());
    }
}

TEST(MeshKernelTest, AssignmentCopiesEverything) {
    MeshKernel loaded;
    ASSERT_EQ(ReadMeshFile(Plastivox::Test::DataFile("QuadPlane.obj"), loaded), "");
    MeshKernel copy;
    copy = loaded;
    EXPECT_EQ(copy.n_vertices(), 6u);
    EXPECT_EQ(copy.n_faces(), 2u);
    ASSERT_TRUE(copy.has_halfedge_texcoords2D());
    const auto halfedge = copy.halfedge_handle(copy.face_handle(1));
    EXPECT_EQ(copy.texcoord2D(halfedge), loaded.texcoord2D(halfedge));

    // Independent afterwards.
    copy.set_point(copy.vertex_handle(0), Vector3{5.0f});
    EXPECT_EQ(loaded.point(loaded.vertex_handle(0)), Vector3{0.0f});

    copy = MeshKernel{};
    EXPECT_EQ(copy.n_vertices(), 0u);
    EXPECT_EQ(copy.n_faces(), 0u);
}

TEST(MeshKernelTest, TriangulationKeepsEveryCornersTextureCoordinates) {
    // Plain OpenMesh triangulation copies a neighbouring corner's values onto the new edges, which
    // shifts the texture of every quad; each corner must keep what the file gave its vertex.
    MeshKernel kernel;
    ASSERT_EQ(ReadMeshFile(Plastivox::Test::DataFile("QuadPlane.obj"), kernel), "");
    TriangulateKeepingCorners(kernel);
    EXPECT_EQ(kernel.n_faces(), 4u);
    for (const auto face : kernel.faces()) {
        EXPECT_EQ(kernel.valence(face), 3u);
        for (const auto halfedge : kernel.fh_range(face)) {
            const Vector3 p = kernel.point(kernel.to_vertex_handle(halfedge));
            EXPECT_EQ(kernel.texcoord2D(halfedge), (Vector2{p.x / 2.0f, p.y})) << "face " << face.idx();
            EXPECT_EQ(kernel.normal(halfedge), (Vector3{0, 0, 1}));
        }
    }
}
