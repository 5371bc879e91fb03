// AttributeKey.h: AttributeKey, the 64-bit id and name of an attribute, and the key hash.
#pragma once

#include <cstdint>
#include <string_view>

namespace Plastivox {

// Jenkins' one-at-a-time hash in 64-bit arithmetic. Bytes are taken as signed 8-bit values, so
// bytes of 128 or more enter as negative numbers. The empty name hashes to 0.
constexpr std::uint64_t AttributeKeyHash(std::string_view name) {
    std::uint64_t h = 0;
    for (const char byte : name) {
        const auto c = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(byte)));
        h += c;
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

// The same name gives the same id in every class. Item code keeps keys as compile-time
// constants; the scene reader hashes names read from a file at run time.
struct AttributeKey {
    std::uint64_t Id = 0;
    const char* Name = "";  // a string literal with static lifetime

    constexpr AttributeKey(const char* name) : Id{AttributeKeyHash(name)}, Name{name} {}
};

}  // namespace Plastivox
