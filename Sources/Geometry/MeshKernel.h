// MeshKernel.h: Plastivox::MeshKernel, the polygon-mesh kernel of every mesh item (an OpenMesh
// array-kernel polygon mesh whose points, normals and colours are our Vector3 and whose texture
// coordinates are our Vector2), its traits, and the ways a kernel is filled.
//
// OpenMesh reaches its vector types through OpenMesh::vector_traits and a handful of free
// functions found by argument-dependent lookup (norm, sqrnorm, vectorize, dot, cross,
// normalize). GLM supplies dot, cross and a normalize that returns the normalised copy, which is
// how OpenMesh uses it (`return normalize(n);`); the three missing ones are declared below, in
// namespace glm so that lookup finds them from inside OpenMesh's templates.
#pragma once

#include <string>

#include <OpenMesh/Core/Utils/vector_traits.hh>

#include "Core/Math.h"
#include "Core/MeshData.h"

namespace OpenMesh {

template <glm::length_t L, typename T, glm::qualifier Q>
struct vector_traits<glm::vec<L, T, Q>> {
    using vector_type = glm::vec<L, T, Q>;
    using value_type = T;
    static const size_t size_ = L;
    static size_t size() { return size_; }
};

}  // namespace OpenMesh

namespace glm {

template <length_t L, typename T, qualifier Q>
T norm(const vec<L, T, Q>& v) {
    return length(v);
}

template <length_t L, typename T, qualifier Q>
T sqrnorm(const vec<L, T, Q>& v) {
    return dot(v, v);
}

// Sets every component to value, in place (OpenMesh's meaning of the name).
template <length_t L, typename T, qualifier Q>
vec<L, T, Q>& vectorize(vec<L, T, Q>& v, const T& value) {
    v = vec<L, T, Q>(value);
    return v;
}

}  // namespace glm

#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <OpenMesh/Core/Mesh/Traits.hh>

namespace Plastivox {

// Point, normal and colour are float Vector3, the 2D texture coordinate is Vector2; everything
// else keeps OpenMesh's defaults (no per-element attributes switched on by the traits).
template <typename Scalar>
struct MeshKernelTraits : OpenMesh::DefaultTraits {
    using Point = glm::vec<3, Scalar>;
    using Normal = glm::vec<3, Scalar>;
    using Color = glm::vec<3, Scalar>;
    using TexCoord2D = glm::vec<2, Scalar>;
};

// Copy assignment copies every element and property value; the two kernels are independent
// afterwards.
struct MeshKernel : OpenMesh::PolyMesh_ArrayKernelT<MeshKernelTraits<float>> {};

// Adds, where missing, the standard properties the program works with, in this order: vertex
// normals, vertex colours, halfedge 2D texture coordinates, face normals, halfedge normals.
// A property added here is zero-filled.
void RequestMeshProperties(MeshKernel& kernel);

// Triangulates every face like OpenMesh's triangulate(), then gives every corner back the
// halfedge normal and texture coordinates its vertex had in the polygon it came from. OpenMesh
// copies a neighbouring corner's values onto one side of each edge it inserts, which would
// misplace the texture and the normals of every polygon with more than three corners.
void TriangulateKeepingCorners(MeshKernel& kernel);

// Reads a mesh file into `kernel`: the kernel is cleared, the standard properties requested, and
// the normals and per-face texture coordinates the file carries are read into them. Only OBJ files
// (extension "obj", any case) are read, by ObjReader; any other extension is refused. The path
// must name a regular file within ReadableFile's size limit. Returns an empty string on success,
// otherwise a message that names the file; on failure the kernel is left empty.
std::string ReadMeshFile(const std::string& path, MeshKernel& kernel);

// The same through OpenMesh's readers alone, OBJ included, with the read options VertexNormal,
// FaceNormal and FaceTexCoord. OpenMesh's OBJ parser trusts the file's indices, so this is only
// the reference that tests and benchmarks compare ObjReader with, never a way to read a user's
// file.
std::string ReadMeshFileWithOpenMesh(const std::string& path, MeshKernel& kernel);

// Registers OpenMesh's OBJ, OFF, OM, PLY and STL readers with its IO manager, for
// ReadMeshFileWithOpenMesh. Safe to call more than once.
void RegisterMeshReaders();

// Fills an empty kernel from an indexed triangle mesh: one vertex per position, in order, and one
// face per index triple, in that winding. Nothing else is transferred and nothing is merged, so a
// vertex the generator duplicates at a seam or hard edge stays duplicated and the faces on either
// side are not connected there. A triple with an index out of range, or one OpenMesh refuses
// (non-manifold), is left out. Returns the number of triples left out.
std::size_t ToMeshKernel(MeshKernel& kernel, MeshData meshData);

// The built-in primitive named by `name` ("/Cone", "/Cube", "/Capsule", "/Cylinder",
// "/UVSphere", "/IcoSphere"; exact, case-sensitive, whole string) as a kernel. Returns false,
// leaving the kernel untouched, for any other name.
bool BuildPrimitiveKernel(const std::string& name, MeshKernel& kernel);

// Whether `name` is one of the six built-in primitive names above.
bool IsPrimitiveName(const std::string& name);

}  // namespace Plastivox
