// ObjFile.h: the generator's OBJ writer ("v" lines with 6 significant digits, "f" triangles).
#pragma once

#include <string>

#include "TriangleMesh.h"

namespace Plastivox::Generator {

// Rounds every coordinate to the 6 significant digits the OBJ stores, so that what is rendered
// from the mesh (the thumbnail) is what a reader gets back.
void RoundToObjPrecision(TriangleMesh& mesh);

// Writes the mesh; the file is replaced only once complete. Returns an empty string or the error.
std::string WriteObj(const std::string& path, const TriangleMesh& mesh, const std::string& comment);

}  // namespace Plastivox::Generator
