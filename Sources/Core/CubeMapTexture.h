// CubeMapTexture.h: class Plastivox::CubeMapTexture, an OpenGL cube map texture (environment,
// irradiance and prefiltered maps), and the CubeMapCoordinate of its faces.
#pragma once

#include <cstddef>
#include <vector>

#include <epoxy/gl.h>

#include "Core/AbstractTexture.h"
#include "Core/GLFormats.h"
#include "Core/GLTags.h"
#include "Core/Math.h"

namespace Plastivox {

// The faces in GL's order; the value is the layer index of the face.
enum class CubeMapCoordinate : GLint { PositiveX, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };

// Faces are square; Size is the size of one face. See Texture2D for storage kinds and uploads.
class CubeMapTexture : public AbstractTexture<CubeMapTexture, GL_TEXTURE_CUBE_MAP> {
public:
    CubeMapTexture() = default;                                                    // needs a current context
    explicit CubeMapTexture(NoCreateTag tag) noexcept : AbstractTexture{tag} {}  // no GL call

    // All six faces, levels at once.
    CubeMapTexture& SetStorage(GLsizei levels, TextureFormat format, Vector2i size);
    // Respecifies one level of one face; binds on the active unit for the call and puts the
    // previous binding back.
    CubeMapTexture& SetImage(CubeMapCoordinate face, GLint level, TextureFormat format, Vector2i size,
                             PixelFormat pixelFormat, PixelType pixelType, const void* data);
    CubeMapTexture& SetSubImage(CubeMapCoordinate face, GLint level, Vector2i offset, Vector2i size,
                                PixelFormat pixelFormat, PixelType pixelType, const void* data);

    Vector2i ImageSize(GLint level) const;
    std::vector<std::byte> Image(CubeMapCoordinate face, GLint level, PixelFormat pixelFormat,
                                 PixelType pixelType) const;
    template <typename T>
    std::vector<T> Image(CubeMapCoordinate face, GLint level, PixelFormat pixelFormat, PixelType pixelType) const {
        return mPixelsAs<T>(Image(face, level, pixelFormat, pixelType));
    }

    // Binds one face of one level as an image (an image2D in GLSL).
    void BindImageFace(GLuint unit, CubeMapCoordinate face, GLint level, ImageAccess access,
                       TextureFormat format) const;
};

}  // namespace Plastivox
