// Texture2D.h: class Plastivox::Texture2D, an OpenGL 2D texture.
#pragma once

#include <cstddef>
#include <vector>

#include <epoxy/gl.h>

#include "Core/AbstractTexture.h"
#include "Core/GLFormats.h"
#include "Core/GLTags.h"
#include "Core/Math.h"

namespace Plastivox {

// Storage is either immutable (SetStorage: all levels at once, the way render targets and
// images for load/store are made) or mutable per level (SetImage: re-uploadable at a new
// size, the way imported pictures come in). Uploads read rows tightly packed, first row at
// the bottom. All calls but SetImage use direct state access and change no binding. The
// sampler settings, mipmaps and binding are AbstractTexture's.
class Texture2D : public AbstractTexture<Texture2D, GL_TEXTURE_2D> {
public:
    Texture2D() = default;                                                    // needs a current context
    explicit Texture2D(NoCreateTag tag) noexcept : AbstractTexture{tag} {}  // no GL call

    Texture2D& SetStorage(GLsizei levels, TextureFormat format, Vector2i size);
    // Respecifies one level (glTexImage2D); data may be null to allocate only. Binds the
    // texture on the active unit for the call and puts the previous binding back.
    Texture2D& SetImage(GLint level, TextureFormat format, Vector2i size, PixelFormat pixelFormat,
                        PixelType pixelType, const void* data);
    Texture2D& SetSubImage(GLint level, Vector2i offset, Vector2i size, PixelFormat pixelFormat,
                           PixelType pixelType, const void* data);

    Vector2i ImageSize(GLint level) const;
    // Reads one level back as pixelFormat/pixelType.
    std::vector<std::byte> Image(GLint level, PixelFormat pixelFormat, PixelType pixelType) const;
    template <typename T>
    std::vector<T> Image(GLint level, PixelFormat pixelFormat, PixelType pixelType) const {
        return mPixelsAs<T>(Image(level, pixelFormat, pixelType));
    }
};

}  // namespace Plastivox
