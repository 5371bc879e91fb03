// Renderbuffer.h: class Plastivox::Renderbuffer, an OpenGL renderbuffer (a render target that
// is never sampled, such as a depth-stencil buffer).
#pragma once

#include <utility>

#include <epoxy/gl.h>

#include "Core/GLFormats.h"
#include "Core/GLTags.h"
#include "Core/Math.h"

namespace Plastivox {

class Renderbuffer {
public:
    Renderbuffer();                                  // needs a current context
    explicit Renderbuffer(NoCreateTag) noexcept {}   // no GL call
    Renderbuffer(const Renderbuffer&) = delete;
    Renderbuffer& operator=(const Renderbuffer&) = delete;
    Renderbuffer(Renderbuffer&& other) noexcept : mId{std::exchange(other.mId, 0)} {}
    Renderbuffer& operator=(Renderbuffer&& other) noexcept {
        std::swap(mId, other.mId);
        return *this;
    }
    ~Renderbuffer();

    GLuint Id() const { return mId; }
    GLuint Release() { return std::exchange(mId, 0); }

    // (Re)allocates the storage; may be called again when the target is resized.
    Renderbuffer& SetStorage(TextureFormat format, Vector2i size);

private:
    GLuint mId = 0;
};

}  // namespace Plastivox
