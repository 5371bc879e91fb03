#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 (AddressSanitizer + UndefinedBehaviorSanitizer) in
# build/fuzz and runs one target, or each in turn, for a number of seconds (default 60):
#   scripts/fuzz.sh                 every target, 60 s each
#   scripts/fuzz.sh scene 600       the scene reader for ten minutes
# The reader targets' damaged sets are tests/Data/Fuzz/<target>/damaged with expected.txt;
# `PLASTIVOX_FUZZ_VERBOSE=1 build/fuzz/fuzz/fuzz-<target> <file>` prints an input's outcome.
# Each target starts from its seed corpus and keeps what it finds in build/fuzz/corpus/<target>;
# inputs that break a promise (a crash, a sanitizer report, a hang, an allocation the input
# forced) land in build/fuzz/findings/<target>/. Minimise one with
# `build/fuzz/fuzz/fuzz-<target> -minimize_crash=1 -runs=10000 <file>` and add it to the target's
# damaged set with its outcome, so that the test suite replays it. One core per run; start
# several in the background for parallel runs. Not part of the default build or scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

# target   seed corpus                   what it feeds
targets=(
  "scene   tests/Data/SceneFiles/corpus  the scene load from memory (reader only, no change processing)"
  "obj     tests/Data/Fuzz/obj/seed       our OBJ reader, then triangulation, adjacency and normals"
  "off     tests/Data/Fuzz/off/seed       ReadMeshFile on an .off file"
  "om      tests/Data/Fuzz/om/seed        ReadMeshFile on an .om file"
  "ply     tests/Data/Fuzz/ply/seed       ReadMeshFile on a .ply file"
  "stl     tests/Data/Fuzz/stl/seed       ReadMeshFile on an .stl file"
  "image   tests/Data/Fuzz/image/seed     DecodeImage (PNG, JPEG, BMP, TGA, HDR)"
  "mdd     tests/Data/Fuzz/mdd/seed       MddReader, with and without a rest block"
  "units   tests/Data/Fuzz/units/seed     Units::ParseFloat / ParseInteger"
)

names=()
seeds=()
for line in "${targets[@]}"; do
  read -r name seed _ <<<"$line"
  names+=("$name")
  seeds+=("$seed")
done
only="${1:-}"
seconds="${2:-60}"
if [ -n "$only" ] && [[ ! " ${names[*]} " =~ " $only " ]]; then
  echo "Unknown target \"$only\"; the targets are: ${names[*]}" >&2
  exit 1
fi

scripts/setup.sh
for pkg in clang-14 libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    if [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq --no-install-recommends "$pkg"; else sudo apt-get install -y -qq --no-install-recommends "$pkg"; fi
  fi
done

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DPLASTIVOX_FUZZ=ON -DPLASTIVOX_TESTS=OFF -DPLASTIVOX_BENCHMARKS=OFF >/dev/null

run=("${names[@]}")
[ -n "$only" ] && run=("$only")
cmake --build build/fuzz --target "${run[@]/#/fuzz-}"

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in "${run[@]}"; do
  seed=""
  for i in "${!names[@]}"; do [ "${names[$i]}" = "$target" ] && seed="${seeds[$i]}"; done
  corpus=build/fuzz/corpus/$target
  findings=build/fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  echo "== $target: ${seconds} s"
  # 2 GB of memory, 60 s per input: more is a finding too. The input time is generous because the
  # shared machine has stalled every process for over half a minute at a time.
  build/fuzz/fuzz/fuzz-"$target" "$corpus" "$seed" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=60 \
    -artifact_prefix="$findings/" -print_final_stats=1
done
