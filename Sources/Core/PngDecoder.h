// PngDecoder.h: struct Plastivox::PngDecoder, PNG files decoded with libpng into Image2D.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "Core/Image.h"

namespace Plastivox {

struct PngDecoder {
    // Whether the bytes start with the PNG signature.
    static bool IsPng(std::span<const std::uint8_t> bytes);

    // Decodes a whole PNG file: grey, grey-alpha, RGB or RGBA with 8 bits per channel (palettes
    // and transparency chunks expanded, 16 bits reduced to 8, smaller depths widened), rows
    // bottom-up. The size is checked against `pixelBudget` before any pixel memory is taken.
    // Returns an empty string and sets `out`, or returns the reason and leaves `out` alone.
    static std::string Decode(std::span<const std::uint8_t> bytes, std::uint64_t pixelBudget, Image2D& out);
};

}  // namespace Plastivox
