// FuzzTargets.h: what each fuzz target does with one input, shared by the libFuzzer executables
// (fuzz-<name>, built by scripts/fuzz.sh) and the test suite, which replays the damaged inputs
// of tests/Data/Fuzz/<name>/ through the same functions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Plastivox::Fuzz {

// Feeds `bytes` to the reader the target names, the way the program would, and checks what must
// hold whatever the input (a refused file leaves the caller's data alone, an accepted one holds
// only finite numbers); a broken promise aborts, which the fuzzer reports. Returns an empty
// string when the input was accepted, otherwise the reader's message.
std::string RunTarget(std::string_view target, std::span<const std::uint8_t> bytes);

// The names RunTarget knows, in table order.
std::vector<std::string> TargetNames();

}  // namespace Plastivox::Fuzz
