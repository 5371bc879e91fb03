// StbDecoder.h: struct Plastivox::StbDecoder, the BMP, TGA and Radiance HDR files decoded with
// stb_image, after checks that the file holds the pixels its header announces.
//
// stb_image trusts a header's size and makes up pixels for a file that ends early (a 51-byte TGA
// announcing 20042 x 27649 pixels "succeeds"), so every file is measured against its header
// first. The decoder is compiled here (private to this file, with zeroed allocations so that a
// decode that stops early leaves no uninitialised memory) and reads these three formats only;
// PNG and JPEG go to libpng and libjpeg-turbo.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "Core/Image.h"

namespace Plastivox {

struct StbDecoder {
    // Decodes a whole BMP, TGA or HDR file: BMP and TGA in their own channel count with 8 bits per
    // channel, HDR as float RGB, rows bottom-up. The size is checked against `pixelBudget` before
    // any pixel memory is taken. Returns an empty string and sets `out`, or returns the reason
    // and leaves `out` alone.
    static std::string Decode(std::span<const std::uint8_t> bytes, std::uint64_t pixelBudget, Image2D& out);
};

}  // namespace Plastivox
