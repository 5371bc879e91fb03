// SMAATablesTest.cpp: the generated SMAA lookup tables: sizes, known texels, unused regions, and
// byte equality with the published tables when the reference folder is present.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "Shaders/SMAATables.h"

namespace Plastivox {
namespace {

// Checks the two lookup tables as flat byte arrays: by size, by single texels, and byte for byte
// against files on disk. The area table stores two bytes per texel, row after row, so AreaAt(49,
// 49, 1) reads byte 2 x (160 x 49 + 49) + 1 = 15779, with no range check; the search table stores
// one. The file comparison needs its folder, while the other tests run without it.
std::uint8_t AreaAt(int x, int y, int channel) {
    return SMAATables::Area()[2 * std::size_t(SMAATables::AreaWidth * y + x) + std::size_t(channel)];
}

TEST(SMAATablesTest, Sizes) {
    // 160 x 560 texels of 2 bytes here, 64 x 16 texels of 1 byte below.
    EXPECT_EQ(SMAATables::Area().size(), 179200u);
    EXPECT_EQ(SMAATables::Search().size(), 1024u);
}

TEST(SMAATablesTest, KnownAreaTexels) {
    struct Case {
        const char* Name;
        int X, Y;
        int R, G;
    };
    // Each offset row is 80 texels high: DiagPattern3Offset1 is the texel of DiagPattern3 one row
    // down, 42 + 80 = 122.
    constexpr Case cases[] = {
        {"OrthoPattern1Crossing", 48, 0, 31, 0},     {"OrthoPattern1Trapezoid", 49, 2, 63, 0},
        {"OrthoPattern3Smoothed", 49, 49, 68, 0},    {"OrthoPattern6", 16, 48, 31, 31},
        {"OrthoPattern7", 66, 51, 0, 45},            {"OrthoPattern8Truncated", 3, 16, 0, 114},
        {"OrthoOffsetMinusQuarter", 48, 80, 47, 0},  {"OrthoOffsetPlusQuarter6", 17, 209, 2, 39},
        {"DiagPattern0", 80, 0, 64, 61},             {"DiagPattern3", 102, 42, 131, 0},
        {"DiagPattern3Offset1", 102, 122, 221, 0},   {"DiagPattern12", 121, 20, 0, 123},
        {"Unused", 120, 450, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(AreaAt(c.X, c.Y, 0), c.R);
        EXPECT_EQ(AreaAt(c.X, c.Y, 1), c.G);
    }
    // The diagonal half below the five offset rows is never addressed.
    for (int y = 400; y < SMAATables::AreaHeight; y += 7) {
        // The OR is 0 only when both channels are 0. The steps of 7 and 3 sample the region
        // instead of reading every texel.
        for (int x = 80; x < 160; x += 3) ASSERT_EQ(AreaAt(x, y, 0) | AreaAt(x, y, 1), 0) << x << ", " << y;
    }
}

TEST(SMAATablesTest, KnownSearchTexels) {
    struct Case {
        int X, Row;
        int Value;
    };
    // Row 0 is the line with all four edges set: the left search goes on 2 pixels unless a
    // crossing edge stops it; 2 and 63 are crossing values no fetch can give.
    constexpr Case cases[] = {{0, 0, 254}, {1, 0, 254}, {2, 0, 0}, {3, 0, 127}, {33, 0, 254},
                              {34, 0, 127}, {63, 0, 0}, {0, 2, 0}, {0, 7, 127}};
    for (const Case& c : cases) {
        EXPECT_EQ(SMAATables::Search()[std::size_t(c.Row * SMAATables::SearchWidth + c.X)], c.Value)
            << c.X << ", " << c.Row;
    }
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps line-end bytes unchanged. A file that cannot be opened gives an empty
    // vector, which then fails the size check in ExpectBytesEqual.
    std::ifstream in{path, std::ios::binary};
    return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

void ExpectBytesEqual(std::span<const std::uint8_t> generated, const std::vector<std::uint8_t>& reference,
                      int width, int channels) {
    // This has to be fatal: the loop indexes generated by the length of reference.
    ASSERT_EQ(generated.size(), reference.size());
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        if (generated[i] == reference[i]) continue;
        if (differing++ == 0) first = i;
    }
    // Turns the byte index back into a position: byte 15779 of the area table is texel 7889, so x
    // 49, y 49, channel 1.
    const std::size_t texel = first / std::size_t(channels);
    EXPECT_EQ(differing, 0u) << "first at x " << texel % std::size_t(width) << ", y " << texel / std::size_t(width)
                             << ", channel " << first % std::size_t(channels) << ": got " << int(generated[first])
                             << ", want " << int(reference[first]);
}

TEST(SMAATablesTest, EqualThePublishedTables) {
    const std::filesystem::path folder{PLASTIVOX_SMAA_REFERENCE};
    // Only a missing folder skips the test; a file missing inside it is a failure.
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no SMAA reference tables at " << folder;
    ExpectBytesEqual(SMAATables::Area(), ReadFile(folder / "AreaTex-160x560-RG8.bin"), SMAATables::AreaWidth, 2);
    ExpectBytesEqual(SMAATables::Search(), ReadFile(folder / "SearchTex-64x16-R8.bin"), SMAATables::SearchWidth, 1);
}

}  // namespace
}  // namespace Plastivox
