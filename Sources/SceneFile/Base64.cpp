/*
 * Converts bytes to base64 text and back, three bytes to four characters. Both directions allocate
 * the full result first, run a loop over the whole groups and treat the padded last group
 * separately. The decoder looks characters up in a table built at compile time and gathers errors
 * instead of branching on each character.
 */
#include "SceneFile/Base64.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Plastivox {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Character -> six-bit value; 0xff for every byte outside the alphabet ("=" included: the
// padding is handled apart).
constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table) entry = 0xff;
    // The bound of 64 leaves out the terminating zero of the alphabet string.
    for (std::uint8_t i = 0; i != 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    const std::size_t n = bytes.size();
    // Rounds up to whole groups, so 4 bytes give (4 + 2) / 3 * 4 = 8 characters. Filling with "="
    // means the tail below writes only the data characters and the padding is already in place.
    std::string text((n + 2) / 3 * 4, '=');
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* out = text.data();
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3, out += 4) {
        // Joins three bytes into 24 bits and cuts them into four six-bit indices: "Man" gives 19,
        // 22, 5 and 46, which is "TWFu".
        const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[(v >> 12) & 63];
        out[2] = kAlphabet[(v >> 6) & 63];
        out[3] = kAlphabet[v & 63];
    }
    // One byte left over fills two characters, the second with four zero bits at its end: "M" (77)
    // gives 19 and 16, so "TQ==".
    if (n - i == 1) {
        out[0] = kAlphabet[in[i] >> 2];
        out[1] = kAlphabet[(in[i] & 3) << 4];
    } else if (n - i == 2) {
        out[0] = kAlphabet[in[i] >> 2];
        out[1] = kAlphabet[((in[i] & 3) << 4) | (in[i + 1] >> 4)];
        out[2] = kAlphabet[(in[i + 1] & 15) << 2];
    }
    return text;
}

std::string Base64Decode(std::string_view text, std::string& bytes) {
    const std::size_t n = text.size();
    if (n % 4 != 0) return "Input data size is not a multiple of 4";
    if (n == 0) {
        bytes.clear();
        return {};
    }
    std::size_t padding = 0;
    // Reading the second last character is in bounds, since the length is now at least 4.
    if (text[n - 1] == '=') padding = text[n - 2] == '=' ? 2 : 1;
    const std::size_t size = n / 4 * 3 - padding;
    std::string decoded(size, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    auto* out = reinterpret_cast<unsigned char*>(decoded.data());
    // Whole groups: every character must be in the alphabet; one test per group.
    const std::size_t whole = padding ? n - 4 : n;
    std::uint8_t bad = 0;
    std::size_t o = 0;
    for (std::size_t i = 0; i != whole; i += 4, o += 3) {
        const std::uint8_t a = kDecode[in[i]], b = kDecode[in[i + 1]], c = kDecode[in[i + 2]], d = kDecode[in[i + 3]];
        // A bad character decodes to 0xff and leaves its top bits in the sum for good. An "="
        // inside a whole group is caught this way too.
        bad |= a | b | c | d;
        const std::uint32_t v = (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) | (std::uint32_t{c} << 6) | d;
        out[o] = static_cast<unsigned char>(v >> 16);
        out[o + 1] = static_cast<unsigned char>(v >> 8);
        out[o + 2] = static_cast<unsigned char>(v);
    }
    // Values above 63 have the top bits set.
    if (bad & 0xc0) return "Invalid base64 character";
    if (padding) {
        const std::size_t i = n - 4;
        const std::uint8_t a = kDecode[in[i]], b = kDecode[in[i + 1]];
        // With two paddings the third character is "=", which the table would reject, so it counts
        // as zero.
        const std::uint8_t c = padding == 2 ? 0 : kDecode[in[i + 2]];
        if ((a | b | c) & 0xc0) return "Invalid base64 character";
        // Bits beyond the last whole byte are dropped, so "TQ==" and "TR==" both give the byte 77.
        const std::uint32_t v = (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) | (std::uint32_t{c} << 6);
        out[o] = static_cast<unsigned char>(v >> 16);
        if (padding == 1) out[o + 1] = static_cast<unsigned char>(v >> 8);
    }
    // The caller's string is touched only after all checks have passed.
    bytes = std::move(decoded);
    return {};
}

}  // namespace Plastivox
