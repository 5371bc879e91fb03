/*
 * Creates the GL object through direct state access, so SetStorage needs no binding, and deletes
 * it only while a context is current; otherwise the destructor just reports it to GLCounters.
 */
#include "Core/Renderbuffer.h"

#include "Core/GLContext.h"
#include "Core/GLCounters.h"

namespace Plastivox {

Renderbuffer::Renderbuffer() {
    glCreateRenderbuffers(1, &mId);
    GLCounters::Created();
}

Renderbuffer::~Renderbuffer() {
    if (mId != 0) {
        if (GLContext::IsCurrent())
            glDeleteRenderbuffers(1, &mId);
        else
            GLCounters::FreedWithoutContext();
    }
}

Renderbuffer& Renderbuffer::SetStorage(TextureFormat format, Vector2i size) {
    glNamedRenderbufferStorage(mId, GLenum(format), size.x, size.y);
    return *this;
}

}  // namespace Plastivox
