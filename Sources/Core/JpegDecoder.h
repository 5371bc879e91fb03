// JpegDecoder.h: struct Plastivox::JpegDecoder, JPEG files decoded with libjpeg-turbo into Image2D.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "Core/Image.h"

namespace Plastivox {

struct JpegDecoder {
    // Whether the bytes start with a JPEG start-of-image marker.
    static bool IsJpeg(std::span<const std::uint8_t> bytes);

    // Decodes a whole JPEG file: grey files as R8, colour files as RGB8, rows bottom-up. The size
    // is checked against `pixelBudget` before any pixel memory is taken. Damaged data the library
    // would paper over (it warns and fills in grey) is refused, and so is a progressive file with
    // an absurd number of scans (each costs a pass over the whole picture). Returns an empty
    // string and sets `out`, or returns the reason and leaves `out` alone.
    static std::string Decode(std::span<const std::uint8_t> bytes, std::uint64_t pixelBudget, Image2D& out);
};

}  // namespace Plastivox
