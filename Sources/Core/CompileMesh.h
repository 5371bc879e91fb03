// CompileMesh.h: Plastivox::CompileMesh, which uploads MeshData into a GL Mesh.
#pragma once

#include <epoxy/gl.h>

#include "Core/Mesh.h"
#include "Core/MeshData.h"

namespace Plastivox {

// Attribute locations of compiled meshes, shared with the GLSL of every mesh program.
namespace MeshAttributeLocation {
inline constexpr GLuint Position = 0;
inline constexpr GLuint TextureCoordinates = 1;
inline constexpr GLuint Color = 2;
inline constexpr GLuint Tangent = 3;
inline constexpr GLuint Bitangent = 4;
inline constexpr GLuint ObjectId = 4;
inline constexpr GLuint Normal = 5;
}  // namespace MeshAttributeLocation

// One vertex buffer holds all attribute arrays one after another (positions, texture
// coordinates, colours, tangents, normals), each bound at its location with its own offset;
// absent attributes are not bound. Indices go to an index buffer with the width the data
// records (16-bit stays 16-bit), and the count is the index count, or the vertex count for a
// mesh without indices. Needs a current context. Attribute arrays of the wrong length and
// indices out of range (or too wide for 16 bits) are fatal assertions: GL would read outside
// the buffers.
Mesh CompileMesh(const MeshData& data);

}  // namespace Plastivox
