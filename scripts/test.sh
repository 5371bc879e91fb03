#!/usr/bin/env bash
# Sets up the machine, builds the test configuration with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite (GL tests under Xvfb).
# Extra arguments go to ctest, e.g. `scripts/test.sh -L unit` or `-R Core`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLASTIVOX_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DPLASTIVOX_BENCHMARKS=OFF >/dev/null
cmake --build build/test
export ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
scripts/with-display.sh ctest --test-dir build/test --output-on-failure -j "$(nproc)" "$@"
