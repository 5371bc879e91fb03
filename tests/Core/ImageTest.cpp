// ImageTest.cpp: decoding of PNG, HDR and other files into Image2D, row order, pixel formats and
// the failure reports. The fixtures are written by the test itself with stb_image_write.
#include <algorithm>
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

TEST(ImageTest, LoadsJpegBottomRowFirst) {
    // 16 x 16, the top half white and the bottom half black: blocks a lossy file keeps apart.
    std::vector<std::uint8_t> pixels(16 * 16 * 3, 0);
    std::fill(pixels.begin(), pixels.begin() + 8 * 16 * 3, std::uint8_t{255});
    const auto path = Plastivox::Test::ScratchDirectory() / "picture.jpg";
    ASSERT_NE(stbi_write_jpg(path.c_str(), 16, 16, 3, pixels.data(), 95), 0);
    Image2D image;
    std::string error;
    ASSERT_TRUE(LoadImage(path.string(), image, &error)) << error;
    EXPECT_EQ(image.Format(), ImagePixelFormat::RGB8);
    EXPECT_EQ(image.Size(), (Vector2i{16, 16}));
    EXPECT_LT(image.Pixel(3, 0)[0], 20) << "the bottom row comes first";
    EXPECT_GT(image.Pixel(3, 15)[0], 235);
}

// Files that crashed or fooled the decoders, or that announce more than the budget allows: each
// is refused with its reason and the caller's image stays as it was.
TEST(ImageTest, DamagedAndOversizedFilesAreRefused) {
    const auto dir = Plastivox::Test::ScratchDirectory();
    const std::vector<std::uint8_t> pixels = TopDownPixels(3);
    const auto write = [&](const char* name, auto writer) {
        const auto path = dir / name;
        EXPECT_NE(writer(path.c_str()), 0);
        return ReadBytes(path);
    };
    const std::vector<char> png = write("good.png", [&](const char* p) { return stbi_write_png(p, 2, 3, 3, pixels.data(), 6); });
    const std::vector<char> bmp = write("good.bmp", [&](const char* p) { return stbi_write_bmp(p, 2, 3, 3, pixels.data()); });
    const std::vector<char> tga = write("good.tga", [&](const char* p) { return stbi_write_tga(p, 2, 3, 3, pixels.data()); });
    const std::vector<char> jpg = write("good.jpg", [&](const char* p) { return stbi_write_jpg(p, 2, 3, 3, pixels.data(), 90); });
    const float hdrPixels[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<char> hdr = write("good.hdr", [&](const char* p) { return stbi_write_hdr(p, 2, 3, 3, hdrPixels); });

    const auto patched = [](std::vector<char> bytes, std::size_t at, std::vector<char> with) {
        std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    const auto cut = [](const std::vector<char>& bytes, std::size_t size) {
        return std::vector<char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    // An uncompressed 24-bit TGA header announcing 20042 x 27649 pixels (beyond the budget), and
    // 33 bytes; the same announcing 10000 x 10000 (within it).
    std::vector<char> hugeTga(51, '\x11');
    std::fill(hugeTga.begin(), hugeTga.begin() + 18, '\0');
    hugeTga[2] = 2;
    hugeTga[12] = '\x4A', hugeTga[13] = '\x4E', hugeTga[14] = '\x01', hugeTga[15] = '\x6C', hugeTga[16] = 24;
    std::vector<char> bigTga = hugeTga;
    bigTga[12] = '\x10', bigTga[13] = '\x27', bigTga[14] = '\x10', bigTga[15] = '\x27';
    const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 3 +X 2\n";

    struct Case {
        const char* Name;
        std::vector<char> Bytes;
        const char* Reason;
    };
    const Case cases[] = {
        // The first chunk after the signature is IHDR, its length at byte 8.
        {"PngChunkOfLength0xFFFFFFFF", patched(png, 8, {'\xFF', '\xFF', '\xFF', '\xFF'}), "not a readable image ("},
        {"PngTruncated", cut(png, png.size() - 10), "not a readable image ("},
        {"TgaAnnouncingAGiantPicture", hugeTga, "the image is 20042x27649 pixels, more than the limit of 268435456 pixels"},
        {"TgaAnnouncingABigPicture", bigTga, "fewer pixels than its header announces"},
        {"TgaTruncated", cut(tga, tga.size() - 5), "fewer pixels than its header announces"},
        {"BmpOfWidthZero", patched(bmp, 18, {0, 0, 0, 0}), "not a readable image ("},
        {"BmpOfHeightZero", patched(bmp, 22, {0, 0, 0, 0}), "not a readable image ("},
        {"BmpTruncated", cut(bmp, bmp.size() - 3), "fewer pixels than its header announces"},
        {"HdrWithoutPixels", std::vector<char>(header.begin(), header.end()), "fewer pixels than its header announces"},
        {"HdrTruncated", cut(hdr, hdr.size() - 4), "fewer pixels than its header announces"},
        {"Jpeg13Bytes", cut(jpg, 13), "not a readable image ("},
        {"JpegTruncated", cut(jpg, jpg.size() / 2), "not a readable image ("},
        {"Gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, "not an image format the program reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Image2D image = Sentinel();
        std::string error;
        EXPECT_FALSE(DecodeImage(c.Bytes.data(), c.Bytes.size(), image, &error, c.Name));
        EXPECT_NE(error.find(std::string{"Cannot load image \""} + c.Name + "\": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
        EXPECT_EQ(error.find("()"), std::string::npos) << "a reason is always given: " << error;
        ExpectSentinel(image);
    }

    // Every format checks the budget before it decodes; the pictures above have six pixels.
    const std::uint64_t budget = ImagePixelBudget();
    SetImagePixelBudget(5);
    for (const auto* bytes : {&png, &bmp, &tga, &jpg, &hdr}) {
        Image2D image = Sentinel();
        std::string error;
        EXPECT_FALSE(DecodeImage(bytes->data(), bytes->size(), image, &error));
        EXPECT_NE(error.find("the image is 2x3 pixels, more than the limit of 5 pixels"), std::string::npos) << error;
        ExpectSentinel(image);
    }
    SetImagePixelBudget(6);
    for (const auto* bytes : {&png, &bmp, &tga, &jpg, &hdr}) {
        Image2D image;
        std::string error;
        EXPECT_TRUE(DecodeImage(bytes->data(), bytes->size(), image, &error)) << error;
        EXPECT_EQ(image.Size(), (Vector2i{2, 3}));
    }
    SetImagePixelBudget(budget);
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
