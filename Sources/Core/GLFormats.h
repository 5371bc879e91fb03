// GLFormats.h: the enums shared by the GL texture, renderbuffer and framebuffer wrappers:
// internal formats, pixel formats and types of uploaded data, sampler settings, image access.
//
// Each enumerator has the value of its GL constant, so a wrapper passes it on unchanged.
#pragma once

#include <cstddef>
#include <utility>

#include <epoxy/gl.h>

namespace Plastivox {

// Internal formats of textures and renderbuffers (what the GPU stores).
enum class TextureFormat : GLenum {
    R8 = GL_R8,
    RG8 = GL_RG8,
    RGB8 = GL_RGB8,
    RGBA8 = GL_RGBA8,
    SRGB8Alpha8 = GL_SRGB8_ALPHA8,
    R16F = GL_R16F,
    RG16F = GL_RG16F,
    RGB16F = GL_RGB16F,
    RGBA16F = GL_RGBA16F,
    R32F = GL_R32F,
    RG32F = GL_RG32F,
    RGB32F = GL_RGB32F,
    RGBA32F = GL_RGBA32F,
    R32UI = GL_R32UI,
    DepthComponent24 = GL_DEPTH_COMPONENT24,
    DepthComponent32F = GL_DEPTH_COMPONENT32F,
    Depth24Stencil8 = GL_DEPTH24_STENCIL8,
};

// Layout of the pixels handed to an upload or asked from a read-back.
enum class PixelFormat : GLenum {
    Red = GL_RED,
    RG = GL_RG,
    RGB = GL_RGB,
    RGBA = GL_RGBA,
    RedInteger = GL_RED_INTEGER,
    DepthComponent = GL_DEPTH_COMPONENT,
    DepthStencil = GL_DEPTH_STENCIL,
};

// Component type of the pixels handed to an upload or asked from a read-back.
enum class PixelType : GLenum {
    UnsignedByte = GL_UNSIGNED_BYTE,
    UnsignedShort = GL_UNSIGNED_SHORT,
    UnsignedInt = GL_UNSIGNED_INT,
    HalfFloat = GL_HALF_FLOAT,
    Float = GL_FLOAT,
    UnsignedInt248 = GL_UNSIGNED_INT_24_8,
};

enum class SamplerFilter : GLenum { Nearest = GL_NEAREST, Linear = GL_LINEAR };

// How minification picks between mipmap levels; Base samples level 0 only.
enum class SamplerMipmap { Base, Nearest, Linear };

enum class SamplerWrapping : GLenum {
    Repeat = GL_REPEAT,
    MirroredRepeat = GL_MIRRORED_REPEAT,
    ClampToEdge = GL_CLAMP_TO_EDGE,
    ClampToBorder = GL_CLAMP_TO_BORDER,
};

// Access of a texture level bound as an image for load/store.
enum class ImageAccess : GLenum { ReadOnly = GL_READ_ONLY, WriteOnly = GL_WRITE_ONLY, ReadWrite = GL_READ_WRITE };

// Bytes per pixel of data in the given format and type (0 for combinations uploads never use).
std::size_t PixelSize(PixelFormat format, PixelType type);

// The GL minification filter for a filter and mipmap choice.
GLenum MinificationFilter(SamplerFilter filter, SamplerMipmap mipmap);

// Runs upload (or read-back) with rows packed tightly (alignment 1), as our images store them,
// and puts GL's default row alignment of 4 back afterwards; an RGB8 image of odd width would
// otherwise be read skewed.
template <typename F>
void WithTightPixelRows(F&& transfer) {
    GLint unpack = 4, pack = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::forward<F>(transfer)();
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
}

}  // namespace Plastivox
