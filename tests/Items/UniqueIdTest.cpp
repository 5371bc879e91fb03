// UniqueIdTest.cpp: the shared id generator and the version-4 UUID fold.
#include <gtest/gtest.h>

#include "Items/UniqueId.h"

namespace Plastivox {
namespace {

TEST(UniqueIdTest, FreshGeneratorGivesTheKnownRawDraws) {
    IdGenerator generator;
    EXPECT_EQ(generator.Draw(), 0x28e837c5cb41dc3eull);
    EXPECT_EQ(generator.Draw(), 0xfdfd3a7c3e40f98bull);
    EXPECT_EQ(generator.Draw(), 0x0a213217f032e8b9ull);
    EXPECT_EQ(generator.Draw(), 0x98f56903cee3fceeull);
}

TEST(UniqueIdTest, FirstTwoIdsOfARunAreFixed) {
    ItemIdGenerator().Reseed(0);
    EXPECT_EQ(NewUniqueId(), 0xd5b50db9f50125b5ull);
    EXPECT_EQ(NewUniqueId(), 0x92b45b143ed11417ull);
    ItemIdGenerator().Reseed(0);
    EXPECT_EQ(NewUniqueId(), 0xd5b50db9f50125b5ull);  // the same in every run
}

TEST(UniqueIdTest, FoldSetsVersionAndVariantBitsBeforeXor) {
    // With the second half zero, the fold shows the first half's bits; with the first zero, the
    // second's.
    const std::uint64_t firstOnly = FoldUuid(~0ull, 0) ^ 0x80ull;
    EXPECT_EQ((firstOnly >> 48) & 0xF0u, 0x40u);  // byte 6, high nibble 4
    const std::uint64_t secondOnly = FoldUuid(0, ~0ull) ^ 0x0040000000000000ull;
    EXPECT_EQ(secondOnly & 0xC0u, 0x80u);  // byte 8 (first byte of the second word): binary 10
    EXPECT_EQ(FoldUuid(0, 0), 0x0040000000000080ull);
}

}  // namespace
}  // namespace Plastivox
