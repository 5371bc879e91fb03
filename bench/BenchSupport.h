// BenchSupport.h: what the benchmarks share: the per-element time of BM_ReferenceCopy's loop,
// and big grid meshes with a bound deform stack.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "Core/Math.h"
#include "Core/Parallel.h"

namespace Plastivox {
class DeformStack;
class MeshItem;
}

namespace Plastivox::Bench {

// Seconds per element of BM_ReferenceCopy's loop (a parallel copy of 10 million Vector3, too
// large for the caches), its mean over 30 runs as the benchmark reports it, measured once per
// process. A pass's "ofReference" is this divided by its own seconds per element.
double ReferenceSecondsPerElement();

// A path in the temporary folder for a benchmark's scratch file: "plastivox-bench-<pid>-<name>",
// so that two benchmark processes at once never write, read or remove each other's files.
std::filesystem::path TempPath(const std::string& name);

using GridPosition = std::function<Vector3(std::uint32_t x, std::uint32_t z)>;

// Writes an OBJ file of width x depth vertices, position(x, z) for each, with a quad between
// every four neighbours (rows of `width` vertices, z outer).
void WriteGridObj(const std::filesystem::path& path, std::uint32_t width, std::uint32_t depth,
                  const GridPosition& position);

// A mesh item loaded from such a grid (through a temporary OBJ file, as a user would load one),
// registered in the current scene and processed once. Exits the process when the grid did not
// load: a benchmark over an empty mesh would report a time for work it never did.
MeshItem* AddGridMesh(const std::string& name, std::uint32_t width, std::uint32_t depth,
                      const GridPosition& position, bool keepName);

// A "Deform Stack" registered and bound under the mesh, processed once.
DeformStack* AddBoundStack(MeshItem* mesh);

// Sets the mesh's changed list as its update leaves it for the next one: emptied, with the storage
// of a list of every vertex kept, then holding `list` (empty for every vertex). A benchmark that
// evaluates a stack directly must start from that, or it times a growth of the list the program
// does not do.
void SetChangedVertices(MeshItem& mesh, const IndexList& list);

}  // namespace Plastivox::Bench
