/*
 * Allocates, fills and reads back volumes through OpenGL, with depth as a third extent beside
 * width and height. SetStorage fixes the whole mip chain, while SetImage defines one level at a
 * time; SetSubImage then overwrites a box inside an existing level. Image asks ImageSize for the
 * level's extents before it reads the voxels.
 */
#include "Core/Texture3D.h"

#include <algorithm>

#include "Core/Assert.h"
#include "Core/GLCounters.h"

namespace Plastivox {

Texture3D& Texture3D::SetStorage(GLsizei levels, TextureFormat format, Vector3i size) {
    // GL itself limits levels by the largest extent, as a volume's depth halves along with the
    // rest: 8x4x2 allows 4 levels, down to 1x1x1.
    PLASTIVOX_ASSERT(levels >= 1 && size.x >= 1 && size.y >= 1 && size.z >= 1,
                     "Texture3D::SetStorage(): expected at least one level of a non-empty size, got {} levels of {}x{}x{}",
                     levels, size.x, size.y, size.z);
    glTextureStorage3D(mId, levels, GLenum(format), size.x, size.y, size.z);
    return *this;
}

Texture3D& Texture3D::SetImage(GLint level, TextureFormat format, Vector3i size, PixelFormat pixelFormat,
                               PixelType pixelType, const void* data) {
    mWhileBound([&] {
        WithTightPixelRows([&] {
            glTexImage3D(GL_TEXTURE_3D, level, GLint(format), size.x, size.y, size.z, 0, GLenum(pixelFormat), GLenum(pixelType),
                         data);
        });
    });
    if (data && size.x > 0 && size.y > 0 && size.z > 0)
        GLCounters::Uploaded(PixelSize(pixelFormat, pixelType) * std::size_t(size.x) * std::size_t(size.y) * std::size_t(size.z));
    return *this;
}

Texture3D& Texture3D::SetSubImage(GLint level, Vector3i offset, Vector3i size, PixelFormat pixelFormat,
                                  PixelType pixelType, const void* data) {
    // A box with no extent along one axis holds no voxels, so it returns before any GL call,
    // whatever the offset or data.
    if (size.x <= 0 || size.y <= 0 || size.z <= 0) return *this;
    WithTightPixelRows([&] {
        glTextureSubImage3D(mId, level, offset.x, offset.y, offset.z, size.x, size.y, size.z, GLenum(pixelFormat), GLenum(pixelType),
                            data);
    });
    if (data && size.x > 0 && size.y > 0 && size.z > 0)
        GLCounters::Uploaded(PixelSize(pixelFormat, pixelType) * std::size_t(size.x) * std::size_t(size.y) * std::size_t(size.z));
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
    // A level that was never specified reports zero extents and ends here, without a readback.
    if (out.empty()) return out;
    WithTightPixelRows([&] {
        // The slices arrive one after another in a single call, so voxel (x, y, z) starts at ((z *
        // height + y) * width + x) * PixelSize.
        glGetTextureImage(mId, level, GLenum(pixelFormat), GLenum(pixelType), GLsizei(out.size()), out.data());
    });
    return out;
}

}  // namespace Plastivox
