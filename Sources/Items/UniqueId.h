// UniqueId.h: the shared generator of item and tool ids and NewUniqueId.
#pragma once

#include <cstdint>
#include <limits>
#include <random>

namespace Plastivox {

// The one 64-bit Mersenne Twister behind every item and tool id, seeded with 0 so that the
// n-th id of a run is the same in every run. Only NewUniqueId draws from it.
struct IdGenerator {
    std::mt19937_64 Engine{0};
    std::uniform_int_distribution<std::uint64_t> Distribution{0, std::numeric_limits<std::uint64_t>::max()};

    // One raw 64-bit output of the engine (the distribution spans the whole range).
    std::uint64_t Draw() { return Distribution(Engine); }
    // Restarts the sequence; tests use it to get the ids of a fresh run.
    void Reseed(std::uint64_t seed = 0) {
        Engine.seed(seed);
        Distribution.reset();
    }
};

IdGenerator& ItemIdGenerator();

// Folds a version-4 UUID made of two draws to 64 bits. Never 0 in practice; 0 means "no item".
std::uint64_t NewUniqueId();

// The fold on its own, for two given draws.
std::uint64_t FoldUuid(std::uint64_t first, std::uint64_t second);

}  // namespace Plastivox
