// Parallel.h: parallel loops over index ranges (TBB, automatic partitioner) and the reductions
// that also gather the indices they touched.
//
// The calling thread waits for the loop. Bodies must write disjoint elements and take no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/partitioner.h>

namespace Plastivox {

using IndexList = std::vector<std::uint32_t>;

// Calls body(begin, end) for sub-ranges of [begin, end). Grain size 1 by default, as every
// per-element pass of the program uses; the automatic partitioner chooses the chunking.
template <typename Body>
void ParallelForRange(std::size_t begin, std::size_t end, Body&& body, std::size_t grainSize = 1) {
    if (begin >= end) return;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(begin, end, grainSize),
                      [&](const tbb::blocked_range<std::size_t>& range) { body(range.begin(), range.end()); },
                      tbb::auto_partitioner{});
}

// Calls body(i) for every i in [begin, end).
template <typename Body>
void ParallelFor(std::size_t begin, std::size_t end, Body&& body, std::size_t grainSize = 1) {
    ParallelForRange(begin, end, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i != e; ++i) body(i);
    }, grainSize);
}

// Calls body(index) for every element of `indices`, or for every index of [0, count) when
// `indices` is empty or as long as count (a full list stands for all elements in order and is
// not read). The list is shared by reference between tasks, never copied.
template <typename Body>
void ParallelForIndices(const IndexList& indices, std::size_t count, Body&& body) {
    if (indices.empty() || indices.size() == count) {
        ParallelFor(0, count, body);
        return;
    }
    ParallelForRange(0, indices.size(), [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i != e; ++i) body(static_cast<std::size_t>(indices[i]));
    });
}

// Parallel reduction: map(begin, end, partial) folds a sub-range into `partial`,
// join(left, right) merges two partials into left. Returns the merged value.
template <typename Value, typename Map, typename Join>
Value ParallelReduce(std::size_t begin, std::size_t end, const Value& identity, Map&& map, Join&& join) {
    if (begin >= end) return identity;
    return tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(begin, end, 1), identity,
        [&](const tbb::blocked_range<std::size_t>& range, Value partial) {
            map(range.begin(), range.end(), partial);
            return partial;
        },
        [&](Value left, const Value& right) {
            join(left, right);
            return left;
        },
        tbb::auto_partitioner{});
}

// Runs body(i) for i in [begin, end) in parallel; body returns true when it touched element i.
// Returns the touched indices in ascending order.
template <typename Body>
IndexList ParallelGatherTouched(std::size_t begin, std::size_t end, Body&& body) {
    return ParallelReduce(begin, end, IndexList{},
        [&](std::size_t b, std::size_t e, IndexList& partial) {
            for (std::size_t i = b; i != e; ++i)
                if (body(i)) partial.push_back(static_cast<std::uint32_t>(i));
        },
        [](IndexList& left, const IndexList& right) {
            // Partials join left to right, so appending keeps the ascending order.
            left.insert(left.end(), right.begin(), right.end());
        });
}

}  // namespace Plastivox
