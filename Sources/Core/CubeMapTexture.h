// CubeMapTexture.h: class Plastivox::CubeMapTexture, an OpenGL cube map texture (environment,
// irradiance and prefiltered maps), and the CubeMapCoordinate of its faces.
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

// The faces in GL's order; the value is the layer index of the face.
enum class CubeMapCoordinate : GLint { PositiveX, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };

// Faces are square; Size is the size of one face. See Texture2D for storage kinds and uploads.
class CubeMapTexture {
public:
    CubeMapTexture();                                  // needs a current context
    explicit CubeMapTexture(NoCreateTag) noexcept {}   // no GL call
    CubeMapTexture(const CubeMapTexture&) = delete;
    CubeMapTexture& operator=(const CubeMapTexture&) = delete;
    CubeMapTexture(CubeMapTexture&& other) noexcept : mId{std::exchange(other.mId, 0)} {}
    CubeMapTexture& operator=(CubeMapTexture&& other) noexcept {
        std::swap(mId, other.mId);
        return *this;
    }
    ~CubeMapTexture();

    GLuint Id() const { return mId; }
    GLuint Release() { return std::exchange(mId, 0); }

    // All six faces, levels at once.
    CubeMapTexture& SetStorage(GLsizei levels, TextureFormat format, Vector2i size);
    // Respecifies one level of one face; binds on the active unit for the call and puts the
    // previous binding back.
    CubeMapTexture& SetImage(CubeMapCoordinate face, GLint level, TextureFormat format, Vector2i size,
                             PixelFormat pixelFormat, PixelType pixelType, const void* data);
    CubeMapTexture& SetSubImage(CubeMapCoordinate face, GLint level, Vector2i offset, Vector2i size,
                                PixelFormat pixelFormat, PixelType pixelType, const void* data);

    CubeMapTexture& SetMinificationFilter(SamplerFilter filter, SamplerMipmap mipmap = SamplerMipmap::Base);
    CubeMapTexture& SetMagnificationFilter(SamplerFilter filter);
    CubeMapTexture& SetWrapping(SamplerWrapping wrapping);
    CubeMapTexture& SetMaxAnisotropy(float anisotropy);
    CubeMapTexture& SetBaseLevel(GLint level);
    CubeMapTexture& SetMaxLevel(GLint level);
    CubeMapTexture& GenerateMipmap();

    Vector2i ImageSize(GLint level) const;
    std::vector<std::byte> Image(CubeMapCoordinate face, GLint level, PixelFormat pixelFormat,
                                 PixelType pixelType) const;
    template <typename T>
    std::vector<T> Image(CubeMapCoordinate face, GLint level, PixelFormat pixelFormat, PixelType pixelType) const {
        const std::vector<std::byte> bytes = Image(face, level, pixelFormat, pixelType);
        std::vector<T> out(bytes.size() / sizeof(T));
        std::copy_n(bytes.data(), out.size() * sizeof(T), reinterpret_cast<std::byte*>(out.data()));
        return out;
    }

    void Bind(GLuint unit) const;
    // Binds one level, all six faces, as an image for load/store (an imageCube in GLSL).
    void BindImage(GLuint unit, GLint level, ImageAccess access, TextureFormat format) const;
    // Binds one face of one level as an image (an image2D in GLSL).
    void BindImageFace(GLuint unit, CubeMapCoordinate face, GLint level, ImageAccess access,
                       TextureFormat format) const;

private:
    GLuint mId = 0;
};

}  // namespace Plastivox
