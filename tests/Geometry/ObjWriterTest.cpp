/*
 * Writes small and very large meshes to a scratch folder and compares the resulting bytes with a
 * golden file, with literal text, or with LineByLineObj, a serial formatter that serves as the
 * reference. WriteObjFile returns an empty string on success and a message on failure, so the
 * tests check that result before they read the file back through ReadAll. The small cases pin the
 * format itself: transforms, float digits and file names. The large and chunk-edge cases rely on
 * the reference instead, so a deliberate change of format has to be made in LineByLineObj too.
 */
#include "Geometry/ObjWriter.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "Support/TestFiles.h"

using namespace Plastivox;

namespace {

// Binary mode keeps line endings as they are on disk, so comparisons are byte for byte. A file
// that cannot be opened reads as an empty string, not as an error.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in{file, std::ios::binary};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The writer as it was before it formatted in parallel: one formatted write per line. The
// parallel writer must produce its bytes exactly.
std::string LineByLineObj(const std::string& name, std::span<const Vector3> positions,
                          std::span<const std::uint32_t> triangles, const MeshExportOptions& options) {
    // Each line break turns into one space, so "Quad\nPart" gives the single statement "o Quad
    // Part".
    std::string objectName = name;
    for (char& c : objectName)
        if (c == '\n' || c == '\r') c = ' ';
    fmt::memory_buffer text;
    auto to = std::back_inserter(text);
    fmt::format_to(to, "o {}\n\n", objectName);
    for (const Vector3& position : positions) {
        const Vector3 p = options.Apply(position);
        fmt::format_to(to, "v {} {} {}\n", p.x, p.y, p.z);
    }
    fmt::format_to(to, "\n");
    // Comparing i + 2 with the size, not i with size - 2, avoids unsigned wrap-around for an empty
    // list. Leftover indices are dropped: 5 indices give one face. OBJ counts vertices from 1,
    // hence the + 1u.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
        fmt::format_to(to, "f {} {} {}\n", triangles[i] + 1u, triangles[i + 1] + 1u, triangles[i + 2] + 1u);
    return fmt::to_string(text);
}

// The last corner lies off the plane and has a zero, a positive and a negative coordinate, which
// is why OutputTransform uses it alone.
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
    // Applied to the last corner (0, 0.5, -2.25), this gives (1, 2.5, 0.75).
    world.Transformation = Math::Translation({1, 2, 3});
    MeshExportOptions flipX;
    flipX.FlipX = true;
    // Shows that flipping comes after the move: (1, 2.5, 0.75) becomes (-1, -2.5, -0.75). Flipping
    // first would give (1, 1.5, 5.25).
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
        // Only the fourth corner is passed and no triangles, so the expected file is the header,
        // one vertex line and the blank line that ends the vertex block.
        ASSERT_EQ(WriteObjFile(file, "q", std::span{kQuad}.subspan(3), {}, c.Options), "");
        EXPECT_EQ(ReadAll(file), std::string{"o q\n\n"} + c.FirstVertex + "\n");
    }
}

TEST(ObjWriterTest, FloatsUseTheShortestRoundTrip) {
    const auto file = Plastivox::Test::ScratchDirectory() / "floats.obj";
    // Each number must come out with the fewest digits that still read back as the same float, so
    // 0.1f is written as 0.1 and not as 0.100000001.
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
    // Only the last extension is replaced, so "mesh.tar.gz" keeps its ".tar". generic_string gives
    // forward slashes on every platform, which lets one table serve them all.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(WithExtension(c.Path, "obj").generic_string(), c.Obj);
        EXPECT_EQ(ObjSequenceFrameName(c.Path, 12).generic_string(), c.Frame12);
    }
    // Four digits are a minimum width, not a limit: 12 is padded to 0012, while 12345 keeps its
    // five digits.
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
    // The one entry allowed is the folder "taken.obj" itself. The count also shows that the first
    // write did not create "no", and it relies on the scratch folder being empty at the start.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator{dir}) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

TEST(ObjWriterTest, AMillionVerticesGiveTheLineByLineBytes) {
    // Floats of every magnitude and sign (and some that are not finite), so the shortest decimals
    // take every form; indices up to the largest the format can hold.
    std::mt19937 random{7};
    // Three more than a million is no multiple of 8192, so the last chunk of vertices is a partial
    // one.
    std::vector<Vector3> positions(1'000'003);
    for (Vector3& p : positions)
        for (int axis = 0; axis != 3; ++axis) {
            std::uint32_t bits = random();
            float value;
            std::memcpy(&value, &bits, sizeof value);
            // About a quarter of the values keep their raw random bits, which can be NaN or
            // infinite. The rest become a whole number from -10000 to 10000 times a power of two
            // from -20 to 19. The compiler may make the two draws in either order, which does no
            // harm as both writers get the same array.
            if (random() % 4 != 0) value = float(std::ldexp(double(int(random() % 20001) - 10000), int(random() % 40) - 20));
            p[axis] = value;
        }
    positions[1] = Vector3{-0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max()};
    std::vector<std::uint32_t> triangles(2'000'000 * 3 + 2);  // and a last, incomplete triangle
    for (std::uint32_t& index : triangles) index = random() % positions.size();
    // The face line holds the index plus one, so 4294967294 is written as 4294967295. One higher
    // would wrap to 0.
    triangles[0] = std::numeric_limits<std::uint32_t>::max() - 1;

    const auto file = Plastivox::Test::ScratchDirectory() / "million.obj";
    ASSERT_EQ(WriteObjFile(file, "Big", positions, triangles, {}), "");
    const std::string written = ReadAll(file);
    const std::string expected = LineByLineObj("Big", positions, triangles, {});
    // Equal sizes must be established first, because std::mismatch below walks the expected text
    // for the full length of the written one. Comparing inside EXPECT_TRUE keeps a failure from
    // printing both huge strings.
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "first difference at byte "
                                     << std::mismatch(written.begin(), written.end(), expected.begin()).first -
                                            written.begin();
    std::filesystem::remove(file);  // 75 MB
}

TEST(ObjWriterTest, EmptyAndChunkEdgeSizesGiveTheLineByLineBytes) {
    MeshExportOptions flipped;
    flipped.WorldCoordinates = true;
    flipped.Transformation = Math::Translation({0.5f, -3.0f, 1e6f});
    flipped.FlipY = true;
    struct Case {
        const char* Name;
        // One position makes one line but three indices make one face line, so the chunk cases
        // multiply by 3 to bring both blocks to the same edge.
        std::size_t Positions;
        std::size_t Indices;
        MeshExportOptions Options;
    };
    // Sizes about the writer's chunk of 8192 lines.
    const Case cases[] = {
        {"Nothing", 0, 0, {}},
        {"PointsOnly", 3, 0, {}},
        {"TrianglesOnly", 0, 3, {}},
        {"IncompleteTriangle", 3, 5, {}},
        {"OneLineShortOfTwoChunks", 8192 * 2 - 1, 3 * (8192 * 2 - 1), {}},
        {"TwoChunks", 8192 * 2, 3 * 8192 * 2, {}},
        {"TwoChunksAndOneLineInWorldSpaceFlipped", 8192 * 2 + 1, 3 * (8192 * 2 + 1), flipped},
    };
    const auto file = Plastivox::Test::ScratchDirectory() / "small.obj";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Vector3> positions(c.Positions);
        for (std::size_t i = 0; i != positions.size(); ++i) positions[i] = Vector3{float(i), 0.5f * float(i), -0.25f};
        std::vector<std::uint32_t> triangles(c.Indices);
        // Indices cycle through 0 to 6 whatever the number of positions. TrianglesOnly therefore
        // refers to vertices that do not exist, and the writer has to write them without a range
        // check.
        for (std::size_t i = 0; i != triangles.size(); ++i) triangles[i] = std::uint32_t(i % 7);
        // The cases share one file, so a write must replace the old content entirely:
        // TrianglesOnly is shorter than the PointsOnly file before it.
        ASSERT_EQ(WriteObjFile(file, c.Name, positions, triangles, c.Options), "");
        EXPECT_EQ(ReadAll(file), LineByLineObj(c.Name, positions, triangles, c.Options));
    }
}
