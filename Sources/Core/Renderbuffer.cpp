#include "Core/Renderbuffer.h"

namespace Plastivox {

Renderbuffer::Renderbuffer() { glCreateRenderbuffers(1, &mId); }

Renderbuffer::~Renderbuffer() {
    if (mId != 0) glDeleteRenderbuffers(1, &mId);
}

Renderbuffer& Renderbuffer::SetStorage(TextureFormat format, Vector2i size) {
    glNamedRenderbufferStorage(mId, GLenum(format), size.x, size.y);
    return *this;
}

}  // namespace Plastivox
