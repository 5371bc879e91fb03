// Buffer.h: class Plastivox::Buffer, an OpenGL buffer object (vertex, index, uniform or
// shader-storage data) with upload, read-back and mapping.
#pragma once

#include <cstddef>
#include <source_location>
#include <span>
#include <utility>

#include <epoxy/gl.h>

#include "Core/GLTags.h"

namespace Plastivox {

enum class BufferUsage : GLenum {
    StaticDraw = GL_STATIC_DRAW,
    DynamicDraw = GL_DYNAMIC_DRAW,
    StreamDraw = GL_STREAM_DRAW,
    StaticRead = GL_STATIC_READ,
    DynamicRead = GL_DYNAMIC_READ,
    StaticCopy = GL_STATIC_COPY,
    DynamicCopy = GL_DYNAMIC_COPY,
};

// Indexed binding points a buffer can be bound to with BindBase/BindRange.
enum class BufferTarget : GLenum {
    Uniform = GL_UNIFORM_BUFFER,
    ShaderStorage = GL_SHADER_STORAGE_BUFFER,
    AtomicCounter = GL_ATOMIC_COUNTER_BUFFER,
    TransformFeedback = GL_TRANSFORM_FEEDBACK_BUFFER,
};

// Flags of Map(); combine with |.
enum class BufferMapAccess : GLbitfield {
    Read = GL_MAP_READ_BIT,
    Write = GL_MAP_WRITE_BIT,
    InvalidateRange = GL_MAP_INVALIDATE_RANGE_BIT,
    InvalidateBuffer = GL_MAP_INVALIDATE_BUFFER_BIT,
    FlushExplicit = GL_MAP_FLUSH_EXPLICIT_BIT,
    Unsynchronized = GL_MAP_UNSYNCHRONIZED_BIT,
};

constexpr BufferMapAccess operator|(BufferMapAccess a, BufferMapAccess b) {
    return BufferMapAccess(GLbitfield(a) | GLbitfield(b));
}

// A buffer is created without storage; SetData allocates (and may be called again to
// reallocate). Zero-length data is valid everywhere: an empty upload allocates nothing,
// and mapping an empty range gives an empty span without asking GL, which would refuse it.
// Uses direct state access, so no binding is changed by anything but the Bind* calls.
class Buffer {
public:
    Buffer();                                  // needs a current context
    explicit Buffer(NoCreateTag) noexcept {}   // no GL call
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& other) noexcept
        : mId{std::exchange(other.mId, 0)}, mSize{std::exchange(other.mSize, 0)}, mMapped{std::exchange(other.mMapped, false)} {}
    Buffer& operator=(Buffer&& other) noexcept;
    ~Buffer();

    GLuint Id() const { return mId; }
    GLuint Release();
    // Size in bytes of the storage the last SetData allocated.
    std::size_t Size() const { return mSize; }

    // (Re)allocates size bytes and fills them from data (uninitialised when data is null);
    // ends a mapping.
    Buffer& SetData(const void* data, std::size_t size, BufferUsage usage = BufferUsage::StaticDraw);
    template <typename T>
    Buffer& SetData(std::span<const T> data, BufferUsage usage = BufferUsage::StaticDraw) {
        return SetData(data.data(), data.size_bytes(), usage);
    }
    // Overwrites [offset, offset + size); the range must lie inside the storage.
    Buffer& SetSubData(std::size_t offset, const void* data, std::size_t size,
                       std::source_location where = std::source_location::current());
    template <typename T>
    Buffer& SetSubData(std::size_t offset, std::span<const T> data,
                       std::source_location where = std::source_location::current()) {
        return SetSubData(offset, data.data(), data.size_bytes(), where);
    }
    // Copies [offset, offset + size) of the storage into out.
    void GetSubData(std::size_t offset, void* out, std::size_t size,
                    std::source_location where = std::source_location::current()) const;

    // Maps [offset, offset + length). A map GL refuses is a fatal assertion naming the caller.
    // An empty range maps to an empty span (and Unmap() is then a no-op).
    std::span<std::byte> Map(std::size_t offset, std::size_t length, BufferMapAccess access,
                             std::source_location where = std::source_location::current());
    template <typename T>
    std::span<T> Map(BufferMapAccess access, std::source_location where = std::source_location::current()) {
        const std::span<std::byte> bytes = Map(0, mSize, access, where);
        return {reinterpret_cast<T*>(bytes.data()), bytes.size() / sizeof(T)};
    }
    // Ends the mapping; false when GL reports the contents were lost while mapped (the data
    // must then be uploaded again). Returns true when nothing was mapped.
    bool Unmap();
    bool IsMapped() const { return mMapped; }

    // Binds the whole buffer, or a range, to an indexed binding point (uniform block,
    // shader-storage block, ...). An empty buffer is unbound from the point instead, since GL
    // rejects binding zero-sized storage.
    void BindBase(BufferTarget target, GLuint index) const;
    void BindRange(BufferTarget target, GLuint index, std::size_t offset, std::size_t size) const;

private:
    GLuint mId = 0;
    std::size_t mSize = 0;
    bool mMapped = false;
};

}  // namespace Plastivox
