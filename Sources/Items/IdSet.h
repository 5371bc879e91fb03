// IdSet.h: IdHash (64-bit FNV-1a over an id's bytes) and IdSet, the insertion-ordered id set of
// the registry's selection and flag sets, the change queue and the frame-dependent items.
#pragma once

#include <cstddef>
#include <cstdint>

#include <tsl/ordered_set.h>

namespace Plastivox {

struct IdHash {
    std::size_t operator()(std::uint64_t id) const noexcept {
        std::uint64_t hash = 0xcbf29ce484222325ull;
        for (int byte = 0; byte < 8; ++byte) {
            hash ^= (id >> (8 * byte)) & 0xFFu;  // little-endian byte order
            hash *= 0x100000001b3ull;
        }
        return static_cast<std::size_t>(hash);
    }
};

// Iterates in insertion order; erasing keeps the order of the rest.
using IdSet = tsl::ordered_set<std::uint64_t, IdHash>;

}  // namespace Plastivox
