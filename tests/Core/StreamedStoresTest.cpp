// StreamedStoresTest.cpp: the streamed copies write exactly their range, whatever the alignment of
// the destination and the length (plain stores before the first and after the last whole block).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Core/StreamedStores.h"

using namespace Plastivox;

namespace {

TEST(StreamedStoresTest, StreamFloatsCopiesExactlyItsRangeAtEveryAlignment) {
    // Offsets walk the destination through every float position of a 64-byte line; the lengths
    // cover nothing, less than one block, whole blocks and blocks with a remainder.
    constexpr float kUntouched = -7.0f;
    alignas(64) float values[200];
    for (std::size_t i = 0; i != 200; ++i) values[i] = float(i) + 0.5f;
    for (std::size_t offset = 0; offset != 16; ++offset) {
        for (const std::size_t n : {0u, 1u, 3u, 15u, 16u, 17u, 33u, 64u, 100u}) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", " << n << " floats");
            alignas(64) float out[256];
            std::fill(std::begin(out), std::end(out), kUntouched);
            StreamFloats(out + offset, values, n);
            StreamFence();
            for (std::size_t i = 0; i != 256; ++i) {
                const bool inside = i >= offset && i < offset + n;
                ASSERT_EQ(out[i], inside ? values[i - offset] : kUntouched) << "at float " << i;
            }
        }
    }
}

TEST(StreamedStoresTest, StreamVector3sCopiesEveryComponent) {
    std::vector<Vector3> values(37), out(40, Vector3{-1.0f});
    for (std::size_t i = 0; i != values.size(); ++i) values[i] = Vector3{float(i), float(i) + 0.25f, -float(i)};
    StreamVector3s(out.data() + 1, values.data(), values.size());
    StreamFence();
    EXPECT_EQ(out[0], Vector3{-1.0f});
    for (std::size_t i = 0; i != values.size(); ++i) EXPECT_EQ(out[i + 1], values[i]) << i;
    EXPECT_EQ(out[38], Vector3{-1.0f});
}

}  // namespace
