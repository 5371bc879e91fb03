// PngFile.h: WritePng, the generator's PNG encoder (8 bits per channel, not interlaced, no
// ancillary chunks), so that the same pixels always give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Plastivox::Generator {

// Writes width x height pixels of `channels` (1 to 4) bytes each, rows top first as PNG stores
// them. The file is replaced only once it is complete. Returns an empty string, or the error.
std::string WritePng(const std::string& path, int width, int height, int channels,
                     const std::vector<std::uint8_t>& pixels);

}  // namespace Plastivox::Generator
