/*
 * Compares finished files byte for byte with what the writer should produce. Each test builds an
 * MddWriter from a path, a frame count and a point count, feeds it the times and point blocks its
 * case needs, and calls Commit, where an empty string means success.
 */
#include "Geometry/MddWriter.h"

#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "Support/TestFiles.h"

using namespace Plastivox;

namespace {

// Binary mode keeps line-end translation away from the bytes; a file that cannot be opened gives
// an empty string.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in{file, std::ios::binary};
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

TEST(MddWriterTest, MatchesTheGoldenFile) {
    const auto file = Plastivox::Test::ScratchDirectory() / "two.mdd";
    const std::vector<Vector3> rest{{0, 0, 0}, {1, 0.5f, -2.25f}};
    MddWriter writer{file, 2, 2};
    writer.WriteTime(1.0f / 30.0f);
    writer.WriteTime(2.0f / 30.0f);
    // The rest pose is a block of its own after the times, so two frames make three blocks.
    writer.WriteBlock(rest, {});
    for (int frame = 1; frame <= 2; ++frame) {
        std::vector<Vector3> block = rest;
        for (Vector3& p : block) p.y += static_cast<float>(frame);
        writer.WriteBlock(block, {});
    }
    ASSERT_EQ(writer.Commit(), "");
    EXPECT_EQ(ReadAll(file), ReadAll(Plastivox::Test::DataFile("ExportTwoFrames.mdd")));
}

TEST(MddWriterTest, NegativeFrameCountIsWrittenAsZero) {
    const auto file = Plastivox::Test::ScratchDirectory() / "empty.mdd";
    MddWriter writer{file, -4, 1};
    ASSERT_EQ(writer.Commit(), "");
    // The explicit length keeps the zero bytes, where a plain C string would end: four bytes for 0
    // frames, four for 1 point.
    EXPECT_EQ(ReadAll(file), std::string("\0\0\0\0\0\0\0\1", 8));
}

TEST(MddWriterTest, RefusesWhatWouldCorruptTheCache) {
    const auto dir = Plastivox::Test::ScratchDirectory();
    struct Case {
        const char* Name;
        float Time;
        std::size_t BlockSize;
    };
    constexpr Case kCases[] = {
        {"InfiniteTime", std::numeric_limits<float>::infinity(), 2},
        {"NaNTime", std::numeric_limits<float>::quiet_NaN(), 2},
        {"WrongBlockSize", 0.0f, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const auto file = dir / (std::string{c.Name} + ".mdd");
        // The temporary stream closes with this statement, so the old content is on disk before
        // the writer starts.
        std::ofstream{file} << "previous";
        MddWriter writer{file, 1, 2};
        writer.WriteTime(c.Time);
        writer.WriteBlock(std::vector<Vector3>(c.BlockSize), {});
        const std::string error = writer.Commit();
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_EQ(ReadAll(file), "previous") << "the old file stays";
    }
}

TEST(MddWriterTest, ExportOptionsApplyToEveryBlock) {
    const auto file = Plastivox::Test::ScratchDirectory() / "world.mdd";
    MeshExportOptions options;
    options.WorldCoordinates = true;
    options.Transformation = Math::Translation({1, 2, 3});
    // The flip follows the transformation: the origin moves to (1, 2, 3), then becomes (1, 2, -3).
    // Flipping first would leave z at 3.
    options.FlipZ = true;
    MddWriter writer{file, 0, 1};
    writer.WriteBlock(std::vector<Vector3>{{0, 0, 0}}, options);
    ASSERT_EQ(writer.Commit(), "");
    const std::string bytes = ReadAll(file);
    ASSERT_EQ(bytes.size(), 8u + 12u);
    // 1.0f, 2.0f, -3.0f big-endian.
    EXPECT_EQ(bytes.substr(8), std::string("\x3f\x80\0\0\x40\0\0\0\xc0\x40\0\0", 12));
}
