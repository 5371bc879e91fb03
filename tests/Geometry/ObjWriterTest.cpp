#include "Geometry/ObjWriter.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Support/TestFiles.h"

using namespace Plastivox;

namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in{file, std::ios::binary};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::vector<Vector3> kQuad{{0, 0, 0}, {1, 0, 0}, {1, 0.5f, 0}, {0, 0.5f, -2.25f}};
const std::vector<std::uint32_t> kQuadTriangles{0, 1, 2, 0, 2, 3};

}  // namespace

TEST(ObjWriterTest, MatchesTheGoldenFile) {
    const auto file = Plastivox::Test::ScratchDirectory() / "quad.obj";
    // The line break in the name must not start a new OBJ statement.
    EXPECT_EQ(WriteObjFile(file, "Quad\nPart", kQuad, kQuadTriangles, {}), "");
    EXPECT_EQ(ReadAll(file), ReadAll(Plastivox::Test::DataFile("ExportQuad.obj")));
}

TEST(ObjWriterTest, OutputTransform) {
    const auto dir = Plastivox::Test::ScratchDirectory();
    struct Case {
        const char* Name;
        MeshExportOptions Options;
        const char* FirstVertex;
    };
    MeshExportOptions world;
    world.WorldCoordinates = true;
    world.Transformation = Math::Translation({1, 2, 3});
    MeshExportOptions flipX;
    flipX.FlipX = true;
    MeshExportOptions flipAll = world;
    flipAll.FlipX = flipAll.FlipY = flipAll.FlipZ = true;
    const Case cases[] = {
        {"WorldCoordinates", world, "v 1 2.5 0.75\n"},
        {"FlipXWritesNegativeZero", flipX, "v -0 0.5 -2.25\n"},
        {"WorldThenFlip", flipAll, "v -1 -2.5 -0.75\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto file = dir / (std::string{c.Name} + ".obj");
        ASSERT_EQ(WriteObjFile(file, "q", std::span{kQuad}.subspan(3), {}, c.Options), "");
        EXPECT_EQ(ReadAll(file), std::string{"o q\n\n"} + c.FirstVertex + "\n");
    }
}

TEST(ObjWriterTest, FloatsUseTheShortestRoundTrip) {
    const auto file = Plastivox::Test::ScratchDirectory() / "floats.obj";
    const std::vector<Vector3> positions{{0.1f, 1.0e-7f, 123456.79f}};
    ASSERT_EQ(WriteObjFile(file, "f", positions, {}, {}), "");
    EXPECT_EQ(ReadAll(file), "o f\n\nv 0.1 1e-07 123456.79\n\n");
}

TEST(ObjWriterTest, FileNames) {
    struct Case {
        const char* Path;
        const char* Obj;
        const char* Frame12;
    };
    constexpr Case kCases[] = {
        {"out/mesh.obj", "out/mesh.obj", "out/mesh_0012.obj"},
        {"out/mesh", "out/mesh.obj", "out/mesh_0012.obj"},
        {"out/mesh.tar.gz", "out/mesh.tar.obj", "out/mesh.tar_0012.obj"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(WithExtension(c.Path, "obj").generic_string(), c.Obj);
        EXPECT_EQ(ObjSequenceFrameName(c.Path, 12).generic_string(), c.Frame12);
    }
    EXPECT_EQ(ObjSequenceFrameName("mesh.obj", 12345).generic_string(), "mesh_12345.obj");
    EXPECT_EQ(WithExtension("mesh", "mdd").generic_string(), "mesh.mdd");
}

TEST(ObjWriterTest, FailureIsReportedAndKeepsTheOldFile) {
    const auto dir = Plastivox::Test::ScratchDirectory();
    const std::string missingFolder = WriteObjFile(dir / "no" / "such" / "folder.obj", "q", kQuad, kQuadTriangles, {});
    EXPECT_NE(missingFolder.find("folder.obj"), std::string::npos) << missingFolder;

    // A folder where the file should go: the rename fails, and the temporary file is cleaned up.
    std::filesystem::create_directory(dir / "taken.obj");
    EXPECT_NE(WriteObjFile(dir / "taken.obj", "q", kQuad, kQuadTriangles, {}), "");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator{dir}) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}
