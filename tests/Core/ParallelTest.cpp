// ParallelTest.cpp: coverage and ordering of the parallel loops and reductions of Core/Parallel.h.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Math.h"
#include "Core/Parallel.h"

namespace Plastivox {
namespace {

// One counter per element, so double visits and misses both show.
class VisitCounts {
public:
    // make_unique value-initializes the array, so every counter starts at zero. Atomics can be
    // neither copied nor moved, hence a plain array with its size kept beside it.
    explicit VisitCounts(std::size_t size) : mCounts{std::make_unique<std::atomic<int>[]>(size)}, mSize{size} {}
    // Runs on whichever thread the loop under test uses. Relaxed order is enough because only the
    // total of each counter matters, and the tests read the totals after the parallel call has
    // returned. A failed ASSERT leaves only this function, but does so before the write outside
    // the array.
    void Visit(std::size_t i) {
        ASSERT_LT(i, mSize);
        mCounts[i].fetch_add(1, std::memory_order_relaxed);
    }
    int operator[](std::size_t i) const { return mCounts[i].load(); }
    std::size_t Size() const { return mSize; }

private:
    std::unique_ptr<std::atomic<int>[]> mCounts;
    std::size_t mSize;
};

// The expected result for lists that must hold 0 to n - 1 in order; n = 0 gives an empty list.
IndexList Iota(std::size_t n) {
    IndexList out(n);
    std::iota(out.begin(), out.end(), 0u);
    return out;
}

TEST(ParallelTest, ParallelForVisitsEveryIndexOnce) {
    struct Case { const char* Name; std::size_t Begin, End; };
    // Begin at or beyond End must visit nothing, so the reversed range 5 to 3 expects zero in all
    // four of its counters.
    const Case cases[] = {{"Empty", 0, 0}, {"Reversed", 5, 3}, {"One", 0, 1}, {"Offset", 10, 17}, {"Large", 0, 200'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // One counter more than End, so that a loop running one step too far shows as a wrong
        // count at index End instead of failing the bounds check in Visit.
        VisitCounts counts{c.End + 1};
        ParallelFor(c.Begin, c.End, [&](std::size_t i) { counts.Visit(i); });
        for (std::size_t i = 0; i != counts.Size(); ++i)
            ASSERT_EQ(counts[i], (i >= c.Begin && i < c.End) ? 1 : 0) << "index " << i;
    }
}

TEST(ParallelTest, ParallelForRangeHandsOutDisjointSubRanges) {
    VisitCounts counts{100'000};
    ParallelForRange(0, counts.Size(), [&](std::size_t b, std::size_t e) {
        // An empty sub-range must never be handed out. The check also protects the loop below,
        // which stops on equality and would run on if b were past e.
        ASSERT_LT(b, e);
        for (std::size_t i = b; i != e; ++i) counts.Visit(i);
    });
    for (std::size_t i = 0; i != counts.Size(); ++i) ASSERT_EQ(counts[i], 1) << "index " << i;
}

TEST(ParallelTest, ParallelForIndices) {
    struct Case { const char* Name; IndexList Indices; std::size_t Count; std::vector<int> Expected; };
    const Case cases[] = {
        {"EmptyListMeansAll", {}, 4, {1, 1, 1, 1}},
        {"ListIsRead", {3, 1}, 5, {0, 1, 0, 1, 0}},
        // As long as the element count: stands for all elements, the contents are not read.
        {"FullLengthListMeansAll", {2, 2, 2}, 3, {1, 1, 1}},
        {"NoElements", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Were the list {2, 2, 2} read, the counts would come out as 0, 0, 3 instead of the
        // expected 1, 1, 1.
        VisitCounts counts{c.Count};
        ParallelForIndices(c.Indices, c.Count, [&](std::size_t i) { counts.Visit(i); });
        for (std::size_t i = 0; i != c.Count; ++i) EXPECT_EQ(counts[i], c.Expected[i]) << "index " << i;
    }
}

TEST(ParallelTest, ParallelReduceSums) {
    const std::size_t n = 1'000'000;
    // Each partial sum starts from the identity 0, is filled by the first function and merged by
    // the second. The result for n = 1,000,000 is 499,999,500,000, which does not fit in 32 bits,
    // so the sum is kept in 64.
    const auto sum = ParallelReduce(std::size_t{0}, n, std::uint64_t{0},
        [](std::size_t b, std::size_t e, std::uint64_t& partial) {
            for (std::size_t i = b; i != e; ++i) partial += i;
        },
        [](std::uint64_t& left, const std::uint64_t& right) { left += right; });
    EXPECT_EQ(sum, std::uint64_t{n} * (n - 1) / 2);
}

TEST(ParallelTest, ParallelReduceOfAnEmptyRangeIsTheIdentity) {
    int calls = 0;
    // The identity 42 must come back untouched. The plain int counter needs no atomic because the
    // body is expected not to run at all.
    const int result = ParallelReduce(std::size_t{3}, std::size_t{3}, 42,
        [&](std::size_t, std::size_t, int&) { ++calls; }, [](int&, const int&) {});
    EXPECT_EQ(result, 42);
    EXPECT_EQ(calls, 0);
}

TEST(ParallelTest, ParallelReduceKeepsTheOrderOfANonCommutativeJoin) {
    const std::size_t n = 300'000;
    // Appending depends on the order of its operands: the result equals 0 to n - 1 only if each
    // join puts a right-hand part directly behind the part that precedes it.
    const IndexList all = ParallelReduce(std::size_t{0}, n, IndexList{},
        [](std::size_t b, std::size_t e, IndexList& partial) {
            for (std::size_t i = b; i != e; ++i) partial.push_back(static_cast<std::uint32_t>(i));
        },
        [](IndexList& left, const IndexList& right) { left.insert(left.end(), right.begin(), right.end()); });
    EXPECT_EQ(all, Iota(n));
}

TEST(ParallelTest, ParallelReduceBoundingBox) {
    // The three remainders have periods 97, 13 and 1001, all far below 50,000, so every extreme
    // occurs: x runs from -40 to 56, y from 0 to 6 and z from -1000 to 0. All these values are
    // exact in float, so the box can be compared with equality.
    std::vector<Vector3> points(50'000);
    for (std::size_t i = 0; i != points.size(); ++i)
        points[i] = Vector3{float(i % 97) - 40.0f, float(i % 13) * 0.5f, -float(i % 1001)};
    // The start value may enter the result once per partial, so it must not widen the box. A box
    // around one of the points does that, since minimum and maximum are unchanged by repeating a
    // point.
    const Range3D start{points[0], points[0]};
    const Range3D box = ParallelReduce(std::size_t{0}, points.size(), start,
        [&](std::size_t b, std::size_t e, Range3D& partial) {
            for (std::size_t i = b; i != e; ++i) {
                partial.Min = Math::Min(partial.Min, points[i]);
                partial.Max = Math::Max(partial.Max, points[i]);
            }
        },
        [](Range3D& left, const Range3D& right) { left = Math::PlainJoin(left, right); });
    EXPECT_EQ(box.Min, (Vector3{-40.0f, 0.0f, -1000.0f}));
    EXPECT_EQ(box.Max, (Vector3{56.0f, 6.0f, 0.0f}));
}

TEST(ParallelTest, ParallelGatherTouchedReturnsAscendingIndices) {
    // Every = 0 stands for a predicate that is false for all indices; the test for zero comes
    // first because i % 0 is undefined. EveryThird starts at 5, so its first touched index is 6.
    struct Case { const char* Name; std::size_t Begin, End; std::size_t Every; };
    const Case cases[] = {{"Nothing", 0, 0, 1}, {"All", 0, 1000, 1}, {"EveryThird", 5, 500'000, 3}, {"None", 0, 1000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const IndexList touched = ParallelGatherTouched(c.Begin, c.End,
            [&](std::size_t i) { return c.Every != 0 && i % c.Every == 0; });
        IndexList expected;
        for (std::size_t i = c.Begin; i < c.End; ++i)
            if (c.Every != 0 && i % c.Every == 0) expected.push_back(static_cast<std::uint32_t>(i));
        EXPECT_EQ(touched, expected);
    }
}

// Filled from spare storage or grown, the list is every index in order; cleared, the longer of
// the two lists' storages is kept as spare for the next fill.
TEST(ParallelTest, FillAllIndicesUsesTheSpareStorageAndClearingKeepsIt) {
    // Spare is the length of the spare list before the fill. Swapped tells whether the fill is
    // expected to take over that list's storage, which happens here when Spare is at least Count
    // and Count is not zero.
    struct Case { const char* Name; std::size_t Spare; std::size_t Count; bool Swapped; };
    const Case cases[] = {{"NoSpare", 0, 1000, false}, {"SpareAsLong", 1000, 1000, true},
                          {"SpareLonger", 5000, 1000, true}, {"SpareShorter", 10, 1000, false}, {"Nothing", 7, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        IndexList list;
        list.reserve(8);
        // The filler 77 is wrong at every position except index 77, so entries taken over from the
        // spare list without being rewritten make the comparison with Iota fail.
        IndexList spare(c.Spare, 77u);
        const std::uint32_t* spareData = spare.data();
        FillAllIndices(list, spare, c.Count);
        EXPECT_EQ(list, Iota(c.Count));
        if (c.Swapped) {
            EXPECT_EQ(list.data(), spareData);
        }
        // After a swap the spare list holds the other list's former, empty content; without one it
        // keeps its length.
        EXPECT_EQ(spare.size(), c.Swapped ? 0u : c.Spare);

        // Both values must be taken before the clearing changes the lists. With SpareLonger the
        // lengths are 1000 and 0, so the spare ends with 1000 entries, not its first 5000. With
        // Nothing they are 0 and 7, and the spare keeps its 7.
        const std::size_t longer = std::max(list.size(), spare.size());
        const std::uint32_t* filled = list.data();
        ClearKeepingStorage(list, spare);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(spare.size(), longer);
        if (c.Count > c.Spare || c.Swapped) {
            EXPECT_EQ(spare.data(), filled);
        }

        // The next fill of as many entries takes the kept storage and fills it again.
        FillAllIndices(list, spare, c.Count);
        EXPECT_EQ(list, Iota(c.Count));
    }
}

TEST(ParallelTest, ParallelForListedGathersInStepOrder) {
    struct Case { const char* Name; IndexList Indices; std::size_t Count; IndexList Before; IndexList After; };
    const Case cases[] = {
        {"EmptyListVisitsAll", {}, 5, {}, {0, 1, 2, 3, 4}},
        {"ListInStepOrder", {7, 2}, 10, {}, {7, 2}},
        {"AppendsToTheTouchedList", {7, 2}, 10, {9}, {9, 7, 2}},
        // Unlike ParallelForIndices, a list as long as the element count is still read.
        {"FullLengthListIsRead", {2, 0, 1}, 3, {}, {2, 0, 1}},
        {"NothingToDo", {}, 0, {4}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        VisitCounts counts{c.Count};
        IndexList touched = c.Before;
        ParallelForListed(c.Indices, c.Count, [&](std::size_t i) { counts.Visit(i); }, &touched);
        EXPECT_EQ(touched, c.After);
        for (std::size_t i = 0; i != c.Count; ++i) {
            // An empty list stands for all elements here too, so it must be tested before the
            // search.
            const bool listed = c.Indices.empty() || std::find(c.Indices.begin(), c.Indices.end(), i) != c.Indices.end();
            EXPECT_EQ(counts[i], listed ? 1 : 0) << "index " << i;
        }
    }
}

TEST(ParallelTest, ParallelForListedWithoutTouchedListOnlyVisits) {
    const std::size_t n = 100'000;
    VisitCounts counts{n};
    ParallelForListed({}, n, [&](std::size_t i) { counts.Visit(i); }, nullptr);
    for (std::size_t i = 0; i != n; ++i) ASSERT_EQ(counts[i], 1) << "index " << i;
}

TEST(ParallelTest, LargeGatheredListsStayInOrder) {
    // Large enough that the work is split many times; the result must still be 0 .. n-1.
    const std::size_t n = 2'000'000;
    IndexList touched;
    // One byte per element lets threads write different elements without a data race; the packed
    // bits of a vector<bool> would share bytes.
    std::vector<std::uint8_t> seen(n, 0);
    ParallelForListed({}, n, [&](std::size_t i) { seen[i] = 1; }, &touched);
    EXPECT_EQ(touched, Iota(n));
}

// GroupByKey must give what a stable sort by key gives, across its chunks of 65,536 elements:
// the values of each key in element order, the groups in key order, and the starts of each.
TEST(ParallelTest, GroupByKeyIsAStableSortByKey) {
    struct Case { const char* Name; std::size_t Count; unsigned Keys; };
    // 65,536 elements fill exactly one chunk, while 300,007 make four full chunks and a fifth of
    // 37,863.
    const Case cases[] = {{"Nothing", 0, 3}, {"OneKey", 1000, 1}, {"WithinAChunk", 5000, 7},
                          {"ChunkEdge", 65536, 5}, {"ManyChunks", 300'007, 15}, {"SomeKeysUnused", 140'000, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::uint8_t> keys(c.Count);
        // A fixed start value gives the same keys on every run. The arithmetic wraps modulo 2^32,
        // and the keys are taken from bit 16 upwards because the low bits of such a generator
        // repeat after few steps.
        std::uint32_t state = 12345;
        for (std::uint8_t& key : keys) {
            state = state * 1664525u + 1013904223u;
            // With 64 keys, only every other one is used, so that empty groups show.
            key = static_cast<std::uint8_t>(c.Keys == 64 ? 2 * ((state >> 16) % 32) : (state >> 16) % c.Keys);
        }
        std::vector<std::uint64_t> grouped{99};  // stale content must go
        std::vector<std::size_t> starts;
        // The value 3i + 1 can be turned back into its element: element 10 gives 31, and (31 - 1)
        // / 3 is 10 again. The last loop of the test uses this to look up the key.
        GroupByKey(keys, c.Keys, [](std::size_t i) { return std::uint64_t{i} * 3 + 1; }, grouped, starts);

        std::vector<std::size_t> expected(c.Count);
        std::iota(expected.begin(), expected.end(), std::size_t{0});
        std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        ASSERT_EQ(grouped.size(), c.Count);
        for (std::size_t k = 0; k != c.Count; ++k) ASSERT_EQ(grouped[k], std::uint64_t{expected[k]} * 3 + 1) << k;
        // Group key spans starts[key] up to, but not including, starts[key + 1], which takes one
        // entry more than there are keys. An unused key has two equal neighbours, and with no
        // elements all entries are 0.
        ASSERT_EQ(starts.size(), c.Keys + 1u);
        EXPECT_EQ(starts.front(), 0u);
        EXPECT_EQ(starts.back(), c.Count);
        for (unsigned key = 0; key != c.Keys; ++key) {
            SCOPED_TRACE(key);
            const auto count = static_cast<std::size_t>(std::count(keys.begin(), keys.end(), key));
            EXPECT_EQ(starts[key + 1] - starts[key], count);
            for (std::size_t k = starts[key]; k != starts[key + 1]; ++k) EXPECT_EQ(keys[(grouped[k] - 1) / 3], key);
        }
    }
}

}  // namespace
}  // namespace Plastivox
