/*
 * Keeps a GL buffer's name, byte size and mapped flag in step with the calls made on it. SetData
 * records the size that SetSubData, GetSubData and Map check their ranges against, so it must come
 * before any non-empty access. Map raises the flag, and Unmap, SetData or Release clears it. A
 * range that fails these checks aborts the process and names the caller's source line.
 */
#include "Core/Buffer.h"

#include <fmt/format.h>

#include "Core/Assert.h"
#include "Core/GLContext.h"
#include "Core/GLCounters.h"

namespace Plastivox {

namespace {

void RequireRange(const char* function, std::size_t offset, std::size_t size, std::size_t storage,
                   const std::source_location& where) {
    // Subtracting avoids the wrap that offset + size could have, and the first test keeps the
    // subtraction from going below zero. With 100 bytes of storage, offset 60 and size 50 fail
    // because 50 > 40.
    if (offset <= storage && size <= storage - offset) return;
    AssertionFailed("range inside the buffer", where.file_name(), int(where.line()),
                    fmt::format("Buffer::{}(): range [{}, {}) is outside the buffer of {} bytes", function,
                                offset, offset + size, storage));
}

}  // namespace

Buffer::Buffer() {
    glCreateBuffers(1, &mId);
    GLCounters::Created();
}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
    // The old buffer moves into other and is deleted with it; assigning a buffer to itself changes
    // nothing.
    std::swap(mId, other.mId);
    std::swap(mSize, other.mSize);
    std::swap(mMapped, other.mMapped);
    return *this;
}

Buffer::~Buffer() {
    // Deleting a mapped buffer unmaps it implicitly.
    // Without a context there is nothing to delete from (and another one may be current later).
    if (mId != 0) {
        if (GLContext::IsCurrent())
            glDeleteBuffers(1, &mId);
        else
            GLCounters::FreedWithoutContext();
    }
}

// The caller takes over the GL name and must delete it; the destructor then sees 0 and does
// nothing.
GLuint Buffer::Release() {
    mSize = 0;
    mMapped = false;
    return std::exchange(mId, 0);
}

Buffer& Buffer::SetData(const void* data, std::size_t size, BufferUsage usage) {
    // Respecifying a mapped buffer unmaps it.
    glNamedBufferData(mId, GLsizeiptr(size), size == 0 ? nullptr : data, GLenum(usage));
    // A null pointer only allocates, so no upload is counted.
    if (data) GLCounters::Uploaded(size);
    mSize = size;
    mMapped = false;
    return *this;
}

Buffer& Buffer::SetSubData(std::size_t offset, const void* data, std::size_t size, std::source_location where) {
    RequireRange("SetSubData", offset, size, mSize, where);
    if (size != 0) glNamedBufferSubData(mId, GLintptr(offset), GLsizeiptr(size), data);
    GLCounters::Uploaded(size);
    return *this;
}

void Buffer::GetSubData(std::size_t offset, void* out, std::size_t size, std::source_location where) const {
    RequireRange("GetSubData", offset, size, mSize, where);
    if (size != 0) glGetNamedBufferSubData(mId, GLintptr(offset), GLsizeiptr(size), out);
}

std::span<std::byte> Buffer::Map(std::size_t offset, std::size_t length, BufferMapAccess access,
                                 std::source_location where) {
    if (length == 0) return {};
    void* data = nullptr;
    // When this test fails, data stays null and takes the same fatal path as a mapping that GL
    // refuses.
    if (!mMapped && offset <= mSize && length <= mSize - offset)
        data = glMapNamedBufferRange(mId, GLintptr(offset), GLsizeiptr(length), GLbitfield(access));
    if (data == nullptr)
        AssertionFailed("Map()", where.file_name(), int(where.line()),
                        fmt::format("Buffer::Map(): could not map [{}, {}) of a buffer of {} bytes{}", offset,
                                    offset + length, mSize, mMapped ? " (already mapped)" : ""));
    mMapped = true;
    // Counts the whole mapped length, however much of it the caller writes.
    if ((GLbitfield(access) & GL_MAP_WRITE_BIT) != 0) GLCounters::Uploaded(length);
    return {static_cast<std::byte*>(data), length};
}

bool Buffer::Unmap() {
    // Unmapping an unmapped buffer is a GL error that returns GL_FALSE, which would read as lost
    // contents.
    if (!mMapped) return true;
    mMapped = false;
    return glUnmapNamedBuffer(mId) == GL_TRUE;
}

void Buffer::BindBase(BufferTarget target, GLuint index) const {
    glBindBufferBase(GLenum(target), index, mSize == 0 ? 0 : mId);
}

void Buffer::BindRange(BufferTarget target, GLuint index, std::size_t offset, std::size_t size) const {
    if (size == 0) {
        glBindBufferBase(GLenum(target), index, 0);
        return;
    }
    // The range is not checked here. For uniform and shader-storage targets, GL also requires the
    // offset to be a multiple of its alignment limit.
    glBindBufferRange(GLenum(target), index, mId, GLintptr(offset), GLsizeiptr(size));
}

}  // namespace Plastivox
