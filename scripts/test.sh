#!/usr/bin/env bash
# Sets up the machine, builds the test configuration with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite (GL tests under Xvfb).
# Extra arguments go to ctest, e.g. `scripts/test.sh -L unit` or `-R Core`.
#
# `scripts/test.sh --tsan` instead builds a ThreadSanitizer configuration in build/tsan (system
# heap) and runs the tests of the code that shares data between threads (the animation clock);
# further arguments go to ctest and replace that selection, e.g. `--tsan -R Effects`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ "${1:-}" = "--tsan" ]; then
  shift
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLASTIVOX_TSAN=ON -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DPLASTIVOX_BENCHMARKS=OFF >/dev/null
  # The build runs its own instrumented tool (the data generator, which uses TBB, whose joins
  # happen inside the uninstrumented library): a build tool is not what is tested, so nothing is
  # reported while building.
  TSAN_OPTIONS="report_bugs=0" cmake --build build/tsan
  # Only third-party internals are suppressed (see the file); halt on the first report of ours.
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
  if [ "$#" -eq 0 ]; then set -- -R Animation; fi
  scripts/with-display.sh ctest --test-dir build/tsan --output-on-failure -j "$(nproc)" "$@"
  exit
fi
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLASTIVOX_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DPLASTIVOX_BENCHMARKS=OFF >/dev/null
cmake --build build/test
export ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
scripts/with-display.sh ctest --test-dir build/test --output-on-failure -j "$(nproc)" "$@"
