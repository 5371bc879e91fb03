// ObjReader.h: struct Plastivox::ObjReader, the Wavefront OBJ reader of mesh files.
//
// It fills a MeshKernel exactly as OpenMesh's OBJ reader does for a well-formed file (the same
// vertex and face order, the same faces, texture coordinates on the halfedge pointing at their
// corner, normals on that halfedge and on the vertex, the last corner naming a vertex winning),
// but it refuses a damaged file with a message naming the line instead of guessing: every number
// must parse and be finite (coordinates of positions and normals within ±1e12, so that the normal
// passes cannot overflow), every index must name an element the file defines. The text is split
// at line boundaries and the pieces are parsed in parallel.
//
// Read: "v x y z" (further numbers, such as colours, ignored), "vt u [v [w]]" (u, v kept),
// "vn x y z", "f" with corners "a", "a/b", "a//c" or "a/b/c" (1-based; negative indices count
// back from the last element defined before the line), any number of corners from three up.
// Comments, blank lines, CRLF line ends, a missing final newline and leading white space are
// fine. Other statements (o, g, s, usemtl, mtllib, l, p, ...) are ignored; material libraries are
// never opened. A face naming one vertex twice is left out, as OpenMesh does; a face OpenMesh's
// kernel cannot connect (non-manifold) gets vertices of its own.
#pragma once

#include <string>
#include <string_view>

#include "Geometry/MeshKernel.h"

namespace Plastivox {

struct ObjReader {
    // Reads the OBJ file at `path` into `kernel`, which must be empty and have the standard
    // properties (ReadMeshFile prepares it). Returns an empty string on success, otherwise a
    // message naming the file (and the line, for a damaged file); the kernel is then emptied.
    static std::string Read(const std::string& path, MeshKernel& kernel);

    // The same for the whole text of a file held in memory; `name` is what messages call it.
    static std::string Parse(std::string_view text, const std::string& name, MeshKernel& kernel);
};

}  // namespace Plastivox
