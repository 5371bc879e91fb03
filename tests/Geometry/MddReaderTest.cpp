/*
 * Checks the reader of big-endian vertex cache files: an 8-byte header with the frame and vertex
 * counts, 4 bytes of time per frame, then blocks of 12 bytes per vertex. The constructor compares
 * the size of the file with the counts and refuses a bad file at once, after which the counts are
 * 0 and ReadBlock returns false. On a good file each ReadBlock call takes the next block in file
 * order, the rest block first if there is one. Files come from MddWriter, from stored data, or
 * byte by byte from the helpers here.
 */
#include "Geometry/MddReader.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Geometry/MddWriter.h"
#include "Support/TestFiles.h"

using namespace Plastivox;

namespace {

// Highest byte first, so 2 becomes 00 00 00 02. The braces build the string from four separate
// characters, which keeps the zero bytes. Bad headers can be made this way without the writer.
std::string BigEndian(std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Writes by length, so zero bytes are kept. The stream closes on return, so the file is complete
// before a reader opens it.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out{file, std::ios::binary};
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Vertex 2 of frame 1 is (1, -1, 2). Since y is the negated frame number, no two frames are alike
// and a skipped or swapped block shows up.
std::vector<Vector3> Frame(std::size_t vertices, int frame) {
    std::vector<Vector3> block(vertices);
    for (std::size_t i = 0; i != vertices; ++i)
        block[i] = Vector3{float(i) * 0.5f, -float(frame), float(i) * 0.25f + float(frame) * 1.5f};
    return block;
}

}  // namespace

TEST(MddReaderTest, ReadsTheGoldenFile) {
    MddReader reader{Plastivox::Test::DataFile("ExportTwoFrames.mdd"), true};
    ASSERT_TRUE(reader.IsOk()) << reader.Error();
    // The rest block is not counted: the file holds three blocks, and the reader reports two
    // frames.
    EXPECT_EQ(reader.FrameCount(), 2u);
    EXPECT_EQ(reader.VertexCount(), 2u);
    ASSERT_EQ(reader.Times().size(), 2u);
    EXPECT_FLOAT_EQ(reader.Times()[0], 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(reader.Times()[1], 2.0f / 30.0f);
    std::vector<Vector3> block(2);
    ASSERT_TRUE(reader.ReadBlock(block));
    // This first block is the rest shape; the two that follow are the same shape raised by 1 and
    // by 2 along Y.
    EXPECT_EQ(block[1], (Vector3{1.0f, 0.5f, -2.25f}));
    for (int frame = 1; frame <= 2; ++frame) {
        ASSERT_TRUE(reader.ReadBlock(block));
        EXPECT_EQ(block[0], (Vector3{0.0f, float(frame), 0.0f}));
        EXPECT_EQ(block[1], (Vector3{1.0f, 0.5f + float(frame), -2.25f}));
    }
    EXPECT_EQ(reader.BlocksLeft(), 0u);
    EXPECT_FALSE(reader.ReadBlock(block)) << "no block beyond the last";
}

TEST(MddReaderTest, WhatTheWriterWritesReadsBack) {
    const auto file = Plastivox::Test::ScratchDirectory() / "round.mdd";
    constexpr std::size_t V = 257;
    constexpr int F = 5;
    for (const bool rest : {true, false}) {
        SCOPED_TRACE(rest ? "with rest block" : "without rest block");
        // Both passes use the same path, so the second also needs Commit to replace an existing
        // file.
        MddWriter writer{file, F, V};
        for (int k = 0; k != F; ++k) writer.WriteTime(float(k) / 24.0f);
        // Frame -1 stands for the rest shape: its y of 1 occurs in none of the frames 0 to 4.
        if (rest) writer.WriteBlock(Frame(V, -1), {});
        for (int k = 0; k != F; ++k) writer.WriteBlock(Frame(V, k), {});
        ASSERT_EQ(writer.Commit(), "");

        MddReader reader{file, rest};
        ASSERT_TRUE(reader.IsOk()) << reader.Error();
        ASSERT_EQ(reader.FrameCount(), std::uint32_t{F});
        ASSERT_EQ(reader.VertexCount(), std::uint32_t{V});
        std::vector<Vector3> block(V);
        if (rest) {
            ASSERT_TRUE(reader.ReadBlock(block));
            EXPECT_EQ(block, Frame(V, -1));
        }
        for (int k = 0; k != F; ++k) {
            ASSERT_TRUE(reader.ReadBlock(block));
            EXPECT_EQ(block, Frame(V, k)) << "frame " << k;
        }
    }
}

TEST(MddReaderTest, FlipsChangeTheSignOnly) {
    const auto file = Plastivox::Test::ScratchDirectory() / "flip.mdd";
    MddWriter writer{file, 1, 2};
    writer.WriteTime(0.0f);
    writer.WriteBlock(std::vector<Vector3>{{1.0f, 0.0f, -2.0f}, {0.0f, 3.0f, 0.5f}}, {});
    ASSERT_EQ(writer.Commit(), "");
    MddReader reader{file, false};
    std::vector<Vector3> block(2);
    ASSERT_TRUE(reader.ReadBlock(block, MddAxisFlips{false, true, true}));
    EXPECT_EQ(block[0], (Vector3{1.0f, 0.0f, 2.0f}));
    // EXPECT_EQ treats 0 and -0 as equal, so only the sign bit shows that a zero was flipped, or,
    // for x below, that it was left alone.
    EXPECT_TRUE(std::signbit(block[0].y)) << "0 becomes -0";
    EXPECT_EQ(block[1], (Vector3{0.0f, -3.0f, -0.5f}));
    EXPECT_FALSE(std::signbit(block[1].x));
}

TEST(MddReaderTest, BadFilesAreRefusedBeforeAnythingIsRead) {
    const auto dir = Plastivox::Test::ScratchDirectory();
    const std::string block(24, '\0');  // two vertices
    struct Case {
        const char* Name;
        std::string Bytes;
        bool Rest;
        const char* Says;
    };
    // Each case breaks one size rule. "TruncatedBlock" needs 8 + 8 + 2 * 24 = 64 bytes and has 63,
    // so only one whole block is left. "MissingRestBlock" has those 64 bytes, but expecting a rest
    // block makes it three blocks, or 88 bytes.
    const Case kCases[] = {
        {"Empty", "", false, "fewer than the 8 of a header"},
        {"ShortHeader", std::string(5, '\0'), false, "fewer than the 8 of a header"},
        {"HugeFrameCount", BigEndian(0xFFFFFFFFu) + BigEndian(2), false, "cannot even hold their times"},
        // A negative count read as unsigned, with room for its times but not its blocks.
        {"HugeVertexCount", BigEndian(1) + BigEndian(0xFFFFFFFFu) + std::string(4, '\0') + block, false, "truncated"},
        {"TruncatedBlock", BigEndian(2) + BigEndian(2) + std::string(8, '\0') + block + block.substr(0, 23), false, "holds only 1"},
        {"MissingRestBlock", BigEndian(2) + BigEndian(2) + std::string(8, '\0') + block + block, true, "no rest block"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const auto file = dir / (std::string{c.Name} + ".mdd");
        WriteBytes(file, c.Bytes);
        MddReader reader{file, c.Rest};
        EXPECT_FALSE(reader.IsOk());
        EXPECT_NE(reader.Error().find(file.string()), std::string::npos) << reader.Error();
        EXPECT_NE(reader.Error().find(c.Says), std::string::npos) << reader.Error();
        // The counts stay 0 even where the header itself could be read, so a caller that sizes
        // buffers by them allocates nothing for a refused file.
        EXPECT_EQ(reader.FrameCount(), 0u);
        EXPECT_EQ(reader.VertexCount(), 0u);
        EXPECT_TRUE(reader.Times().empty());
        std::vector<Vector3> positions(2);
        EXPECT_FALSE(reader.ReadBlock(positions));
    }

    MddReader missing{dir / "none.mdd", true};
    EXPECT_FALSE(missing.IsOk());
    EXPECT_NE(missing.Error().find("none.mdd"), std::string::npos) << missing.Error();

    // A FIFO would block the open for ever: refused by its type before it is opened.
    ASSERT_EQ(::mkfifo((dir / "fifo.mdd").c_str(), 0600), 0);
    MddReader fifo{dir / "fifo.mdd", false};
    EXPECT_NE(fifo.Error().find("not a regular file"), std::string::npos) << fifo.Error();
}

TEST(MddReaderTest, ExactlyTheFrameBlocksWithARestBlockExpected) {
    // Two frames of two vertices and exactly two blocks: written without rest block, or with a
    // rest block counted in the header, as other programs write caches.
    const auto dir = Plastivox::Test::ScratchDirectory();
    const std::string block(24, '\0');
    WriteBytes(dir / "two.mdd", BigEndian(2) + BigEndian(2) + std::string(8, '\0') + block + block);
    MddReader rest{dir / "two.mdd", true};
    ASSERT_FALSE(rest.IsOk());
    // A reference into the reader, valid as long as "rest" lives.
    const std::string& error = rest.Error();
    for (const char* says : {"exactly 2 blocks", "has no rest block", "counts its rest block in its header",
                             "other programs", "with \"RestFrame\" off every block is read as a frame"})
        EXPECT_NE(error.find(says), std::string::npos) << says << "\n" << error;
    // What the message promises: with "RestFrame" off every block reads as a frame.
    MddReader frames{dir / "two.mdd", false};
    ASSERT_TRUE(frames.IsOk()) << frames.Error();
    std::vector<Vector3> positions(2);
    EXPECT_TRUE(frames.ReadBlock(positions));
    EXPECT_TRUE(frames.ReadBlock(positions));
    EXPECT_EQ(frames.BlocksLeft(), 0u);

    // Short by more than the rest block, or not a whole number of blocks: damage, not a layout
    // question, so no such advice.
    for (const std::string& body : {block, block + block + block.substr(0, 12)}) {
        WriteBytes(dir / "short.mdd", BigEndian(2) + BigEndian(2) + std::string(8, '\0') + body);
        MddReader shortFile{dir / "short.mdd", true};
        EXPECT_FALSE(shortFile.IsOk());
        EXPECT_EQ(shortFile.Error().find("RestFrame"), std::string::npos) << shortFile.Error();
    }
}

TEST(MddReaderTest, TrailingBlocksAndEmptyCaches) {
    const auto dir = Plastivox::Test::ScratchDirectory();
    // A file with a rest block read without one: the rest block is the first frame and the last
    // block is left unread.
    MddReader reader{Plastivox::Test::DataFile("ExportTwoFrames.mdd"), false};
    ASSERT_TRUE(reader.IsOk()) << reader.Error();
    std::vector<Vector3> block(2);
    ASSERT_TRUE(reader.ReadBlock(block));
    EXPECT_EQ(block[1], (Vector3{1.0f, 0.5f, -2.25f}));
    // Of three blocks in the file two count as frames and one has been read. BlocksLeft gives the
    // frames still to come, not the block left over at the end.
    EXPECT_EQ(reader.BlocksLeft(), 1u);

    // Asking for a block of another size fails the reader.
    std::vector<Vector3> wrong(3);
    EXPECT_FALSE(reader.ReadBlock(wrong));
    // The failure stays with the reader, although a block was still left to read.
    EXPECT_FALSE(reader.IsOk());

    // No frames at all, and a cache of a mesh without vertices.
    WriteBytes(dir / "none.mdd", BigEndian(0) + BigEndian(5));
    MddReader noFrames{dir / "none.mdd", false};
    EXPECT_TRUE(noFrames.IsOk()) << noFrames.Error();
    EXPECT_EQ(noFrames.BlocksLeft(), 0u);
    // Three times take 12 bytes and blocks without vertices take none, so the rest block asked for
    // can't be missing. Reading into an empty buffer fits the count and succeeds.
    WriteBytes(dir / "novertices.mdd", BigEndian(3) + BigEndian(0) + std::string(12, '\0'));
    MddReader noVertices{dir / "novertices.mdd", true};
    ASSERT_TRUE(noVertices.IsOk()) << noVertices.Error();
    std::vector<Vector3> empty;
    EXPECT_TRUE(noVertices.ReadBlock(empty));
}
