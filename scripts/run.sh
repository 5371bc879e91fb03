#!/usr/bin/env bash
# Sets up the machine, builds the release configuration and starts Plastivox.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLASTIVOX_TESTS=OFF >/dev/null
cmake --build build/release --target plastivox
cd build/release/bin
exec ../../../scripts/with-display.sh ./plastivox "$@"
