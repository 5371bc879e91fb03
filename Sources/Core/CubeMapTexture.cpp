/*
 * Allocates, fills, reads back and binds the faces of a cube map. SetImage selects a face by its
 * own GL target and binds the texture for a moment, while the other face calls use the face number
 * as a layer. CubeMapCoordinate must therefore count from 0 to 5 in GL's order: +X, -X, +Y, -Y,
 * +Z, -Z. A level needs storage from SetStorage or SetImage before SetSubImage can write to it.
 */
#include "Core/CubeMapTexture.h"

#include "Core/Assert.h"
#include "Core/GLCounters.h"

namespace Plastivox {

CubeMapTexture& CubeMapTexture::SetStorage(GLsizei levels, TextureFormat format, Vector2i size) {
    PLASTIVOX_ASSERT(levels >= 1 && size.x >= 1 && size.x == size.y,
                     "CubeMapTexture::SetStorage(): expected at least one level of square faces, got {} levels of {}x{}",
                     levels, size.x, size.y);
    // Allocates all six faces at once and fixes the format and size, so a later SetStorage or
    // SetImage on this texture is a GL error.
    glTextureStorage2D(mId, levels, GLenum(format), size.x, size.y);
    return *this;
}

CubeMapTexture& CubeMapTexture::SetImage(CubeMapCoordinate face, GLint level, TextureFormat format, Vector2i size,
                                         PixelFormat pixelFormat, PixelType pixelType, const void* data) {
    mWhileBound([&] {
        WithTightPixelRows([&] {
            // The six face targets are consecutive: face 3 gives GL_TEXTURE_CUBE_MAP_NEGATIVE_Y.
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face), level, GLint(format), size.x, size.y, 0,
                         GLenum(pixelFormat), GLenum(pixelType), data);
        });
    });
    // Null data only allocates the level, so nothing is counted.
    if (data && size.x > 0 && size.y > 0)
        GLCounters::Uploaded(PixelSize(pixelFormat, pixelType) * std::size_t(size.x) * std::size_t(size.y));
    return *this;
}

CubeMapTexture& CubeMapTexture::SetSubImage(CubeMapCoordinate face, GLint level, Vector2i offset, Vector2i size,
                                            PixelFormat pixelFormat, PixelType pixelType, const void* data) {
    if (size.x <= 0 || size.y <= 0) return *this;
    // With direct state access a cube map is addressed like an array of six layers.
    WithTightPixelRows([&] {
        glTextureSubImage3D(mId, level, offset.x, offset.y, GLint(face), size.x, size.y, 1, GLenum(pixelFormat),
                            GLenum(pixelType), data);
    });
    if (data && size.x > 0 && size.y > 0)
        GLCounters::Uploaded(PixelSize(pixelFormat, pixelType) * std::size_t(size.x) * std::size_t(size.y));
    return *this;
}

Vector2i CubeMapTexture::ImageSize(GLint level) const {
    // Starts at zero so that a query GL rejects leaves an empty size, and Image() then returns no
    // bytes.
    Vector2i size{0};
    glGetTextureLevelParameteriv(mId, level, GL_TEXTURE_WIDTH, &size.x);
    glGetTextureLevelParameteriv(mId, level, GL_TEXTURE_HEIGHT, &size.y);
    return size;
}

std::vector<std::byte> CubeMapTexture::Image(CubeMapCoordinate face, GLint level, PixelFormat pixelFormat,
                                             PixelType pixelType) const {
    const Vector2i size = ImageSize(level);
    // A 4x4 face with 4-byte pixels needs 64 bytes; rows have no padding.
    std::vector<std::byte> out(std::size_t(size.x) * std::size_t(size.y) * PixelSize(pixelFormat, pixelType));
    if (out.empty()) return out;
    WithTightPixelRows([&] {
        // Depth 1 at layer `face` reads that face alone, and the buffer size lets GL refuse to
        // write past the end.
        glGetTextureSubImage(mId, level, 0, 0, GLint(face), size.x, size.y, 1, GLenum(pixelFormat), GLenum(pixelType),
                             GLsizei(out.size()), out.data());
    });
    return out;
}

void CubeMapTexture::BindImageFace(GLuint unit, CubeMapCoordinate face, GLint level, ImageAccess access,
                                   TextureFormat format) const {
    // With layering off, GL binds just the chosen face, which a shader sees as an image2D rather
    // than an imageCube.
    glBindImageTexture(unit, mId, level, GL_FALSE, GLint(face), GLenum(access), GLenum(format));
}

}  // namespace Plastivox
