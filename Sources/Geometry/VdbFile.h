// VdbFile.h: reading every grid of an OpenVDB file, writing one grid as a file that replaces
// its target only when complete, and the file names of VDB exports and sequences.
#pragma once

#include <filesystem>
#include <string>

#include <openvdb/openvdb.h>

namespace Plastivox {

struct VdbGrids {
    // Every grid in file order (a list, possibly empty), or null when the file could not be read.
    openvdb::GridPtrVecPtr Grids;
    // Why the file could not be read, naming it; empty on success.
    std::string Error;
};

// Reads the whole file in file order (no delayed loading, so the grids stay usable after the file
// is closed).
// Refuses paths that are no regular file or are implausibly large before opening them; every
// error of the volume library (not a VDB file, truncated, unsupported version, unknown grid
// type) and a lack of memory come back as the Error text. openvdb::initialize must have run.
VdbGrids ReadVdbGrids(const std::string& path);

// Writes the grid as the file's only grid, with active-mask compression alone and no file
// metadata, into a temporary file next to `file` that is renamed over it once closed. Returns an
// empty string on success, otherwise the error naming the file; `file` is then left as it was.
std::string WriteVdbGrid(const std::filesystem::path& file, const openvdb::GridBase::ConstPtr& grid);

// The export's file: the path with its extension replaced by "vdb" (cloud and cloud.raw give
// cloud.vdb).
std::filesystem::path VdbExportPath(const std::string& path);
// Frame `frame` of a sequence: the path without its last extension, "_{:04}" of the frame, then
// ".vdb" (my.cloud.vdb, frame 0: my.cloud_0000.vdb; frame -3: my.cloud_-003.vdb).
std::filesystem::path VdbSequenceFrameName(const std::string& path, int frame);

}  // namespace Plastivox
