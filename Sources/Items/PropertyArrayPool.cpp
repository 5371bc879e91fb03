/*
 * Keeps a few large freed blocks so that a later request of exactly the same size can skip the
 * allocator. Release puts a block at the front and evicts what no longer fits, Acquire takes a
 * matching block out, and Trim frees the rest. One mutex guards the shared pool. Callers must give
 * Release the byte count they gave Acquire, since blocks are matched by it.
 */
#include "Items/PropertyArray.h"

#include <array>
#include <mutex>
#include <new>

namespace Plastivox::PropertyArrayPool {

namespace {
#if defined(__SANITIZE_ADDRESS__)
// Reused blocks would hide use-after-free from AddressSanitizer: keep nothing.
constexpr std::size_t kMinimumBytes = ~std::size_t{0};
#else
constexpr std::size_t kMinimumBytes = std::size_t{1} << 20;  // small arrays: the allocator is fast enough
#endif
constexpr std::size_t kMaximumTotal = std::size_t{1} << 30;
constexpr std::size_t kSlots = 4;
constexpr std::align_val_t kAlignment{64};

struct Block {
    void* Memory = nullptr;
    std::size_t Bytes = 0;
};

struct Pool {
    std::mutex Mutex;
    std::array<Block, kSlots> Blocks{};  // Blocks[0] is the most recently released
    std::size_t Total = 0;
    ~Pool() { Clear(); }
    void Clear() {
        for (Block& block : Blocks) {
            if (block.Memory) ::operator delete(block.Memory, kAlignment);
            block = {};
        }
        Total = 0;
    }
};

Pool& GetPool() {
    static Pool pool;
    return pool;
}
}  // namespace

void* Acquire(std::size_t bytes) {
    if (bytes >= kMinimumBytes) {
        Pool& pool = GetPool();
        std::lock_guard lock{pool.Mutex};
        for (Block& block : pool.Blocks) {
            // Only an equal size matches: the caller later releases with its own count, which must
            // stay the block's real size.
            if (block.Memory && block.Bytes == bytes) {
                void* memory = block.Memory;
                pool.Total -= block.Bytes;
                block = {};
                return memory;
            }
        }
    }
    return ::operator new(bytes, kAlignment);
}

void Release(void* memory, std::size_t bytes) {
    if (!memory) return;
    // Past this check the released block always fits, as it is placed first.
    if (bytes < kMinimumBytes || bytes > kMaximumTotal) {
        ::operator delete(memory, kAlignment);
        return;
    }
    Pool& pool = GetPool();
    std::array<Block, kSlots + 1> ordered{};  // newest first, the released block in front
    std::size_t count = 0;
    {
        std::lock_guard lock{pool.Mutex};
        ordered[count++] = {memory, bytes};
        for (const Block& block : pool.Blocks)
            if (block.Memory) ordered[count++] = block;
        std::size_t total = 0;
        std::size_t kept = 0;
        pool.Blocks = {};
        for (std::size_t i = 0; i != count; ++i) {
            // Skips rather than stops, so a smaller, older block may still fit: releasing 600 MiB
            // onto 500 and 300 MiB evicts the 500 and keeps 900 MiB.
            if (kept == kSlots || total + ordered[i].Bytes > kMaximumTotal) continue;  // evicted below
            pool.Blocks[kept++] = ordered[i];
            total += ordered[i].Bytes;
            ordered[i] = {};
        }
        pool.Total = total;
    }
    // Entries not cleared above are the evicted ones, freed after unlocking so that other threads
    // need not wait.
    for (std::size_t i = 0; i != count; ++i)
        if (ordered[i].Memory) ::operator delete(ordered[i].Memory, kAlignment);
}

void Trim() {
    Pool& pool = GetPool();
    std::lock_guard lock{pool.Mutex};
    pool.Clear();
}

}  // namespace Plastivox::PropertyArrayPool
