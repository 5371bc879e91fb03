// Parallel.h: parallel loops over index ranges (TBB, automatic partitioner), the reductions that
// also gather the indices they touched, and a parallel grouping of elements by small keys.
//
// The calling thread waits for the loop. Bodies must write disjoint elements and take no locks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <type_traits>
#include <utility>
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
// not read, so repeats in it do not matter). The list is shared by reference between tasks,
// never copied. Every listed index must be below count.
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

namespace ParallelDetail {

// TBB's imperative reduction body. Each body owns its partial value and folds every sub-range it
// is given straight into it, so partial lists are never copied per sub-range (the functional form
// copies the running value on every call, which is quadratic for gathered index lists).
template <typename Value, typename Map, typename Join>
class ReduceBody {
public:
    ReduceBody(const Value& identity, Map& map, Join& join) : mIdentity{&identity}, mMap{&map}, mJoin{&join}, Result{identity} {}
    ReduceBody(ReduceBody& other, tbb::split)
        : mIdentity{other.mIdentity}, mMap{other.mMap}, mJoin{other.mJoin}, Result{*other.mIdentity} {}

    void operator()(const tbb::blocked_range<std::size_t>& range) { (*mMap)(range.begin(), range.end(), Result); }
    void join(ReduceBody& right) { (*mJoin)(Result, right.Result); }

private:
    const Value* mIdentity;
    Map* mMap;
    Join* mJoin;

public:
    Value Result;
};

}  // namespace ParallelDetail

// Parallel reduction over [begin, end) with grain size 1 and the automatic partitioner:
// map(begin, end, partial) folds a sub-range into `partial`, join(left, right) merges the
// partial of the following sub-ranges into left (right may be moved from). Every new partial
// starts as a copy of `identity`, so identity must not change a value it is joined with. Joins
// keep the order of the sub-ranges, so a join need not be commutative (appending works).
template <typename Value, typename Map, typename Join>
Value ParallelReduce(std::size_t begin, std::size_t end, const Value& identity, Map&& map, Join&& join) {
    if (begin >= end) return identity;
    ParallelDetail::ReduceBody<Value, std::remove_reference_t<Map>, std::remove_reference_t<Join>> body{identity, map, join};
    tbb::parallel_reduce(tbb::blocked_range<std::size_t>(begin, end, 1), body, tbb::auto_partitioner{});
    return std::move(body.Result);
}

namespace ParallelDetail {
inline void AppendIndices(IndexList& left, IndexList& right) {
    if (left.empty())
        left.swap(right);
    else
        left.insert(left.end(), right.begin(), right.end());
}
}  // namespace ParallelDetail

// Runs body(i) for i in [begin, end) in parallel; body returns true when it touched element i.
// Returns the touched indices in ascending order.
template <typename Body>
IndexList ParallelGatherTouched(std::size_t begin, std::size_t end, Body&& body) {
    return ParallelReduce(begin, end, IndexList{},
        [&](std::size_t b, std::size_t e, IndexList& partial) {
            for (std::size_t i = b; i != e; ++i)
                if (body(i)) partial.push_back(static_cast<std::uint32_t>(i));
        },
        ParallelDetail::AppendIndices);
}

// 0, 1, ..., count - 1: the list that names every one of count elements.
inline IndexList AllIndices(std::size_t count) {
    IndexList all(count);
    std::iota(all.begin(), all.end(), 0u);
    return all;
}

// list = 0, 1, ..., count - 1, written in parallel. A vector grown from empty zero-fills the new
// entries first, on one thread, which for a million of them costs several times the parallel
// fill; so spare, storage the caller keeps between fills, is swapped in when it already holds
// count entries. ClearKeepingStorage gives it back.
inline void FillAllIndices(IndexList& list, IndexList& spare, std::size_t count) {
    if (list.size() < count && spare.size() >= count) list.swap(spare);
    list.resize(count);
    std::uint32_t* indices = list.data();
    ParallelForRange(0, count, [=](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i != end; ++i) indices[i] = static_cast<std::uint32_t>(i);
    });
}

// Empties list. Its entries are kept as spare's for the next FillAllIndices when it holds more
// of them than spare does.
inline void ClearKeepingStorage(IndexList& list, IndexList& spare) {
    if (list.size() > spare.size()) list.swap(spare);
    list.clear();
}

// Groups the elements 0 .. keys.size() - 1 by their keys (each below keyCount), keeping their
// order within a group: `grouped` receives valueOf(i) of the elements of key 0 first, then of
// key 1, and so on, group k taking grouped[starts[k], starts[k + 1]). A stable counting sort in
// parallel over fixed chunks of the keys, each chunk writing its own runs of `grouped`; a single
// chunk runs on the calling thread, as starting tasks for it would cost more than the work. The
// storage of `grouped` and `starts` is reused.
template <typename Value, typename ValueOf>
void GroupByKey(const std::vector<std::uint8_t>& keys, unsigned keyCount, ValueOf&& valueOf,
                std::vector<Value>& grouped, std::vector<std::size_t>& starts) {
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    const std::size_t count = keys.size();
    const std::size_t chunks = (count + kChunk - 1) / kChunk;
    grouped.resize(count);
    starts.assign(keyCount + 1, 0);
    // cursors[c * keyCount + k]: how many elements of chunk c have key k, then where the next of
    // them goes.
    std::vector<std::size_t> cursors(chunks * keyCount, 0);
    auto eachChunk = [&](auto&& body) {
        if (chunks == 1)
            body(std::size_t{0});
        else
            ParallelFor(0, chunks, body);
    };
    eachChunk([&](std::size_t c) {
        std::size_t* counts = cursors.data() + c * keyCount;
        for (std::size_t i = c * kChunk, end = std::min(count, i + kChunk); i != end; ++i) ++counts[keys[i]];
    });
    std::size_t next = 0;
    for (unsigned k = 0; k != keyCount; ++k) {
        starts[k] = next;
        for (std::size_t c = 0; c != chunks; ++c) {
            const std::size_t n = cursors[c * keyCount + k];
            cursors[c * keyCount + k] = next;
            next += n;
        }
    }
    starts[keyCount] = next;
    eachChunk([&](std::size_t c) {
        std::size_t* cursor = cursors.data() + c * keyCount;
        for (std::size_t i = c * kChunk, end = std::min(count, i + kChunk); i != end; ++i)
            grouped[cursor[keys[i]]++] = valueOf(i);
    });
}

// The in-place pass over a list of elements: an EMPTY list visits every index of [0, count) in
// order; any other list is read, step k visiting indices[k] (unlike ParallelForIndices, a list as
// long as count is still read). body(index) runs for each step in parallel. When `touched` is not
// null, the visited indices are appended to it in step order.
template <typename Body>
void ParallelForListed(const IndexList& indices, std::size_t count, Body&& body, IndexList* touched) {
    const bool all = indices.empty();
    const std::size_t steps = all ? count : indices.size();
    if (steps == 0) return;
    if (touched == nullptr) {
        ParallelForRange(0, steps, [&](std::size_t b, std::size_t e) {
            for (std::size_t k = b; k != e; ++k) body(all ? k : static_cast<std::size_t>(indices[k]));
        });
        return;
    }
    IndexList visited = ParallelReduce(std::size_t{0}, steps, IndexList{},
        [&](std::size_t b, std::size_t e, IndexList& partial) {
            for (std::size_t k = b; k != e; ++k) {
                const std::size_t i = all ? k : static_cast<std::size_t>(indices[k]);
                body(i);
                partial.push_back(static_cast<std::uint32_t>(i));
            }
        },
        ParallelDetail::AppendIndices);
    touched->insert(touched->end(), visited.begin(), visited.end());
}

}  // namespace Plastivox
