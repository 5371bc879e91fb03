#include "Core/Image.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <fmt/format.h>
#include <stb/stb_image.h>

#include "Core/Assert.h"
#include "Core/ReadableFile.h"

namespace Plastivox {

namespace {

// No picture the program shows comes near this; a larger file is a mistake or an attack.
constexpr std::uintmax_t kImageFileSizeLimit = std::uintmax_t{1} << 30;

struct StbFree {
    void operator()(void* pixels) const { stbi_image_free(pixels); }
};

bool mFail(const std::string& name, const std::string& reason, std::string* error) {
    const std::string message = fmt::format("Cannot load image \"{}\": {}", name, reason);
    if (error != nullptr)
        *error = message;
    else
        fmt::print(stderr, "{}\n", message);
    return false;
}

// stb_image hands out rows top-down; ours go bottom-up. The flip is done here rather than with
// stbi_set_flip_vertically_on_load, whose setting is global to the process.
std::vector<std::uint8_t> mFlippedRows(const std::uint8_t* pixels, std::size_t rowSize, int rows) {
    std::vector<std::uint8_t> out(rowSize * static_cast<std::size_t>(rows));
    for (int y = 0; y != rows; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * rowSize,
                    pixels + static_cast<std::size_t>(rows - 1 - y) * rowSize, rowSize);
    return out;
}

}  // namespace

std::size_t ImagePixelSize(ImagePixelFormat format) {
    const std::size_t channels = static_cast<std::size_t>(ImageChannelCount(format));
    return IsFloatingPoint(format) ? channels * sizeof(float) : channels;
}

int ImageChannelCount(ImagePixelFormat format) {
    switch (format) {
        case ImagePixelFormat::R8: return 1;
        case ImagePixelFormat::RG8: return 2;
        case ImagePixelFormat::RGB8:
        case ImagePixelFormat::RGB32F: return 3;
        case ImagePixelFormat::RGBA8:
        case ImagePixelFormat::RGBA32F: return 4;
    }
    return 4;
}

bool IsFloatingPoint(ImagePixelFormat format) {
    return format == ImagePixelFormat::RGB32F || format == ImagePixelFormat::RGBA32F;
}

Image2D::Image2D(ImagePixelFormat format, Vector2i size, std::vector<std::uint8_t> data)
    : mFormat{format}, mSize{size}, mData{std::move(data)} {
    PLASTIVOX_ASSERT(size.x >= 0 && size.y >= 0, "Image2D: negative size ({}, {})", size.x, size.y);
    const std::size_t expected = ImagePixelSize(format) * static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y);
    PLASTIVOX_ASSERT(mData.size() == expected, "Image2D: expected {} bytes for a {}x{} image, got {}", expected, size.x,
                     size.y, mData.size());
}

const std::uint8_t* Image2D::Pixel(int x, int y) const {
    PLASTIVOX_ASSERT(x >= 0 && y >= 0 && x < mSize.x && y < mSize.y, "Image2D::Pixel(): ({}, {}) is outside the {}x{} image",
                     x, y, mSize.x, mSize.y);
    return mData.data() + static_cast<std::size_t>(y) * RowSize() + static_cast<std::size_t>(x) * PixelSize();
}

bool LoadImage(const std::string& path, Image2D& out, std::string* error) {
    std::vector<char> bytes;
    if (std::string reason = ReadableFile::Read(path, bytes, kImageFileSizeLimit); !reason.empty())
        return mFail(path, reason, error);
    return DecodeImage(bytes.data(), bytes.size(), out, error, path);
}

bool DecodeImage(const void* data, std::size_t size, Image2D& out, std::string* error, const std::string& name) {
    if (size == 0) return mFail(name, "the file is empty", error);
    if (size > static_cast<std::size_t>(INT_MAX)) return mFail(name, "the file is too large", error);
    const auto* bytes = static_cast<const stbi_uc*>(data);
    const int length = static_cast<int>(size);

    int width = 0, height = 0, channels = 0;
    if (stbi_is_hdr_from_memory(bytes, length)) {
        int fileChannels = 0;
        if (!stbi_info_from_memory(bytes, length, &width, &height, &fileChannels))
            return mFail(name, fmt::format("not a readable image ({})", stbi_failure_reason()), error);
        const bool alpha = fileChannels == 2 || fileChannels == 4;
        std::unique_ptr<float, StbFree> pixels{stbi_loadf_from_memory(bytes, length, &width, &height, &channels, alpha ? 4 : 3)};
        if (!pixels) return mFail(name, fmt::format("not a readable image ({})", stbi_failure_reason()), error);
        const ImagePixelFormat format = alpha ? ImagePixelFormat::RGBA32F : ImagePixelFormat::RGB32F;
        const std::size_t rowSize = ImagePixelSize(format) * static_cast<std::size_t>(width);
        out = Image2D{format, Vector2i{width, height},
                      mFlippedRows(reinterpret_cast<const std::uint8_t*>(pixels.get()), rowSize, height)};
        return true;
    }

    std::unique_ptr<stbi_uc, StbFree> pixels{stbi_load_from_memory(bytes, length, &width, &height, &channels, 0)};
    if (!pixels) return mFail(name, fmt::format("not a readable image ({})", stbi_failure_reason()), error);
    ImagePixelFormat format;
    switch (channels) {
        case 1: format = ImagePixelFormat::R8; break;
        case 2: format = ImagePixelFormat::RG8; break;
        case 3: format = ImagePixelFormat::RGB8; break;
        case 4: format = ImagePixelFormat::RGBA8; break;
        default: return mFail(name, fmt::format("unsupported channel count {}", channels), error);
    }
    const std::size_t rowSize = ImagePixelSize(format) * static_cast<std::size_t>(width);
    out = Image2D{format, Vector2i{width, height}, mFlippedRows(pixels.get(), rowSize, height)};
    return true;
}

}  // namespace Plastivox
