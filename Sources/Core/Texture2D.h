// Texture2D.h: class Plastivox::Texture2D, an OpenGL 2D texture.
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
class Texture2D {
public:
    Texture2D();                                  // needs a current context
    explicit Texture2D(NoCreateTag) noexcept {}   // no GL call
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;
    Texture2D(Texture2D&& other) noexcept : mId{std::exchange(other.mId, 0)} {}
    Texture2D& operator=(Texture2D&& other) noexcept {
        std::swap(mId, other.mId);
        return *this;
    }
    ~Texture2D();

    GLuint Id() const { return mId; }
    GLuint Release() { return std::exchange(mId, 0); }

    Texture2D& SetStorage(GLsizei levels, TextureFormat format, Vector2i size);
    // Respecifies one level (glTexImage2D); data may be null to allocate only. Binds the
    // texture on the active unit for the call and puts the previous binding back.
    Texture2D& SetImage(GLint level, TextureFormat format, Vector2i size, PixelFormat pixelFormat,
                        PixelType pixelType, const void* data);
    Texture2D& SetSubImage(GLint level, Vector2i offset, Vector2i size, PixelFormat pixelFormat,
                           PixelType pixelType, const void* data);

    Texture2D& SetMinificationFilter(SamplerFilter filter, SamplerMipmap mipmap = SamplerMipmap::Base);
    Texture2D& SetMagnificationFilter(SamplerFilter filter);
    Texture2D& SetWrapping(SamplerWrapping wrapping);
    Texture2D& SetMaxAnisotropy(float anisotropy);
    Texture2D& SetBaseLevel(GLint level);
    Texture2D& SetMaxLevel(GLint level);
    Texture2D& GenerateMipmap();

    Vector2i ImageSize(GLint level) const;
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
    // Binds one level as an image for load/store in compute or fragment shaders; format is
    // the image's layout qualifier (rgba16f etc.).
    void BindImage(GLuint unit, GLint level, ImageAccess access, TextureFormat format) const;

private:
    GLuint mId = 0;
};

}  // namespace Plastivox
