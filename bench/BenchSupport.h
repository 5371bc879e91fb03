// BenchSupport.h: what the benchmarks share: the per-element time of BM_ReferenceCopy's loop,
// and OBJ grids to load as big meshes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "Core/Math.h"

namespace Plastivox::Bench {

// Seconds per element of BM_ReferenceCopy's loop (a parallel copy of 10 million Vector3, too
// large for the caches), best of ten runs, measured once per process. A pass's "ofReference" is
// this divided by its own seconds per element.
double ReferenceSecondsPerElement();

// Writes an OBJ file of width x depth vertices, Position(x, z) for each, with a quad between
// every four neighbours (rows of `width` vertices, z outer).
void WriteGridObj(const std::filesystem::path& path, std::uint32_t width, std::uint32_t depth,
                  const std::function<Vector3(std::uint32_t x, std::uint32_t z)>& position);

}  // namespace Plastivox::Bench
