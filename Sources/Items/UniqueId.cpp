#include "Items/UniqueId.h"

namespace Plastivox {

IdGenerator& ItemIdGenerator() {
    static IdGenerator generator;
    return generator;
}

std::uint64_t FoldUuid(std::uint64_t first, std::uint64_t second) {
    // Bytes 0-7 are `first` and 8-15 `second`, little-endian. Byte 6 carries the version (4) in
    // its high nibble, byte 8 the variant (binary 10) in its top two bits.
    const std::uint64_t w0 = (first & 0xFF0FFFFFFFFFFFFFull) | 0x0040000000000000ull;
    const std::uint64_t w1 = (second & 0xFFFFFFFFFFFFFF3Full) | 0x80ull;
    return w0 ^ w1;
}

std::uint64_t NewUniqueId() {
    IdGenerator& generator = ItemIdGenerator();
    const std::uint64_t first = generator.Draw();
    const std::uint64_t second = generator.Draw();
    return FoldUuid(first, second);
}

}  // namespace Plastivox
