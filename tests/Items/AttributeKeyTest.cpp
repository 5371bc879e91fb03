// AttributeKeyTest.cpp: the one-at-a-time key hash.
#include <gtest/gtest.h>

#include "Items/AttributeKey.h"

namespace Plastivox {
namespace {

// Ids of names written in code are compile-time constants.
static_assert(AttributeKey{"PositionX"}.Id == 0x6f8abbb9f982e79dull);
static_assert(AttributeKey{""}.Id == 0);

TEST(AttributeKeyTest, KnownHashes) {
    struct Case {
        const char* Name;
        std::uint64_t Id;
    };
    const Case cases[] = {{"", 0}, {"PositionX", 0x6f8abbb9f982e79dull}, {"Influence", 0x5c5423ad95389a2full}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(AttributeKey{c.Name}.Id, c.Id);
        EXPECT_EQ(AttributeKeyHash(c.Name), c.Id);  // the run-time hash of the scene reader
    }
}

TEST(AttributeKeyTest, HighBytesEnterAsNegativeValues) {
    // "\xC3" is 195 unsigned, -61 signed: the hash must use -61 sign-extended to 64 bits.
    std::uint64_t h = 0;
    h += static_cast<std::uint64_t>(std::int64_t{-61});
    h += h << 10;
    h ^= h >> 6;
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    EXPECT_EQ(AttributeKeyHash("\xC3"), h);
    EXPECT_NE(AttributeKeyHash("\xC3"), AttributeKeyHash("C"));
}

TEST(AttributeKeyTest, NameIsKeptAsGiven) {
    static constexpr const char* name = "BendAngle";
    constexpr AttributeKey key{name};
    EXPECT_EQ(key.Name, name);
}

}  // namespace
}  // namespace Plastivox
