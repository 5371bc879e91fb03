#include "Core/StbDecoder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_HDR
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace Plastivox {

namespace {

enum class StbFormat { Bmp, Tga, Hdr };

struct StbFree {
    void operator()(void* pixels) const { stbi_image_free(pixels); }
};

std::uint32_t Le16(const std::uint8_t* p) { return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8); }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

const char* ShortOfPixels() { return "the file holds fewer pixels than its header announces"; }

// BMP: the pixel rows start at the header's offset, each padded to four bytes.
std::string CheckBmp(std::span<const std::uint8_t> b, std::uint64_t width, std::uint64_t height) {
    if (b.size() < 30) return "the file ends inside its header";
    const std::uint64_t offset = Le32(&b[10]);
    const std::uint32_t headerSize = Le32(&b[14]);
    const std::uint32_t bits = headerSize == 12 ? Le16(&b[24]) : Le16(&b[28]);
    // stb_image reads any compression code but the two run-length ones as uncompressed, so a
    // damaged code must be refused here.
    if (headerSize != 12) {
        if (b.size() < 34) return "the file ends inside its header";
        const std::uint32_t compression = Le32(&b[30]);
        if (compression != 0 && compression != 3 && compression != 6) return "an unsupported BMP compression";
    }
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return "an unsupported BMP bit depth";
    const std::uint64_t rowBytes = (width * bits + 31) / 32 * 4;
    if (offset > b.size() || rowBytes * height > b.size() - offset) return ShortOfPixels();
    return {};
}

// TGA: header, image id and colour map, then the pixels: raw, or run-length packets (a count
// byte, then one pixel repeated or up to 128 raw ones), walked here without decoding them.
std::string CheckTga(std::span<const std::uint8_t> b, std::uint64_t width, std::uint64_t height) {
    if (b.size() < 18) return "the file ends inside its header";
    const std::uint64_t mapBytes = b[1] == 1 ? std::uint64_t{Le16(&b[5])} * ((b[7] + 7u) / 8u) : 0;
    const std::uint64_t start = 18 + std::uint64_t{b[0]} + mapBytes;
    const std::uint64_t pixelBytes = (b[16] + 7u) / 8u;
    const std::uint64_t pixels = width * height;
    if (start > b.size()) return ShortOfPixels();
    const std::uint64_t available = b.size() - start;
    switch (b[2]) {
        case 1: case 2: case 3:
            return pixels * pixelBytes > available ? ShortOfPixels() : std::string{};
        case 9: case 10: case 11: {
            std::uint64_t at = start;
            for (std::uint64_t done = 0; done < pixels;) {
                if (at >= b.size()) return ShortOfPixels();
                const std::uint8_t packet = b[at++];
                const std::uint64_t count = std::min<std::uint64_t>((packet & 0x7Fu) + 1u, pixels - done);
                const std::uint64_t bytes = (packet & 0x80u) != 0 ? pixelBytes : count * pixelBytes;
                if (bytes > b.size() - at) return ShortOfPixels();
                at += bytes;
                done += count;
            }
            return {};
        }
        default: return "an unsupported TGA image type";
    }
}

// Radiance HDR: text header up to an empty line, the resolution line, then the scanlines, walked
// here as stb_image reads them: four bytes a pixel ("flat"), or per scanline a four-byte marker
// and for each of the four channels packets of a run (count above 128, one value) or of up to
// 128 literal values. At a scanline without the marker stb_image starts over, reading the whole
// picture as flat pixels from there.
std::string CheckHdr(std::span<const std::uint8_t> b, std::uint64_t width, std::uint64_t height) {
    const std::string_view text{reinterpret_cast<const char*>(b.data()), b.size()};
    const std::size_t blank = text.find("\n\n");
    if (blank == std::string_view::npos) return "the file ends inside its header";
    const std::size_t resolutionEnd = text.find('\n', blank + 2);
    if (resolutionEnd == std::string_view::npos) return ShortOfPixels();
    std::uint64_t at = resolutionEnd + 1;
    const auto flatFrom = [&](std::uint64_t pixelsLeft) {
        return pixelsLeft * 4 > b.size() - at ? ShortOfPixels() : std::string{};
    };
    if (width < 8 || width >= 32768) return flatFrom(width * height);
    for (std::uint64_t y = 0; y != height; ++y) {
        if (b.size() - at < 4) return ShortOfPixels();
        // stb_image then decodes the whole picture again as flat pixels from here.
        if (b[at] != 2 || b[at + 1] != 2 || (b[at + 2] & 0x80u) != 0) return flatFrom(width * height);
        if ((std::uint64_t{b[at + 2]} << 8 | b[at + 3]) != width) return "a scanline of the wrong length";
        at += 4;
        for (int channel = 0; channel != 4; ++channel)
            for (std::uint64_t done = 0; done < width;) {
                if (at >= b.size()) return ShortOfPixels();
                const std::uint8_t count = b[at++];
                const std::uint64_t run = count > 128 ? count - 128u : count;
                if (run == 0 || run > width - done) return "bad run-length data";
                const std::uint64_t bytes = count > 128 ? 1 : run;
                if (bytes > b.size() - at) return ShortOfPixels();
                at += bytes;
                done += run;
            }
    }
    return {};
}

std::string Reason() {
    const char* reason = stbi_failure_reason();
    return reason != nullptr && *reason != '\0' ? reason : "unknown reason";
}

}  // namespace

std::string StbDecoder::Decode(std::span<const std::uint8_t> bytes, std::uint64_t pixelBudget, Image2D& out) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return "the file is too large";
    const auto* data = bytes.data();
    const int length = static_cast<int>(bytes.size());
    StbFormat format;
    {
        stbi__context context;
        stbi__start_mem(&context, data, length);
        if (stbi__hdr_test(&context))
            format = StbFormat::Hdr;
        else if (stbi__start_mem(&context, data, length), stbi__bmp_test(&context))
            format = StbFormat::Bmp;
        else if (stbi__start_mem(&context, data, length), stbi__tga_test(&context))
            format = StbFormat::Tga;
        else
            return "not an image format the program reads";
    }

    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return Reason();
    if (width <= 0 || height <= 0) return "the image has no pixels";
    const auto w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
    if (w * h > pixelBudget)
        return fmt::format("the image is {}x{} pixels, more than the limit of {} pixels", width, height, pixelBudget);
    const std::string shortfall = format == StbFormat::Bmp   ? CheckBmp(bytes, w, h)
                                  : format == StbFormat::Tga ? CheckTga(bytes, w, h)
                                                             : CheckHdr(bytes, w, h);
    if (!shortfall.empty()) return shortfall;

    // stb_image hands out rows top-down; ours go bottom-up. The flip is done here rather than
    // with stbi_set_flip_vertically_on_load, whose setting is global to the process.
    const auto flipped = [&](const std::uint8_t* pixels, std::size_t rowSize) {
        std::vector<std::uint8_t> rows(rowSize * h);
        for (std::uint64_t y = 0; y != h; ++y) std::memcpy(rows.data() + y * rowSize, pixels + (h - 1 - y) * rowSize, rowSize);
        return rows;
    };
    int gotWidth = 0, gotHeight = 0, gotChannels = 0;
    if (format == StbFormat::Hdr) {
        const bool alpha = channels == 2 || channels == 4;
        std::unique_ptr<float, StbFree> pixels{
            stbi_loadf_from_memory(data, length, &gotWidth, &gotHeight, &gotChannels, alpha ? 4 : 3)};
        if (!pixels) return Reason();
        if (gotWidth != width || gotHeight != height) return "the image changed size while it was decoded";
        const ImagePixelFormat pixelFormat = alpha ? ImagePixelFormat::RGBA32F : ImagePixelFormat::RGB32F;
        out = Image2D{pixelFormat, Vector2i{width, height},
                      flipped(reinterpret_cast<const std::uint8_t*>(pixels.get()), ImagePixelSize(pixelFormat) * w)};
        return {};
    }
    std::unique_ptr<stbi_uc, StbFree> pixels{stbi_load_from_memory(data, length, &gotWidth, &gotHeight, &gotChannels, 0)};
    if (!pixels) return Reason();
    if (gotWidth != width || gotHeight != height) return "the image changed size while it was decoded";
    static constexpr ImagePixelFormat kFormats[] = {ImagePixelFormat::R8, ImagePixelFormat::RG8, ImagePixelFormat::RGB8,
                                                    ImagePixelFormat::RGBA8};
    if (gotChannels < 1 || gotChannels > 4) return fmt::format("unsupported channel count {}", gotChannels);
    const ImagePixelFormat pixelFormat = kFormats[gotChannels - 1];
    out = Image2D{pixelFormat, Vector2i{width, height}, flipped(pixels.get(), ImagePixelSize(pixelFormat) * w)};
    return {};
}

}  // namespace Plastivox
