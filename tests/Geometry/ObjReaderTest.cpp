// ObjReaderTest.cpp: our OBJ reader against OpenMesh's for well-formed files (element for
// element), its own reading of what OpenMesh gets wrong, and damaged files refused by line.
#include "Geometry/ObjReader.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Geometry/MeshKernel.h"
#include "Support/TestFiles.h"

namespace Plastivox {
namespace {

// Binary mode keeps line ends as written on every platform, which the CRLF case depends on. The
// stream closes on return, so a reader called next sees the whole text.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file{path, std::ios::binary};
    file << text;
}

// Every element, connection and property value the readers fill, compared exactly.
void ExpectSameKernels(const MeshKernel& a, const MeshKernel& b) {
    // The counts are asserted because the loops below use indices from a to read b, and a smaller
    // b would be read out of range. A failed assertion leaves only this function, so the caller
    // carries on.
    ASSERT_EQ(a.n_vertices(), b.n_vertices());
    ASSERT_EQ(a.n_faces(), b.n_faces());
    ASSERT_EQ(a.n_edges(), b.n_edges());
    ASSERT_EQ(a.has_halfedge_texcoords2D(), b.has_halfedge_texcoords2D());
    ASSERT_EQ(a.has_halfedge_normals(), b.has_halfedge_normals());
    for (const auto v : a.vertices()) {
        SCOPED_TRACE(fmt::format("vertex {}", v.idx()));
        // A plain handle with the same number, so the kernels must agree in numbering and not just
        // in shape.
        const MeshKernel::VertexHandle w{v.idx()};
        EXPECT_EQ(a.point(v), b.point(w));
        EXPECT_EQ(a.normal(v), b.normal(w));
        // The stored halfedge of a vertex depends on how the faces around it were added, so this
        // also compares the order of construction.
        EXPECT_EQ(a.halfedge_handle(v).idx(), b.halfedge_handle(w).idx());
    }
    for (const auto f : a.faces()) {
        SCOPED_TRACE(fmt::format("face {}", f.idx()));
        EXPECT_EQ(a.halfedge_handle(f).idx(), b.halfedge_handle(MeshKernel::FaceHandle{f.idx()}).idx());
        EXPECT_EQ(a.normal(f), b.normal(MeshKernel::FaceHandle{f.idx()}));
    }
    for (const auto h : a.halfedges()) {
        SCOPED_TRACE(fmt::format("halfedge {}", h.idx()));
        const MeshKernel::HalfedgeHandle g{h.idx()};
        EXPECT_EQ(a.to_vertex_handle(h).idx(), b.to_vertex_handle(g).idx());
        // Target, next and face together fix the connectivity. Border halfedges have no face and
        // give -1 in both kernels.
        EXPECT_EQ(a.next_halfedge_handle(h).idx(), b.next_halfedge_handle(g).idx());
        EXPECT_EQ(a.face_handle(h).idx(), b.face_handle(g).idx());
        EXPECT_EQ(a.texcoord2D(h), b.texcoord2D(g));
        EXPECT_EQ(a.normal(h), b.normal(g));
    }
}

// A grid of side x side vertices with a texture coordinate and a normal per vertex and a quad
// per cell, the corners written as `form` ("{0}" for the vertex index, "{1}" texture coordinate,
// "{2}" normal).
std::string GridObj(int side, const char* form) {
    // Needs a side of at least 1, because the cell loops stop only when y + 1 or x + 1 equals it.
    // The text always ends in a newline.
    std::string text = "# generated grid\no Grid\n";
    for (int y = 0; y != side; ++y)
        for (int x = 0; x != side; ++x) text += fmt::format("v {} {} {}\n", x * 0.37f, y * 0.11f, (x * y % 7) * 0.013f);
    for (int y = 0; y != side; ++y)
        for (int x = 0; x != side; ++x) text += fmt::format("vt {} {}\n", x / float(side), y / float(side));
    for (int i = 0; i != side * side; ++i) text += fmt::format("vn {} {} 1\n", (i % 5) * 0.1f, (i % 3) * -0.2f);
    text += "s 1\nusemtl Surface\n";
    for (int y = 0; y + 1 != side; ++y)
        for (int x = 0; x + 1 != side; ++x) {
            // Indices in the file count from 1. With side 24, the cell x = 2, y = 1 gets a = 27, b
            // = 28, c = 52 and d = 51, which goes around the cell.
            const int a = y * side + x + 1, b = a + 1, c = a + side + 1, d = a + side;
            text += "f";
            // One number serves for all three parts because the grid writes one position, one
            // texture coordinate and one normal per vertex in the same order. The form is only
            // known at run time, hence fmt::runtime, and parts it does not name are ignored.
            for (const int i : {a, b, c, d}) text += " " + fmt::format(fmt::runtime(form), i, i, i);
            text += "\n";
        }
    return text;
}

// Name becomes the file name as well as the trace text, so it has to be unique and valid in a
// path.
struct ValidCase {
    const char* Name;
    std::string Text;
};

std::vector<ValidCase> ValidCases() {
    // Vertices 1 to 4 form a unit square, 2, 5, 6 and 3 the square to its right, and 7 is a tip
    // beyond that.
    const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\nv 3 0.5 0\n";
    const std::string uvs = "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0.5\nvt 0.25 0.75\nvt 0.125 1\n";
    const std::string normals = "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\n";
    // These cases stay where both readers agree. The corners of any one face all use the same
    // form, and negative indices come after all definitions, so counting back from the line or
    // from the end of the file gives the same element: with seven vertices, -7 is vertex 1 either
    // way.
    return {
        {"Triangles", square + "f 1 2 3\nf 1 3 4\nf 2 5 6\n"},
        {"Quads", square + uvs + normals + "f 1/1/1 2/2/1 3/3/1 4/4/1\nf 2/2/2 5/5/2 6/6/2 3/3/2\n"},
        {"NGons", square + uvs + "f 1/1 2/2 5/5 7/7 6/6 3/3 4/4\n"},
        {"QuadsAndNGonsAndTriangles", square + uvs + "f 1/1 2/2 3/3 4/4\nf 2/2 5/5 7/7 6/6 3/3\nf 3/3 6/6 4/4\n"},
        {"NegativeIndices", square + uvs + normals + "f -7/-7/-3 -6/-6/-3 -5/-5/-2 -4/-4/-1\nf -6/-6 -3/-3 -2/-2 -5/-5\n"},
        {"CornersWithoutTexCoords", square + uvs + normals + "f 1//1 2//2 3//3 4//1\nf 2//3 5//3 6//3 3//3\n"},
        {"CornersWithoutNormals", square + uvs + normals + "f 1/4 2/3 3/2 4/1\n"},
        {"CornersWithNeither", square + uvs + normals + "f 1 2 3 4\nf 2 5 6 3\n"},
        {"MixedFormsAcrossFaces", square + uvs + normals + "f 1/1/1 2/2/1 3/3/1\nf 1//2 3//2 4//2\nf 2/5 5/6 6/7\nf 6 3 2\n"},
        {"SharedVertexLastNormalWins", square + normals + "f 1//1 2//1 3//1 4//1\nf 2//3 5//2 6//2 3//3\n"},
        {"ThreeComponentTexCoords", square + "vt 0.5 0.25 0.125\nvt 1 0 0\nvt 0 1 1\nf 1/1 2/2 3/3\n"},
        {"CommentsBlankLinesAndStatements",
         "# a comment\n\nmtllib nowhere.mtl\no Thing\ng part\n" + square + "\n\ns off\nusemtl m\n# another\nf 1 2 3\n\n"},
        {"NoFinalNewline", square + "f 1 2 3\nf 1 3 4"},
        {"ExponentsAndSigns", "v 1e-3 -2.5E+1 +3\nv .5 -.25 0.\nv 1 1 1\nf 1 2 3\n"},
        {"ExtraVertexValues", "v 0 0 0 1\nv 1 0 0 0.5 0.5 0.5\nv 0 1 0\nf 1 2 3\n"},
        {"OnlyVertices", square},
        {"Empty", ""},
        {"GridWithEverything", GridObj(24, "{0}/{1}/{2}")},
        {"GridPositionsOnly", GridObj(24, "{0}")},
        // More than a megabyte: parsed in several pieces.
        {"LargeGridInPieces", GridObj(150, "{0}/{1}/{2}")},
    };
}

TEST(ObjReaderTest, FillsTheSameKernelAsOpenMesh) {
    const auto dir = Plastivox::Test::ScratchDirectory();
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator{PLASTIVOX_TEST_DATA})
        if (entry.path().extension() == ".obj") files.emplace_back(entry.path().filename().string(), entry.path().string());
    // Checked before the generated cases are added, so a missing set of sample files cannot go
    // unnoticed behind them.
    ASSERT_GE(files.size(), 2u);
    for (const ValidCase& c : ValidCases()) {
        const auto path = dir / (std::string{c.Name} + ".obj");
        WriteText(path, c.Text);
        files.emplace_back(c.Name, path.string());
    }
    for (const auto& [name, path] : files) {
        SCOPED_TRACE(name);
        MeshKernel ours, reference;
        // The readers return an error text, and an empty one means success.
        ASSERT_EQ(ReadMeshFile(path, ours), "");
        ASSERT_EQ(ReadMeshFileWithOpenMesh(path, reference), "");
        ExpectSameKernels(ours, reference);
    }
}

// What OpenMesh's parser reads differently, read as the file means it.
TEST(ObjReaderTest, LineEndsAndIndentationDoNotChangeTheMesh) {
    const auto dir = Plastivox::Test::ScratchDirectory();
    const std::string text = GridObj(6, "{0}/{1}/{2}");
    std::string crlf, indented;
    // Only the line feeds change, each becoming a carriage return and a line feed.
    for (const char c : text) crlf += c == '\n' ? std::string{"\r\n"} : std::string{c};
    // Depends on the text ending in a newline: without one, find would return npos and end + 1
    // would wrap to 0, starting over forever.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        indented += " \t" + text.substr(start, end - start) + " \n";
        start = end + 1;
    }
    WriteText(dir / "lf.obj", text);
    WriteText(dir / "crlf.obj", crlf);
    WriteText(dir / "indented.obj", indented);
    MeshKernel reference;
    // OpenMesh reads only the plain file; the altered copies go through our reader and must give
    // that same mesh.
    ASSERT_EQ(ReadMeshFileWithOpenMesh((dir / "lf.obj").string(), reference), "");
    for (const char* name : {"crlf.obj", "indented.obj"}) {
        SCOPED_TRACE(name);
        MeshKernel ours;
        ASSERT_EQ(ReadMeshFile((dir / name).string(), ours), "");
        ExpectSameKernels(ours, reference);
    }
}

// Relative indices count back from the line they are on (OpenMesh counts from the end of the
// file), also across the pieces the text is parsed in.
TEST(ObjReaderTest, RelativeIndicesCountFromTheirLine) {
    const auto dir = Plastivox::Test::ScratchDirectory();
    std::string relative, absolute;
    const int quads = 30000;  // about 2 MB: several pieces
    // Each block defines four vertices, one texture coordinate and one normal before its face. For
    // q = 2, twelve vertices exist at the face, so -4 is vertex 9 and the absolute form reads
    // 9/3/3 10/3/3 11/3/3 12/3/3. The quads are half a unit wide and one unit apart, so none of
    // them touch.
    for (int q = 0; q != quads; ++q) {
        const std::string block = fmt::format("v {0} 0 0\nv {0} 1 0\nv {1} 1 0\nv {1} 0 0\nvt 0 {0}\nvn 0 0 1\n", q, q + 0.5f);
        relative += block + "f -4/-1/-1 -3/-1/-1 -2/-1/-1 -1/-1/-1\n";
        absolute += block + fmt::format("f {0}/{1}/{1} {2}/{1}/{1} {3}/{1}/{1} {4}/{1}/{1}\n", 4 * q + 1, q + 1, 4 * q + 2,
                                        4 * q + 3, 4 * q + 4);
    }
    WriteText(dir / "relative.obj", relative);
    WriteText(dir / "absolute.obj", absolute);
    MeshKernel a, b;
    ASSERT_EQ(ReadMeshFile((dir / "relative.obj").string(), a), "");
    ASSERT_EQ(ReadMeshFile((dir / "absolute.obj").string(), b), "");
    // Both kernels come from our reader, so comparing them would not notice faces missing from
    // both.
    ASSERT_EQ(a.n_faces(), static_cast<std::size_t>(quads));
    ExpectSameKernels(a, b);
}

// Within one face, corners with and without texture coordinates each keep their own values
// (OpenMesh shifts the ones it has onto the first corners).
TEST(ObjReaderTest, EveryCornerKeepsItsOwnValues) {
    const auto path = Plastivox::Test::ScratchDirectory() / "mixed.obj";
    WriteText(path, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0.25 0.5\nvt 0.75 1\nvn 0 0 1\n"
                    "f 1/1 2 3/2 4//1\n");
    MeshKernel kernel;
    ASSERT_EQ(ReadMeshFile(path.string(), kernel), "");
    ASSERT_EQ(kernel.n_faces(), 1u);
    // A corner's values sit on the halfedge that points to its vertex. Looking them up by vertex
    // makes the starting point of the loop irrelevant.
    for (const auto h : kernel.fh_range(kernel.face_handle(0))) {
        const int v = kernel.to_vertex_handle(h).idx();
        SCOPED_TRACE(v);
        // Vertices 0 and 2 name texture coordinates 1 and 2, and only vertex 3 names a normal. A
        // corner that names none must read zero and not a neighbour's value.
        const Vector2 uv = v == 0 ? Vector2{0.25f, 0.5f} : v == 2 ? Vector2{0.75f, 1.0f} : Vector2{0.0f};
        EXPECT_EQ(kernel.texcoord2D(h), uv);
        EXPECT_EQ(kernel.normal(h), (v == 3 ? Vector3{0, 0, 1} : Vector3{0.0f}));
    }
}

// A face naming a vertex twice is left out; a face the kernel cannot connect to its neighbours
// keeps its corners on copies of its vertices.
TEST(ObjReaderTest, DegenerateAndNonManifoldFaces) {
    const auto path = Plastivox::Test::ScratchDirectory() / "odd.obj";
    // Three triangles on one edge (1, 2): the third cannot share it.
    WriteText(path, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 -1 0\nv 0 0 1\nvt 0.5 0.5\n"
                    "f 1 2 2\nf 1 2 3\nf 2 1 4\nf 1/1 2/1 5/1\n");
    MeshKernel ours, reference;
    ASSERT_EQ(ReadMeshFile(path.string(), ours), "");
    ASSERT_EQ(ReadMeshFileWithOpenMesh(path.string(), reference), "");
    // Four faces are written, and the one that names vertex 2 twice is dropped.
    EXPECT_EQ(ours.n_faces(), 3u);
    // Five vertices from the file and three copies. The first two triangles already use both
    // directions of the edge, which leaves none for the third.
    EXPECT_EQ(ours.n_vertices(), 8u) << "the third triangle got its own three vertices";
    EXPECT_EQ(ours.n_vertices(), reference.n_vertices());
    // The dropped face takes no number, so the last triangle is face 2. The file's own vertices
    // are 0 to 4, so its corners must all be 5 or higher.
    for (const auto h : ours.fh_range(ours.face_handle(2))) {
        EXPECT_GE(ours.to_vertex_handle(h).idx(), 5);
        EXPECT_EQ(ours.texcoord2D(h), (Vector2{0.5f, 0.5f}));
    }
    // Comparing by number also requires the copies to be added in the same order as OpenMesh adds
    // them.
    for (const auto v : ours.vertices()) EXPECT_EQ(ours.point(v), reference.point(MeshKernel::VertexHandle{v.idx()}));
}

TEST(ObjReaderTest, DamagedFilesAreRefusedByLine) {
    const auto dir = Plastivox::Test::ScratchDirectory();
    const std::string three = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // Says is searched for inside the error, so it can leave out the path and, for the last case,
    // the line number.
    struct Case {
        const char* Name;
        std::string Text;
        const char* Says;
    };
    // The messages show two different limits: a positive index is held against all definitions in
    // the file, a relative one only against those before its line. Numbers have two limits as
    // well: 1e39 does not fit a float, while 3e30 does but is beyond the accepted 1e12. Bytes that
    // cannot be printed appear as question marks.
    const Case cases[] = {
        {"VertexBeyondTheFile", "v 0 0 0\nvn 0 0 1\nf 6//1 1//1 1//1\n", "line 3: the face names vertex 6, but the file defines 1"},
        {"NormalBeyondTheFile", three + "vn 0 0 1\nf 1//1 2//2 3//1\n", "line 5: the face names normal 2, but the file defines 1"},
        {"TexCoordWithoutAny", three + "f 1/7 2/7 3/7\n", "line 4: the face names texture coordinate 7, but the file defines 0"},
        {"NoVertexIndex", "f /1\n", "line 1: \"\" is not a vertex index"},
        {"IndexZero", three + "f 0 1 2\n", "line 4: vertex index 0 names nothing"},
        {"RelativeBeforeTheStart", three + "f -4 1 2\n", "line 4: the face names vertex -4, but only 3 are defined before"},
        {"HugeIndex", three + "f 99999999999999999999 1 2\n", "line 4: the vertex index \"99999999999999999999\" is out of range"},
        {"TwoCorners", three + "f 1 2\n", "line 4: a face needs at least three corners, this one has 2"},
        {"FourParts", three + "f 1/1/1/1 2 3\n", "line 4: the face corner \"1/1/1/1\" has more than three parts"},
        {"TrailingSlash", three + "f 1/ 2 3\n", "line 4: the face corner \"1/\" ends in a slash"},
        {"TrailingSecondSlash", three + "vt 0 0\nf 1/1/ 2 3\n", "line 5: the face corner \"1/1/\" ends in a slash"},
        {"CornerNotANumber", three + "f 1 2 x\n", "line 4: \"x\" is not a vertex index"},
        {"FloatOverflow", "v 1e39 0 0\n", "line 1: the number \"1e39\" is out of range"},
        {"HugeCoordinate", "v 0 -2e12 0\n", "line 1: the coordinate \"-2e12\" is beyond \u00b11e12"},
        {"HugeNormal", "vn 0 0 3e30\n", "line 1: the coordinate \"3e30\" is beyond \u00b11e12"},
        {"NotANumber", "v nan 0 0\n", "line 1: \"nan\" is not a finite number"},
        {"Infinity", "vn 0 -inf 0\n", "line 1: \"-inf\" is not a finite number"},
        {"MissingCoordinate", "v 1 2\n", "line 1: a number is missing"},
        {"TrailingLetters", "v 1.0abc 0 0\n", "line 1: \"1.0abc\" is not a number"},
        {"MissingTexCoord", "vt\n", "line 1: a number is missing"},
        {"Garbage", three + "\x01\xff junk\n", "line 4: unexpected text \"?? junk\""},
        {"ErrorInALaterPiece", GridObj(150, "{0}") + "f 1 2 999999\n", "but the file defines 22500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto path = dir / (std::string{c.Name} + ".obj");
        WriteText(path, c.Text);
        MeshKernel kernel;
        // Starts with a vertex in the kernel, so the zero counts below prove that a failed read
        // also clears what was there before.
        kernel.add_vertex(Vector3{1.0f});
        const std::string error = ReadMeshFile(path.string(), kernel);
        EXPECT_NE(error.find(fmt::format("Cannot read mesh \"{}\": line ", path.string())), std::string::npos) << error;
        EXPECT_NE(error.find(c.Says), std::string::npos) << error;
        EXPECT_EQ(kernel.n_vertices(), 0u);
        EXPECT_EQ(kernel.n_faces(), 0u);
        // The kernel is emptied without losing its halfedge normal property.
        EXPECT_TRUE(kernel.has_halfedge_normals());
    }
}

}  // namespace
}  // namespace Plastivox
