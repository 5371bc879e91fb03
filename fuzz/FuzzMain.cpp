// FuzzMain.cpp: the libFuzzer entry of fuzz-<PLASTIVOX_FUZZ_TARGET>.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <tbb/global_control.h>

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One core per fuzzer: the readers' parallel loops run on the calling thread alone, so that
    // several fuzzers share the machine with everything else.
    static auto* single = new tbb::global_control(tbb::global_control::max_allowed_parallelism, 1);
    (void)single;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string message = Plastivox::Fuzz::RunTarget(PLASTIVOX_FUZZ_TARGET, {data, size});
    // Set to see the outcome of each input, when replaying one (fuzz-<name> <file>).
    static const bool verbose = std::getenv("PLASTIVOX_FUZZ_VERBOSE") != nullptr;
    if (verbose) std::fprintf(stderr, "Outcome: %s\n", message.empty() ? "accepted" : message.c_str());
    return 0;
}
