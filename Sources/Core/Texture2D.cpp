/*
 * Forwards storage, upload and readback calls to OpenGL for the texture named by mId. Levels need
 * storage from SetStorage or SetImage before SetSubImage can fill them. Image sizes its buffer
 * from ImageSize, and setters return the object so that calls chain.
 */
#include "Core/Texture2D.h"

#include <algorithm>

#include "Core/Assert.h"
#include "Core/GLCounters.h"

namespace Plastivox {

Texture2D& Texture2D::SetStorage(GLsizei levels, TextureFormat format, Vector2i size) {
    // After this call the storage is immutable: SetSubImage still works, but GL rejects SetImage
    // or a second SetStorage.
    PLASTIVOX_ASSERT(levels >= 1 && size.x >= 1 && size.y >= 1,
                     "Texture2D::SetStorage(): expected at least one level of a non-empty size, got {} levels of {}x{}",
                     levels, size.x, size.y);
    glTextureStorage2D(mId, levels, GLenum(format), size.x, size.y);
    return *this;
}

Texture2D& Texture2D::SetImage(GLint level, TextureFormat format, Vector2i size, PixelFormat pixelFormat,
                               PixelType pixelType, const void* data) {
    // glTexImage2D has no direct state access form and acts on the bound texture, hence the
    // temporary binding.
    mWhileBound([&] {
        WithTightPixelRows([&] {
            glTexImage2D(GL_TEXTURE_2D, level, GLint(format), size.x, size.y, 0, GLenum(pixelFormat), GLenum(pixelType),
                         data);
        });
    });
    // Null data only allocates, so nothing is counted as uploaded.
    if (data && size.x > 0 && size.y > 0)
        GLCounters::Uploaded(PixelSize(pixelFormat, pixelType) * std::size_t(size.x) * std::size_t(size.y));
    return *this;
}

Texture2D& Texture2D::SetSubImage(GLint level, Vector2i offset, Vector2i size, PixelFormat pixelFormat,
                                  PixelType pixelType, const void* data) {
    if (size.x <= 0 || size.y <= 0) return *this;
    WithTightPixelRows([&] {
        glTextureSubImage2D(mId, level, offset.x, offset.y, size.x, size.y, GLenum(pixelFormat), GLenum(pixelType),
                            data);
    });
    if (data && size.x > 0 && size.y > 0)
        GLCounters::Uploaded(PixelSize(pixelFormat, pixelType) * std::size_t(size.x) * std::size_t(size.y));
    return *this;
}

Vector2i Texture2D::ImageSize(GLint level) const {
    // Zero stays in place if GL rejects the query, which makes Image return an empty vector.
    Vector2i size{0};
    glGetTextureLevelParameteriv(mId, level, GL_TEXTURE_WIDTH, &size.x);
    glGetTextureLevelParameteriv(mId, level, GL_TEXTURE_HEIGHT, &size.y);
    return size;
}

std::vector<std::byte> Texture2D::Image(GLint level, PixelFormat pixelFormat, PixelType pixelType) const {
    const Vector2i size = ImageSize(level);
    std::vector<std::byte> out(std::size_t(size.x) * std::size_t(size.y) * PixelSize(pixelFormat, pixelType));
    if (out.empty()) return out;
    // The buffer has no row padding: 3x2 pixels of 3 bytes take 18 bytes, while GL's default
    // 4-byte alignment would start the second row at byte 12 and need 21.
    WithTightPixelRows([&] {
        glGetTextureImage(mId, level, GLenum(pixelFormat), GLenum(pixelType), GLsizei(out.size()), out.data());
    });
    return out;
}

}  // namespace Plastivox
