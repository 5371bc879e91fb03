// Mesh.h: class Plastivox::Mesh, an OpenGL vertex array with its vertex and index buffers,
// primitive and draw count.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

#include "Core/Buffer.h"
#include "Core/GLTags.h"
#include "Core/MeshData.h"

namespace Plastivox {

// Component type of a vertex attribute as stored in its buffer.
enum class VertexType : GLenum {
    Byte = GL_BYTE,
    UnsignedByte = GL_UNSIGNED_BYTE,
    Short = GL_SHORT,
    UnsignedShort = GL_UNSIGNED_SHORT,
    Int = GL_INT,
    UnsignedInt = GL_UNSIGNED_INT,
    HalfFloat = GL_HALF_FLOAT,
    Float = GL_FLOAT,
};

// How the shader sees an attribute: as floats (integer data converted as is), as floats
// with integer data normalized to [0, 1] or [-1, 1] (colours in bytes), or as integers.
enum class VertexInterpretation { Float, Normalized, Integer };

// One attribute read from a vertex buffer: shader location, component count and type, and
// the byte offset of its first element relative to the buffer offset given with it.
struct VertexAttribute {
    GLuint Location = 0;
    GLint Components = 3;
    VertexType Type = VertexType::Float;
    std::size_t Offset = 0;
    VertexInterpretation Interpretation = VertexInterpretation::Float;
};

// The GL primitive of a mesh primitive kind.
GLenum GLPrimitive(MeshPrimitive primitive);

// A mesh either refers to buffers owned elsewhere (they must outlive it) or owns buffers
// moved into it. Draw() with a count of zero draws nothing, so an empty mesh is safe to draw.
class Mesh {
public:
    explicit Mesh(MeshPrimitive primitive = MeshPrimitive::Triangles);  // needs a current context
    explicit Mesh(NoCreateTag) noexcept {}                               // no GL call
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(Mesh&& other) noexcept;
    ~Mesh();

    GLuint Id() const { return mId; }
    GLuint Release();

    MeshPrimitive Primitive() const { return mPrimitive; }
    Mesh& SetPrimitive(MeshPrimitive primitive);
    // Vertices drawn, or indices when the mesh is indexed.
    GLsizei Count() const { return mCount; }
    Mesh& SetCount(GLsizei count);
    MeshIndexType IndexType() const { return mIndexType; }
    bool IsIndexed() const { return mIndexType != MeshIndexType::None; }

    // Reads the attributes from buffer starting at offset, each vertex stride bytes after
    // the previous one.
    Mesh& AddVertexBuffer(const Buffer& buffer, std::size_t offset, std::size_t stride,
                          std::initializer_list<VertexAttribute> attributes);
    // The same, and the mesh keeps the buffer alive.
    Mesh& AddVertexBuffer(Buffer&& buffer, std::size_t offset, std::size_t stride,
                          std::initializer_list<VertexAttribute> attributes);
    // Indices of type (UnsignedShort or UnsignedInt) start at offset bytes into buffer.
    Mesh& SetIndexBuffer(const Buffer& buffer, std::size_t offset, MeshIndexType type);
    Mesh& SetIndexBuffer(Buffer&& buffer, std::size_t offset, MeshIndexType type);

    // Draws with the program in use; leaves no vertex array bound.
    void Draw() const;

private:
    GLuint mId = 0;
    MeshPrimitive mPrimitive = MeshPrimitive::Triangles;
    GLsizei mCount = 0;
    MeshIndexType mIndexType = MeshIndexType::None;
    std::size_t mIndexOffset = 0;
    GLuint mNextBinding = 0;
    std::vector<Buffer> mOwnedBuffers;
};

}  // namespace Plastivox
