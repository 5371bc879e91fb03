// ObjWriter.h: the Wavefront OBJ writer of mesh items, and the file names of OBJ and MDD exports.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "Core/Math.h"
#include "Geometry/MeshExportOptions.h"

namespace Plastivox {

// The path with its extension replaced by `extension` (added when it has none): "mesh" and
// "mesh.dat" both give "mesh.obj" for "obj".
std::filesystem::path WithExtension(const std::string& path, const std::string& extension);

// The file of frame `frame` of an OBJ sequence: the path without its extension, then "_{:04}" of
// the frame, then ".obj" (mesh.obj, frame 2: mesh_0002.obj; frame -3: mesh_-003.obj).
std::filesystem::path ObjSequenceFrameName(const std::string& path, int frame);

// Writes a triangle mesh as OBJ text:
//   "o <name>\n\n", then "v x y z\n" per position (after options.Apply, shortest round-trip
//   decimals), "\n", then "f a b c\n" per triangle (1-based indices).
// Nothing else: no normals, texture coordinates, groups or materials. Line breaks in the name
// would start new OBJ statements and are written as spaces. The lines are formatted in parallel
// chunks and written in order to a temporary file that replaces `file` only once complete.
// Returns an empty string on success, otherwise the error, which names the file.
std::string WriteObjFile(const std::filesystem::path& file, const std::string& name, std::span<const Vector3> positions,
                         std::span<const std::uint32_t> triangles, const MeshExportOptions& options);

}  // namespace Plastivox
