// Image.h: class Plastivox::Image2D, a decoded 2D picture (pixel format, size, bytes), and the
// functions that decode image files and in-memory files into it: PNG with libpng, JPEG with
// libjpeg-turbo, BMP, TGA and Radiance HDR with stb_image after checks of the file's size
// against its header. Other formats are refused.
//
// Rows are stored bottom-up (the first row is the bottom of the picture, as GL textures expect)
// and tightly packed (no row padding). The pixel format is the one the file has: grey,
// grey-alpha, RGB or RGBA with 8 bits per channel, or float RGB for Radiance HDR files.
// Files with 16 bits per channel are reduced to 8 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Core/Math.h"

namespace Plastivox {

enum class ImagePixelFormat {
    R8,       // grey
    RG8,      // grey and alpha
    RGB8,
    RGBA8,
    RGB32F,   // HDR
    RGBA32F,  // HDR with alpha
};

// Bytes per pixel of the format.
std::size_t ImagePixelSize(ImagePixelFormat format);
// Channels per pixel of the format (1 to 4).
int ImageChannelCount(ImagePixelFormat format);
bool IsFloatingPoint(ImagePixelFormat format);

class Image2D {
public:
    // The empty image: size (0, 0), RGBA8, no bytes.
    Image2D() = default;
    // Asserts that data holds exactly size.x * size.y pixels of the format.
    Image2D(ImagePixelFormat format, Vector2i size, std::vector<std::uint8_t> data);

    ImagePixelFormat Format() const { return mFormat; }
    Vector2i Size() const { return mSize; }
    bool IsEmpty() const { return mSize.x == 0 || mSize.y == 0; }
    std::size_t PixelSize() const { return ImagePixelSize(mFormat); }
    std::size_t RowSize() const { return PixelSize() * static_cast<std::size_t>(mSize.x); }

    // All pixels, row after row from the bottom.
    const std::vector<std::uint8_t>& Data() const { return mData; }
    std::uint8_t* MutableData() { return mData.data(); }

    // The first byte of pixel (x, y), y counted from the bottom row. Asserts the position is inside.
    const std::uint8_t* Pixel(int x, int y) const;

private:
    ImagePixelFormat mFormat = ImagePixelFormat::RGBA8;
    Vector2i mSize{0, 0};
    std::vector<std::uint8_t> mData;
};

// The largest picture, in pixels, that decoding accepts (16384 x 16384 unless set): a larger one
// is refused with a message before any pixel memory is taken, whatever its file's size.
std::uint64_t ImagePixelBudget();
void SetImagePixelBudget(std::uint64_t pixels);

// Loads the image file at path into out. On failure out is left unchanged, the function returns
// false and the message, which names the file and the reason, goes to *error, or to the error
// output when error is null. The path must name a regular file of at most 1 GiB. No exception
// leaves either function.
bool LoadImage(const std::string& path, Image2D& out, std::string* error = nullptr);

// The same for a whole file held in memory (a compiled-in resource, for instance); name is what
// the message calls it.
bool DecodeImage(const void* data, std::size_t size, Image2D& out, std::string* error = nullptr,
                 const std::string& name = "<memory>");

}  // namespace Plastivox
