// ImageTest.cpp: decoding of PNG, HDR and other files into Image2D, row order, pixel formats and
// the failure reports. The fixtures are written by the test itself with stb_image_write.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "Core/Image.h"
#include "Support/TestFiles.h"

namespace Plastivox {
namespace {

// A 2x3 picture with `channels` channels, written top row first as files store it: the byte of
// channel c of pixel (x, row) is 10 * row + 3 * x + c + 1, so every byte is distinct.
std::vector<std::uint8_t> TopDownPixels(int channels) {
    std::vector<std::uint8_t> out;
    for (int row = 0; row != 3; ++row)
        for (int x = 0; x != 2; ++x)
            for (int c = 0; c != channels; ++c) out.push_back(static_cast<std::uint8_t>(10 * row + 3 * x + c + 1));
    return out;
}

std::vector<char> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file{path, std::ios::binary};
    return {std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::ofstream file{path, std::ios::binary};
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An image that must not change when a load fails.
Image2D Sentinel() { return Image2D{ImagePixelFormat::R8, {1, 1}, {42}}; }

void ExpectSentinel(const Image2D& image) {
    EXPECT_EQ(image.Format(), ImagePixelFormat::R8);
    EXPECT_EQ(image.Size(), (Vector2i{1, 1}));
    ASSERT_EQ(image.Data().size(), 1u);
    EXPECT_EQ(image.Data()[0], 42);
}

TEST(ImageTest, EmptyImage) {
    const Image2D image;
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.Size(), (Vector2i{0, 0}));
    EXPECT_TRUE(image.Data().empty());
}

TEST(ImageTest, PixelFormatSizes) {
    struct Case { ImagePixelFormat Format; std::size_t Size; int Channels; bool Float; };
    const Case cases[] = {
        {ImagePixelFormat::R8, 1, 1, false},      {ImagePixelFormat::RG8, 2, 2, false},
        {ImagePixelFormat::RGB8, 3, 3, false},    {ImagePixelFormat::RGBA8, 4, 4, false},
        {ImagePixelFormat::RGB32F, 12, 3, true},  {ImagePixelFormat::RGBA32F, 16, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Format));
        EXPECT_EQ(ImagePixelSize(c.Format), c.Size);
        EXPECT_EQ(ImageChannelCount(c.Format), c.Channels);
        EXPECT_EQ(IsFloatingPoint(c.Format), c.Float);
    }
}

TEST(ImageDeathTest, DataOfTheWrongSizeAsserts) {
    EXPECT_DEATH((Image2D{ImagePixelFormat::RGB8, {2, 2}, std::vector<std::uint8_t>(11)}), "expected 12 bytes");
}

// Every 8-bit channel count keeps the file's format, and the first row is the bottom one.
TEST(ImageTest, LoadsPngInTheFilesFormatBottomRowFirst) {
    struct Case { const char* Name; int Channels; ImagePixelFormat Format; };
    const Case cases[] = {
        {"Grey", 1, ImagePixelFormat::R8},
        {"GreyAlpha", 2, ImagePixelFormat::RG8},
        {"Rgb", 3, ImagePixelFormat::RGB8},
        {"Rgba", 4, ImagePixelFormat::RGBA8},
    };
    const auto dir = Plastivox::Test::ScratchDirectory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = (dir / (std::string{c.Name} + ".png")).string();
        const std::vector<std::uint8_t> pixels = TopDownPixels(c.Channels);
        ASSERT_NE(stbi_write_png(path.c_str(), 2, 3, c.Channels, pixels.data(), 2 * c.Channels), 0);

        Image2D image;
        std::string error;
        ASSERT_TRUE(LoadImage(path, image, &error)) << error;
        EXPECT_TRUE(error.empty());
        EXPECT_EQ(image.Format(), c.Format);
        EXPECT_EQ(image.Size(), (Vector2i{2, 3}));
        ASSERT_EQ(image.Data().size(), pixels.size());
        EXPECT_EQ(image.RowSize(), std::size_t(2 * c.Channels));
        for (int y = 0; y != 3; ++y)
            for (int x = 0; x != 2; ++x)
                for (int ch = 0; ch != c.Channels; ++ch)
                    EXPECT_EQ(image.Pixel(x, y)[ch], 10 * (2 - y) + 3 * x + ch + 1) << "pixel " << x << ", " << y;
    }
}

TEST(ImageTest, LoadsHdrAsFloatRgb) {
    const auto dir = Plastivox::Test::ScratchDirectory();
    const std::string path = (dir / "sky.hdr").string();
    // Top row bright (values above 1 survive), bottom row dim.
    const float pixels[] = {4.0f, 2.0f, 1.0f, 8.0f, 0.5f, 0.25f,   // top
                            0.125f, 0.25f, 0.5f, 1.0f, 1.0f, 1.0f};  // bottom
    ASSERT_NE(stbi_write_hdr(path.c_str(), 2, 2, 3, pixels), 0);

    Image2D image;
    std::string error;
    ASSERT_TRUE(LoadImage(path, image, &error)) << error;
    EXPECT_EQ(image.Format(), ImagePixelFormat::RGB32F);
    EXPECT_EQ(image.Size(), (Vector2i{2, 2}));
    ASSERT_EQ(image.Data().size(), 2u * 2u * 3u * sizeof(float));
    float loaded[12];
    std::memcpy(loaded, image.Data().data(), sizeof loaded);
    // Radiance files share one exponent per pixel, so only the brightest channel is exact.
    const float expected[] = {0.125f, 0.25f, 0.5f, 1.0f, 1.0f, 1.0f, 4.0f, 2.0f, 1.0f, 8.0f, 0.5f, 0.25f};
    for (int i = 0; i != 12; ++i) EXPECT_NEAR(loaded[i], expected[i], expected[i] * 0.02f) << "float " << i;
}

TEST(ImageTest, LoadsOtherStbFormats) {
    const auto dir = Plastivox::Test::ScratchDirectory();
    const std::vector<std::uint8_t> pixels = TopDownPixels(3);
    const std::string bmp = (dir / "picture.bmp").string();
    const std::string tga = (dir / "picture.tga").string();
    ASSERT_NE(stbi_write_bmp(bmp.c_str(), 2, 3, 3, pixels.data()), 0);
    ASSERT_NE(stbi_write_tga(tga.c_str(), 2, 3, 3, pixels.data()), 0);
    for (const std::string& path : {bmp, tga}) {
        SCOPED_TRACE(path);
        Image2D image;
        std::string error;
        ASSERT_TRUE(LoadImage(path, image, &error)) << error;
        EXPECT_EQ(image.Format(), ImagePixelFormat::RGB8);
        EXPECT_EQ(image.Size(), (Vector2i{2, 3}));
        EXPECT_EQ(image.Pixel(1, 0)[2], 10 * 2 + 3 + 2 + 1);
    }
}

TEST(ImageTest, DecodesFromMemory) {
    const auto dir = Plastivox::Test::ScratchDirectory();
    const std::string path = (dir / "memory.png").string();
    const std::vector<std::uint8_t> pixels = TopDownPixels(4);
    ASSERT_NE(stbi_write_png(path.c_str(), 2, 3, 4, pixels.data(), 8), 0);
    const std::vector<char> bytes = ReadBytes(path);

    Image2D image;
    ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), image));
    EXPECT_EQ(image.Format(), ImagePixelFormat::RGBA8);
    EXPECT_EQ(image.Pixel(0, 2)[0], 1);  // top-left of the picture
}

TEST(ImageTest, FailuresReportAndLeaveTheImageUnchanged) {
    const auto dir = Plastivox::Test::ScratchDirectory();
    const std::vector<std::uint8_t> pixels = TopDownPixels(3);
    const std::string good = (dir / "good.png").string();
    ASSERT_NE(stbi_write_png(good.c_str(), 2, 3, 3, pixels.data(), 6), 0);
    const std::vector<char> goodBytes = ReadBytes(good);

    const auto corrupt = dir / "corrupt.png";
    WriteBytes(corrupt, {'\x89', 'P', 'N', 'G', 'n', 'o', 't', ' ', 'r', 'e', 'a', 'l', 'l', 'y'});
    const auto truncated = dir / "truncated.png";
    WriteBytes(truncated, std::vector<char>(goodBytes.begin(), goodBytes.begin() + goodBytes.size() / 2));
    const auto text = dir / "notes.png";
    WriteBytes(text, {'h', 'e', 'l', 'l', 'o', '\n'});
    const auto empty = dir / "empty.png";
    WriteBytes(empty, {});

    struct Case { const char* Name; std::string Path; const char* Reason; };
    const Case cases[] = {
        {"Missing", (dir / "missing.png").string(), "does not exist"},
        {"Directory", dir.string(), "it is a folder, not a file"},
        {"Empty", empty.string(), "empty"},
        {"Corrupt", corrupt.string(), "not a readable image"},
        {"Truncated", truncated.string(), "not a readable image"},
        {"NotAnImage", text.string(), "not a readable image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Image2D image = Sentinel();
        std::string error;
        EXPECT_FALSE(LoadImage(c.Path, image, &error));
        EXPECT_NE(error.find("\"" + c.Path + "\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
        ExpectSentinel(image);
    }

    Image2D image = Sentinel();
    std::string error;
    EXPECT_FALSE(DecodeImage(goodBytes.data(), 20, image, &error, "Icons/broken.png"));
    EXPECT_NE(error.find("\"Icons/broken.png\""), std::string::npos) << error;
    ExpectSentinel(image);
}

TEST(ImageTest, FailureWithoutAnErrorStringGoesToTheErrorOutput) {
    Image2D image = Sentinel();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadImage("/nonexistent/dir/picture.png", image));
    const std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("/nonexistent/dir/picture.png"), std::string::npos) << output;
    ExpectSentinel(image);
}

}  // namespace
}  // namespace Plastivox
