// Base64.h: Base64Encode and Base64Decode, the standard base64 text (RFC 4648, with "=" padding,
// no line breaks) in which scene files carry compressed per-vertex arrays.
#pragma once

#include <string>
#include <string_view>

namespace Plastivox {

std::string Base64Encode(std::string_view bytes);

// Empty on success, with bytes holding the decoded data. Otherwise an error text and bytes left
// as they were: the length is not a multiple of 4, a character lies outside the alphabet, or an
// "=" stands anywhere but in the last two places (or in the second last without one after it).
std::string Base64Decode(std::string_view text, std::string& bytes);

}  // namespace Plastivox
