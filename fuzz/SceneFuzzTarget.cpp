// SceneFuzzTarget.cpp: fuzz-scene, the libFuzzer entry over the scene load from memory. Only the
// reader runs (FuzzSceneLoad processes no changes), so no path from an input is ever opened.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <tbb/global_control.h>

#include "SceneFile/MeshVectorCodec.h"
#include "SceneFile/SceneFuzzEntry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One core per fuzzer, as the other targets.
    static auto* single = new tbb::global_control(tbb::global_control::max_allowed_parallelism, 1);
    (void)single;
    // A frame may declare any size up to the cap, and is allocated before it can be found
    // damaged: a lower cap keeps each input fast without changing what is tested.
    Plastivox::SceneArraySizeCap = std::uint64_t{64} << 20;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string message = Plastivox::FuzzSceneLoad({reinterpret_cast<const char*>(data), size});
    static const bool verbose = std::getenv("PLASTIVOX_FUZZ_VERBOSE") != nullptr;
    if (verbose) std::fprintf(stderr, "Outcome: %s\n", message.empty() ? "accepted" : message.c_str());
    return 0;
}
