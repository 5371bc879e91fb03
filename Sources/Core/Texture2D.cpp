#include "Core/Texture2D.h"

#include <algorithm>

#include "Core/Assert.h"

namespace Plastivox {

Texture2D::Texture2D() { glCreateTextures(GL_TEXTURE_2D, 1, &mId); }

Texture2D::~Texture2D() {
    if (mId != 0) glDeleteTextures(1, &mId);
}

Texture2D& Texture2D::SetStorage(GLsizei levels, TextureFormat format, Vector2i size) {
    PLASTIVOX_ASSERT(levels >= 1 && size.x >= 1 && size.y >= 1,
                     "Texture2D::SetStorage(): expected at least one level of a non-empty size, got {} levels of {}x{}",
                     levels, size.x, size.y);
    glTextureStorage2D(mId, levels, GLenum(format), size.x, size.y);
    return *this;
}

Texture2D& Texture2D::SetImage(GLint level, TextureFormat format, Vector2i size, PixelFormat pixelFormat,
                               PixelType pixelType, const void* data) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, mId);
    WithTightPixelRows([&] {
        glTexImage2D(GL_TEXTURE_2D, level, GLint(format), size.x, size.y, 0, GLenum(pixelFormat), GLenum(pixelType),
                     data);
    });
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return *this;
}

Texture2D& Texture2D::SetSubImage(GLint level, Vector2i offset, Vector2i size, PixelFormat pixelFormat,
                                  PixelType pixelType, const void* data) {
    if (size.x <= 0 || size.y <= 0) return *this;
    WithTightPixelRows([&] {
        glTextureSubImage2D(mId, level, offset.x, offset.y, size.x, size.y, GLenum(pixelFormat), GLenum(pixelType),
                            data);
    });
    return *this;
}

Texture2D& Texture2D::SetMinificationFilter(SamplerFilter filter, SamplerMipmap mipmap) {
    glTextureParameteri(mId, GL_TEXTURE_MIN_FILTER, GLint(MinificationFilter(filter, mipmap)));
    return *this;
}

Texture2D& Texture2D::SetMagnificationFilter(SamplerFilter filter) {
    glTextureParameteri(mId, GL_TEXTURE_MAG_FILTER, GLint(filter));
    return *this;
}

Texture2D& Texture2D::SetWrapping(SamplerWrapping wrapping) {
    glTextureParameteri(mId, GL_TEXTURE_WRAP_S, GLint(wrapping));
    glTextureParameteri(mId, GL_TEXTURE_WRAP_T, GLint(wrapping));
    return *this;
}

Texture2D& Texture2D::SetMaxAnisotropy(float anisotropy) {
    glTextureParameterf(mId, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
    return *this;
}

Texture2D& Texture2D::SetBaseLevel(GLint level) {
    glTextureParameteri(mId, GL_TEXTURE_BASE_LEVEL, level);
    return *this;
}

Texture2D& Texture2D::SetMaxLevel(GLint level) {
    glTextureParameteri(mId, GL_TEXTURE_MAX_LEVEL, level);
    return *this;
}

Texture2D& Texture2D::GenerateMipmap() {
    glGenerateTextureMipmap(mId);
    return *this;
}

Vector2i Texture2D::ImageSize(GLint level) const {
    Vector2i size{0};
    glGetTextureLevelParameteriv(mId, level, GL_TEXTURE_WIDTH, &size.x);
    glGetTextureLevelParameteriv(mId, level, GL_TEXTURE_HEIGHT, &size.y);
    return size;
}

std::vector<std::byte> Texture2D::Image(GLint level, PixelFormat pixelFormat, PixelType pixelType) const {
    const Vector2i size = ImageSize(level);
    std::vector<std::byte> out(std::size_t(size.x) * std::size_t(size.y) * PixelSize(pixelFormat, pixelType));
    if (out.empty()) return out;
    WithTightPixelRows([&] {
        glGetTextureImage(mId, level, GLenum(pixelFormat), GLenum(pixelType), GLsizei(out.size()), out.data());
    });
    return out;
}

void Texture2D::Bind(GLuint unit) const { glBindTextureUnit(unit, mId); }

void Texture2D::BindImage(GLuint unit, GLint level, ImageAccess access, TextureFormat format) const {
    glBindImageTexture(unit, mId, level, GL_FALSE, 0, GLenum(access), GLenum(format));
}

}  // namespace Plastivox
