#include "Core/Texture3D.h"

#include <algorithm>

#include "Core/Assert.h"

namespace Plastivox {

Texture3D::Texture3D() { glCreateTextures(GL_TEXTURE_3D, 1, &mId); }

Texture3D::~Texture3D() {
    if (mId != 0) glDeleteTextures(1, &mId);
}

Texture3D& Texture3D::SetStorage(GLsizei levels, TextureFormat format, Vector3i size) {
    PLASTIVOX_ASSERT(levels >= 1 && size.x >= 1 && size.y >= 1 && size.z >= 1,
                     "Texture3D::SetStorage(): expected at least one level of a non-empty size, got {} levels of {}x{}x{}",
                     levels, size.x, size.y, size.z);
    glTextureStorage3D(mId, levels, GLenum(format), size.x, size.y, size.z);
    return *this;
}

Texture3D& Texture3D::SetImage(GLint level, TextureFormat format, Vector3i size, PixelFormat pixelFormat,
                               PixelType pixelType, const void* data) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &previous);
    glBindTexture(GL_TEXTURE_3D, mId);
    WithTightPixelRows([&] {
        glTexImage3D(GL_TEXTURE_3D, level, GLint(format), size.x, size.y, size.z, 0, GLenum(pixelFormat), GLenum(pixelType),
                     data);
    });
    glBindTexture(GL_TEXTURE_3D, GLuint(previous));
    return *this;
}

Texture3D& Texture3D::SetSubImage(GLint level, Vector3i offset, Vector3i size, PixelFormat pixelFormat,
                                  PixelType pixelType, const void* data) {
    if (size.x <= 0 || size.y <= 0 || size.z <= 0) return *this;
    WithTightPixelRows([&] {
        glTextureSubImage3D(mId, level, offset.x, offset.y, offset.z, size.x, size.y, size.z, GLenum(pixelFormat), GLenum(pixelType),
                            data);
    });
    return *this;
}

Texture3D& Texture3D::SetMinificationFilter(SamplerFilter filter, SamplerMipmap mipmap) {
    glTextureParameteri(mId, GL_TEXTURE_MIN_FILTER, GLint(MinificationFilter(filter, mipmap)));
    return *this;
}

Texture3D& Texture3D::SetMagnificationFilter(SamplerFilter filter) {
    glTextureParameteri(mId, GL_TEXTURE_MAG_FILTER, GLint(filter));
    return *this;
}

Texture3D& Texture3D::SetWrapping(SamplerWrapping wrapping) {
    glTextureParameteri(mId, GL_TEXTURE_WRAP_S, GLint(wrapping));
    glTextureParameteri(mId, GL_TEXTURE_WRAP_T, GLint(wrapping));
    glTextureParameteri(mId, GL_TEXTURE_WRAP_R, GLint(wrapping));
    return *this;
}

Texture3D& Texture3D::SetMaxAnisotropy(float anisotropy) {
    glTextureParameterf(mId, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
    return *this;
}

Texture3D& Texture3D::SetBaseLevel(GLint level) {
    glTextureParameteri(mId, GL_TEXTURE_BASE_LEVEL, level);
    return *this;
}

Texture3D& Texture3D::SetMaxLevel(GLint level) {
    glTextureParameteri(mId, GL_TEXTURE_MAX_LEVEL, level);
    return *this;
}

Texture3D& Texture3D::GenerateMipmap() {
    glGenerateTextureMipmap(mId);
    return *this;
}

Vector3i Texture3D::ImageSize(GLint level) const {
    Vector3i size{0};
    glGetTextureLevelParameteriv(mId, level, GL_TEXTURE_WIDTH, &size.x);
    glGetTextureLevelParameteriv(mId, level, GL_TEXTURE_HEIGHT, &size.y);
    glGetTextureLevelParameteriv(mId, level, GL_TEXTURE_DEPTH, &size.z);
    return size;
}

std::vector<std::byte> Texture3D::Image(GLint level, PixelFormat pixelFormat, PixelType pixelType) const {
    const Vector3i size = ImageSize(level);
    std::vector<std::byte> out(std::size_t(size.x) * std::size_t(size.y) * std::size_t(size.z) * PixelSize(pixelFormat, pixelType));
    if (out.empty()) return out;
    WithTightPixelRows([&] {
        glGetTextureImage(mId, level, GLenum(pixelFormat), GLenum(pixelType), GLsizei(out.size()), out.data());
    });
    return out;
}

void Texture3D::Bind(GLuint unit) const { glBindTextureUnit(unit, mId); }

void Texture3D::BindImage(GLuint unit, GLint level, ImageAccess access, TextureFormat format) const {
    glBindImageTexture(unit, mId, level, GL_TRUE, 0, GLenum(access), GLenum(format));
}

}  // namespace Plastivox
