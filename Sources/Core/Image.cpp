/*
 * Turns encoded picture bytes into an Image2D and reduces a decoding failure to a false return
 * plus one message. LoadImage reads the file and hands its bytes to DecodeImage, which picks the
 * decoder from the leading bytes, not from the file name; whatever is neither PNG nor JPEG goes to
 * StbDecoder. The pixel budget is the one piece of shared mutable state: it is atomic, and a
 * decode reads it once as it starts, so a later change affects later decodes only.
 */
#include "Core/Image.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <new>
#include <span>

#include <fmt/format.h>

#include "Core/Assert.h"
#include "Core/JpegDecoder.h"
#include "Core/PngDecoder.h"
#include "Core/ReadableFile.h"
#include "Core/StbDecoder.h"

namespace Plastivox {

namespace {

// No picture the program shows comes near this; a larger file is a mistake or an attack.
constexpr std::uintmax_t kImageFileSizeLimit = std::uintmax_t{1} << 30;

// Returns false in every case, so a caller can report and leave in one statement. The message goes
// to *error or to stderr, not to both.
bool mFail(const std::string& name, const std::string& reason, std::string* error) {
    const std::string message = fmt::format("Cannot load image \"{}\": {}", name, reason.empty() ? "unknown reason" : reason);
    if (error != nullptr)
        *error = message;
    else
        fmt::print(stderr, "{}\n", message);
    return false;
}

// 268,435,456 pixels; an RGBA8 picture of that size takes 1 GiB.
std::atomic<std::uint64_t> gPixelBudget{std::uint64_t{16384} * 16384};

}  // namespace

// A channel is one byte or one float: RGB8 gives 3 and RGB32F gives 3 * 4 = 12.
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
    // Reached only by a value without a case above; a new enumerator left out of the switch would
    // count as 4 channels.
    return 4;
}

bool IsFloatingPoint(ImagePixelFormat format) {
    return format == ImagePixelFormat::RGB32F || format == ImagePixelFormat::RGBA32F;
}

Image2D::Image2D(ImagePixelFormat format, Vector2i size, std::vector<std::uint8_t> data)
    : mFormat{format}, mSize{size}, mData{std::move(data)} {
    PLASTIVOX_ASSERT(size.x >= 0 && size.y >= 0, "Image2D: negative size ({}, {})", size.x, size.y);
    // The sides are widened before multiplying because the byte count can exceed an int: 16384 x
    // 16384 RGBA32F pixels take 4 GiB.
    const std::size_t expected = ImagePixelSize(format) * static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y);
    PLASTIVOX_ASSERT(mData.size() == expected, "Image2D: expected {} bytes for a {}x{} image, got {}", expected, size.x,
                     size.y, mData.size());
}

const std::uint8_t* Image2D::Pixel(int x, int y) const {
    PLASTIVOX_ASSERT(x >= 0 && y >= 0 && x < mSize.x && y < mSize.y, "Image2D::Pixel(): ({}, {}) is outside the {}x{} image",
                     x, y, mSize.x, mSize.y);
    // In a 2x2 RGB8 image a row takes 6 bytes, so pixel (1, 1) starts at byte 1 * 6 + 1 * 3 = 9.
    return mData.data() + static_cast<std::size_t>(y) * RowSize() + static_cast<std::size_t>(x) * PixelSize();
}

bool LoadImage(const std::string& path, Image2D& out, std::string* error) {
    std::vector<char> bytes;
    if (std::string reason = ReadableFile::Read(path, bytes, kImageFileSizeLimit); !reason.empty())
        return mFail(path, reason, error);
    return DecodeImage(bytes.data(), bytes.size(), out, error, path);
}

// Relaxed order is enough here, since the number does not announce that other data is ready.
std::uint64_t ImagePixelBudget() { return gPixelBudget.load(std::memory_order_relaxed); }

void SetImagePixelBudget(std::uint64_t pixels) { gPixelBudget.store(pixels, std::memory_order_relaxed); }

bool DecodeImage(const void* data, std::size_t size, Image2D& out, std::string* error, const std::string& name) {
    if (size == 0) return mFail(name, "the file is empty", error);
    const std::span<const std::uint8_t> bytes{static_cast<const std::uint8_t*>(data), size};
    // A decoder that runs out of memory, or a message that cannot be formatted, must not end the
    // program: every failure becomes a message.
    try {
        // Decoding fills a local image, so a failure or an exception halfway leaves the caller's
        // picture as it was.
        Image2D decoded;
        std::string reason;
        if (PngDecoder::IsPng(bytes))
            reason = PngDecoder::Decode(bytes, ImagePixelBudget(), decoded);
        else if (JpegDecoder::IsJpeg(bytes))
            reason = JpegDecoder::Decode(bytes, ImagePixelBudget(), decoded);
        else
            reason = StbDecoder::Decode(bytes, ImagePixelBudget(), decoded);
        // An empty reason is the decoders' sign of success.
        if (!reason.empty()) return mFail(name, fmt::format("not a readable image ({})", reason), error);
        out = std::move(decoded);
        return true;
    } catch (const std::bad_alloc&) {
        return mFail(name, "not a readable image (out of memory)", error);
    } catch (const std::exception& e) {
        return mFail(name, fmt::format("not a readable image ({})", *e.what() ? e.what() : "unknown reason"), error);
    } catch (...) {
        return mFail(name, "not a readable image (unknown reason)", error);
    }
}

}  // namespace Plastivox
