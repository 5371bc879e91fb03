// Texture3D.h: class Plastivox::Texture3D, an OpenGL 3D texture (volumes, lookup tables).
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

#include "Core/GLFormats.h"
#include "Core/GLTags.h"
#include "Core/Math.h"

namespace Plastivox {

// Storage is either immutable (SetStorage: all levels at once, the way render targets and
// images for load/store are made) or mutable per level (SetImage: re-uploadable at a new
// size, the way imported pictures come in). Uploads read rows tightly packed, first row at
// the bottom. All calls but SetImage use direct state access and change no binding.
class Texture3D {
public:
    Texture3D();                                  // needs a current context
    explicit Texture3D(NoCreateTag) noexcept {}   // no GL call
    Texture3D(const Texture3D&) = delete;
    Texture3D& operator=(const Texture3D&) = delete;
    Texture3D(Texture3D&& other) noexcept : mId{std::exchange(other.mId, 0)} {}
    Texture3D& operator=(Texture3D&& other) noexcept {
        std::swap(mId, other.mId);
        return *this;
    }
    ~Texture3D();

    GLuint Id() const { return mId; }
    GLuint Release() { return std::exchange(mId, 0); }

    Texture3D& SetStorage(GLsizei levels, TextureFormat format, Vector3i size);
    // Respecifies one level (glTexImage3D); data may be null to allocate only. Binds the
    // texture on the active unit for the call and puts the previous binding back.
    Texture3D& SetImage(GLint level, TextureFormat format, Vector3i size, PixelFormat pixelFormat,
                        PixelType pixelType, const void* data);
    Texture3D& SetSubImage(GLint level, Vector3i offset, Vector3i size, PixelFormat pixelFormat,
                           PixelType pixelType, const void* data);

    Texture3D& SetMinificationFilter(SamplerFilter filter, SamplerMipmap mipmap = SamplerMipmap::Base);
    Texture3D& SetMagnificationFilter(SamplerFilter filter);
    Texture3D& SetWrapping(SamplerWrapping wrapping);
    Texture3D& SetMaxAnisotropy(float anisotropy);
    Texture3D& SetBaseLevel(GLint level);
    Texture3D& SetMaxLevel(GLint level);
    Texture3D& GenerateMipmap();

    Vector3i ImageSize(GLint level) const;
    // Reads one level back as pixelFormat/pixelType.
    std::vector<std::byte> Image(GLint level, PixelFormat pixelFormat, PixelType pixelType) const;
    template <typename T>
    std::vector<T> Image(GLint level, PixelFormat pixelFormat, PixelType pixelType) const {
        const std::vector<std::byte> bytes = Image(level, pixelFormat, pixelType);
        std::vector<T> out(bytes.size() / sizeof(T));
        std::copy_n(bytes.data(), out.size() * sizeof(T), reinterpret_cast<std::byte*>(out.data()));
        return out;
    }

    // Binds for sampling on a texture unit.
    void Bind(GLuint unit) const;
    // Binds one level, all its slices, as an image for load/store (an image3D in GLSL);
    // format is the image's layout qualifier (rgba16f etc.).
    void BindImage(GLuint unit, GLint level, ImageAccess access, TextureFormat format) const;

private:
    GLuint mId = 0;
};

}  // namespace Plastivox
