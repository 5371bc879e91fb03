/*
 * Builds and draws an OpenGL vertex array through direct state access, so setup changes the object
 * by name without binding it. The setters return the mesh for chaining and record what Draw()
 * needs later: primitive, count, index type and index offset. Buffers are attached by their GL
 * name, and those passed as rvalues are also moved into the mesh, which then keeps them alive. A
 * vertex array name of 0 marks a mesh with nothing to delete or draw, which moving, releasing and
 * destroying rely on.
 */
#include "Core/Mesh.h"

#include "Core/Assert.h"
#include "Core/GLContext.h"
#include "Core/GLCounters.h"

namespace Plastivox {

GLenum GLPrimitive(MeshPrimitive primitive) {
    switch (primitive) {
        case MeshPrimitive::Points: return GL_POINTS;
        case MeshPrimitive::Lines: return GL_LINES;
        case MeshPrimitive::LineStrip: return GL_LINE_STRIP;
        case MeshPrimitive::LineLoop: return GL_LINE_LOOP;
        case MeshPrimitive::Triangles: return GL_TRIANGLES;
        case MeshPrimitive::TriangleStrip: return GL_TRIANGLE_STRIP;
        case MeshPrimitive::TriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

Mesh::Mesh(MeshPrimitive primitive) : mPrimitive{primitive} {
    glCreateVertexArrays(1, &mId);
    GLCounters::Created();
}

Mesh::Mesh(Mesh&& other) noexcept
    : mId{std::exchange(other.mId, 0)},
      mPrimitive{other.mPrimitive},
      mCount{std::exchange(other.mCount, 0)},
      mIndexType{std::exchange(other.mIndexType, MeshIndexType::None)},
      mIndexOffset{std::exchange(other.mIndexOffset, 0)},
      mNextBinding{std::exchange(other.mNextBinding, 0)},
      mOwnedBuffers{std::move(other.mOwnedBuffers)} {}

// Swapping hands this mesh's former vertex array and buffers to other, whose destructor disposes
// of them later; assigning a mesh to itself changes nothing.
Mesh& Mesh::operator=(Mesh&& other) noexcept {
    std::swap(mId, other.mId);
    std::swap(mPrimitive, other.mPrimitive);
    std::swap(mCount, other.mCount);
    std::swap(mIndexType, other.mIndexType);
    std::swap(mIndexOffset, other.mIndexOffset);
    std::swap(mNextBinding, other.mNextBinding);
    std::swap(mOwnedBuffers, other.mOwnedBuffers);
    return *this;
}

// The name is deleted only while a context is current, because GL calls need one; otherwise the
// object is just counted.
Mesh::~Mesh() {
    if (mId != 0) {
        if (GLContext::IsCurrent())
            glDeleteVertexArrays(1, &mId);
        else
            GLCounters::FreedWithoutContext();
    }
}

// The caller takes over deleting the vertex array, while owned buffers stay here and are still
// destroyed with the mesh.
GLuint Mesh::Release() { return std::exchange(mId, 0); }

Mesh& Mesh::SetPrimitive(MeshPrimitive primitive) {
    mPrimitive = primitive;
    return *this;
}

Mesh& Mesh::SetCount(GLsizei count) {
    PLASTIVOX_ASSERT(count >= 0, "Mesh::SetCount(): expected a non-negative count, got {}", count);
    mCount = count;
    return *this;
}

Mesh& Mesh::AddVertexBuffer(const Buffer& buffer, std::size_t offset, std::size_t stride,
                            std::initializer_list<VertexAttribute> attributes) {
    GLint maxBindings = 16;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIB_BINDINGS, &maxBindings);
    // One binding per attribute with the attribute's offset folded into the buffer offset:
    // the relative offset GL allows inside a binding is small (2047 bytes at least), and
    // non-interleaved arrays put attributes a whole array apart.
    for (const VertexAttribute& attribute : attributes) {
        PLASTIVOX_ASSERT(GLint(mNextBinding) < maxBindings, "Mesh::AddVertexBuffer(): more than {} attributes",
                         maxBindings);
        const GLuint binding = mNextBinding++;
        // With offset 0, stride 24 and an attribute offset of 12, the binding starts at byte 12
        // and steps 24 bytes, so the relative offset in the format calls can stay 0.
        glVertexArrayVertexBuffer(mId, binding, buffer.Id(), GLintptr(offset + attribute.Offset), GLsizei(stride));
        switch (attribute.Interpretation) {
            case VertexInterpretation::Float:
            case VertexInterpretation::Normalized:
                glVertexArrayAttribFormat(mId, attribute.Location, attribute.Components, GLenum(attribute.Type),
                                          attribute.Interpretation == VertexInterpretation::Normalized, 0);
                break;
            case VertexInterpretation::Integer:
                glVertexArrayAttribIFormat(mId, attribute.Location, attribute.Components, GLenum(attribute.Type), 0);
                break;
        }
        glVertexArrayAttribBinding(mId, attribute.Location, binding);
        glEnableVertexArrayAttrib(mId, attribute.Location);
    }
    return *this;
}

Mesh& Mesh::AddVertexBuffer(Buffer&& buffer, std::size_t offset, std::size_t stride,
                            std::initializer_list<VertexAttribute> attributes) {
    // Attached before the move, while buffer still holds the id that the vertex array needs.
    AddVertexBuffer(static_cast<const Buffer&>(buffer), offset, stride, attributes);
    mOwnedBuffers.push_back(std::move(buffer));
    return *this;
}

Mesh& Mesh::SetIndexBuffer(const Buffer& buffer, std::size_t offset, MeshIndexType type) {
    PLASTIVOX_ASSERT(type != MeshIndexType::None, "Mesh::SetIndexBuffer(): expected an index type");
    glVertexArrayElementBuffer(mId, buffer.Id());
    mIndexType = type;
    mIndexOffset = offset;
    return *this;
}

Mesh& Mesh::SetIndexBuffer(Buffer&& buffer, std::size_t offset, MeshIndexType type) {
    SetIndexBuffer(static_cast<const Buffer&>(buffer), offset, type);
    // An index buffer replaced by a later call stays in mOwnedBuffers along with the new one.
    mOwnedBuffers.push_back(std::move(buffer));
    return *this;
}

void Mesh::Draw() const {
    if (mCount == 0 || mId == 0) return;
    glBindVertexArray(mId);
    if (IsIndexed()) {
        const GLenum type = mIndexType == MeshIndexType::UnsignedShort ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        // The offset is passed as a pointer because the indices come from the element buffer
        // attached to the vertex array. It counts bytes: 12 with 16-bit indices starts at index 6.
        glDrawElements(GLPrimitive(mPrimitive), mCount, type, reinterpret_cast<const void*>(mIndexOffset));
    } else {
        glDrawArrays(GLPrimitive(mPrimitive), 0, mCount);
    }
    glBindVertexArray(0);
}

}  // namespace Plastivox
