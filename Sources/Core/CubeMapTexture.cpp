#include "Core/CubeMapTexture.h"

#include "Core/Assert.h"

namespace Plastivox {

CubeMapTexture::CubeMapTexture() { glCreateTextures(GL_TEXTURE_CUBE_MAP, 1, &mId); }

CubeMapTexture::~CubeMapTexture() {
    if (mId != 0) glDeleteTextures(1, &mId);
}

CubeMapTexture& CubeMapTexture::SetStorage(GLsizei levels, TextureFormat format, Vector2i size) {
    PLASTIVOX_ASSERT(levels >= 1 && size.x >= 1 && size.x == size.y,
                     "CubeMapTexture::SetStorage(): expected at least one level of square faces, got {} levels of {}x{}",
                     levels, size.x, size.y);
    glTextureStorage2D(mId, levels, GLenum(format), size.x, size.y);
    return *this;
}

CubeMapTexture& CubeMapTexture::SetImage(CubeMapCoordinate face, GLint level, TextureFormat format, Vector2i size,
                                         PixelFormat pixelFormat, PixelType pixelType, const void* data) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &previous);
    glBindTexture(GL_TEXTURE_CUBE_MAP, mId);
    WithTightPixelRows([&] {
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face), level, GLint(format), size.x, size.y, 0,
                     GLenum(pixelFormat), GLenum(pixelType), data);
    });
    glBindTexture(GL_TEXTURE_CUBE_MAP, GLuint(previous));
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
    return *this;
}

CubeMapTexture& CubeMapTexture::SetMinificationFilter(SamplerFilter filter, SamplerMipmap mipmap) {
    glTextureParameteri(mId, GL_TEXTURE_MIN_FILTER, GLint(MinificationFilter(filter, mipmap)));
    return *this;
}

CubeMapTexture& CubeMapTexture::SetMagnificationFilter(SamplerFilter filter) {
    glTextureParameteri(mId, GL_TEXTURE_MAG_FILTER, GLint(filter));
    return *this;
}

CubeMapTexture& CubeMapTexture::SetWrapping(SamplerWrapping wrapping) {
    glTextureParameteri(mId, GL_TEXTURE_WRAP_S, GLint(wrapping));
    glTextureParameteri(mId, GL_TEXTURE_WRAP_T, GLint(wrapping));
    glTextureParameteri(mId, GL_TEXTURE_WRAP_R, GLint(wrapping));
    return *this;
}

CubeMapTexture& CubeMapTexture::SetMaxAnisotropy(float anisotropy) {
    glTextureParameterf(mId, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
    return *this;
}

CubeMapTexture& CubeMapTexture::SetBaseLevel(GLint level) {
    glTextureParameteri(mId, GL_TEXTURE_BASE_LEVEL, level);
    return *this;
}

CubeMapTexture& CubeMapTexture::SetMaxLevel(GLint level) {
    glTextureParameteri(mId, GL_TEXTURE_MAX_LEVEL, level);
    return *this;
}

CubeMapTexture& CubeMapTexture::GenerateMipmap() {
    glGenerateTextureMipmap(mId);
    return *this;
}

Vector2i CubeMapTexture::ImageSize(GLint level) const {
    Vector2i size{0};
    glGetTextureLevelParameteriv(mId, level, GL_TEXTURE_WIDTH, &size.x);
    glGetTextureLevelParameteriv(mId, level, GL_TEXTURE_HEIGHT, &size.y);
    return size;
}

std::vector<std::byte> CubeMapTexture::Image(CubeMapCoordinate face, GLint level, PixelFormat pixelFormat,
                                             PixelType pixelType) const {
    const Vector2i size = ImageSize(level);
    std::vector<std::byte> out(std::size_t(size.x) * std::size_t(size.y) * PixelSize(pixelFormat, pixelType));
    if (out.empty()) return out;
    WithTightPixelRows([&] {
        glGetTextureSubImage(mId, level, 0, 0, GLint(face), size.x, size.y, 1, GLenum(pixelFormat), GLenum(pixelType),
                             GLsizei(out.size()), out.data());
    });
    return out;
}

void CubeMapTexture::Bind(GLuint unit) const { glBindTextureUnit(unit, mId); }

void CubeMapTexture::BindImage(GLuint unit, GLint level, ImageAccess access, TextureFormat format) const {
    glBindImageTexture(unit, mId, level, GL_TRUE, 0, GLenum(access), GLenum(format));
}

void CubeMapTexture::BindImageFace(GLuint unit, CubeMapCoordinate face, GLint level, ImageAccess access,
                                   TextureFormat format) const {
    glBindImageTexture(unit, mId, level, GL_FALSE, GLint(face), GLenum(access), GLenum(format));
}

}  // namespace Plastivox
