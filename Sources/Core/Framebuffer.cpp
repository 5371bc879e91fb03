/*
 * Wraps a GL framebuffer object through direct state access, so attaching, mapping outputs and
 * clearing single buffers work on mId without binding it. Bind, Clear and Read do change the
 * context's framebuffer binding and leave it changed. The viewport is context state in GL, so each
 * object keeps its own rectangle and applies it when bound. Ownership rests on mId and mOwned
 * together: the destructor deletes a name only when it is non-zero and owned.
 */
#include "Core/Framebuffer.h"

#include "Core/GLContext.h"
#include "Core/GLCounters.h"

namespace Plastivox {

// glCreateFramebuffers makes a fully initialised object, so the named calls below work before the
// first Bind. The viewport size is only stored here and reaches GL at Bind, with offset 0.
Framebuffer::Framebuffer(Vector2i viewportSize) : mViewportSize{viewportSize} {
    glCreateFramebuffers(1, &mId);
    GLCounters::Created();
}

// Swapping frees nothing here: the name this object held moves to other and is deleted by other's
// destructor, if owned. mOwned must travel with mId, or a wrapped name could end up being deleted.
Framebuffer& Framebuffer::operator=(Framebuffer&& other) noexcept {
    std::swap(mId, other.mId);
    std::swap(mViewportOffset, other.mViewportOffset);
    std::swap(mViewportSize, other.mViewportSize);
    std::swap(mOwned, other.mOwned);
    return *this;
}

Framebuffer::~Framebuffer() {
    if (mId != 0 && mOwned) {
        // Deleting needs a current context. Without one the name is dropped and only counted.
        if (GLContext::IsCurrent())
            glDeleteFramebuffers(1, &mId);
        else
            GLCounters::FreedWithoutContext();
    }
}

Framebuffer Framebuffer::Wrap(GLuint id, Vector2i viewportOffset, Vector2i viewportSize) {
    Framebuffer wrapped{NoCreate};
    wrapped.mId = id;
    wrapped.mViewportOffset = viewportOffset;
    wrapped.mViewportSize = viewportSize;
    // Besides preventing deletion, this marks an id of 0 as the real default framebuffer rather
    // than an object that holds no name; SetViewport relies on the difference.
    wrapped.mOwned = false;
    return wrapped;
}

Framebuffer& Framebuffer::SetViewport(Vector2i offset, Vector2i size) {
    mViewportOffset = offset;
    mViewportSize = size;
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    // An owned object with id 0 is empty (moved from, released or built with NoCreate) and must
    // not match a bound default framebuffer, whose binding also reads 0. A wrapped 0 passes
    // through !mOwned.
    if ((mId != 0 || !mOwned) && GLuint(bound) == mId) glViewport(offset.x, offset.y, size.x, size.y);
    return *this;
}

Framebuffer& Framebuffer::AttachTexture(FramebufferAttachment attachment, const Texture2D& texture, GLint level) {
    glNamedFramebufferTexture(mId, attachment.Value, texture.Id(), level);
    return *this;
}

Framebuffer& Framebuffer::AttachTextureLayer(FramebufferAttachment attachment, const Texture3D& texture, GLint level,
                                             GLint layer) {
    glNamedFramebufferTextureLayer(mId, attachment.Value, texture.Id(), level, layer);
    return *this;
}

Framebuffer& Framebuffer::AttachCubeMapTexture(FramebufferAttachment attachment, const CubeMapTexture& texture,
                                               CubeMapCoordinate face, GLint level) {
    // Direct state access addresses a cube map face as a layer.
    glNamedFramebufferTextureLayer(mId, attachment.Value, texture.Id(), level, GLint(face));
    return *this;
}

Framebuffer& Framebuffer::AttachRenderbuffer(FramebufferAttachment attachment, const Renderbuffer& renderbuffer) {
    glNamedFramebufferRenderbuffer(mId, attachment.Value, GL_RENDERBUFFER, renderbuffer.Id());
    return *this;
}

Framebuffer& Framebuffer::Detach(FramebufferAttachment attachment) {
    // Attaching renderbuffer 0 empties the attachment point whatever it held, so this detaches
    // textures as well.
    glNamedFramebufferRenderbuffer(mId, attachment.Value, GL_RENDERBUFFER, 0);
    return *this;
}

Framebuffer& Framebuffer::MapForDraw(std::initializer_list<int> colorAttachments) {
    std::vector<GLenum> buffers;
    buffers.reserve(colorAttachments.size());
    // {0, -1, 2} becomes attachment 0, GL_NONE, attachment 2: output 1 is dropped and output 2
    // lands in attachment 2.
    for (int index : colorAttachments) buffers.push_back(index < 0 ? GL_NONE : GLenum(GL_COLOR_ATTACHMENT0 + index));
    glNamedFramebufferDrawBuffers(mId, GLsizei(buffers.size()), buffers.data());
    return *this;
}

Framebuffer& Framebuffer::MapForRead(unsigned colorAttachment) {
    glNamedFramebufferReadBuffer(mId, GL_COLOR_ATTACHMENT0 + colorAttachment);
    return *this;
}

GLenum Framebuffer::Status() const { return glCheckNamedFramebufferStatus(mId, GL_DRAW_FRAMEBUFFER); }

void Framebuffer::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, mId);
    glViewport(mViewportOffset.x, mViewportOffset.y, mViewportSize.x, mViewportSize.y);
}

Framebuffer& Framebuffer::Clear(FramebufferClear buffers) {
    // glClear acts on the bound draw framebuffer, so the bind must come first; it also sets the
    // viewport.
    Bind();
    glClear(GLbitfield(buffers));
    return *this;
}

Framebuffer& Framebuffer::ClearColor(int drawBuffer, const Color4& color) {
    // drawBuffer indexes the mapped list, not the attachments: after MapForDraw({2, 0}), index 0
    // clears attachment 2. GL reads four consecutive floats starting at x.
    glClearNamedFramebufferfv(mId, GL_COLOR, drawBuffer, &color.x);
    return *this;
}

Framebuffer& Framebuffer::ClearColor(int drawBuffer, const Vector4i& color) {
    glClearNamedFramebufferiv(mId, GL_COLOR, drawBuffer, &color.x);
    return *this;
}

Framebuffer& Framebuffer::ClearDepth(float depth) {
    glClearNamedFramebufferfv(mId, GL_DEPTH, 0, &depth);
    return *this;
}

Framebuffer& Framebuffer::ClearDepthStencil(float depth, GLint stencil) {
    // Depth and stencil are cleared in one call; the draw buffer argument must be 0 for this.
    glClearNamedFramebufferfi(mId, GL_DEPTH_STENCIL, 0, depth, stencil);
    return *this;
}

std::vector<std::byte> Framebuffer::Read(Vector2i offset, Vector2i size, PixelFormat pixelFormat,
                                         PixelType pixelType) const {
    if (size.x <= 0 || size.y <= 0) return {};
    std::vector<std::byte> out(std::size_t(size.x) * std::size_t(size.y) * PixelSize(pixelFormat, pixelType));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mId);
    WithTightPixelRows([&] {
        // The buffer size assumes unpadded rows: 3 x 2 RGB bytes take 18, while GL's default
        // alignment of 4 would pad the first row from 9 to 12 and need 21. glReadnPixels gets the
        // size and raises a GL error instead of writing past it.
        glReadnPixels(offset.x, offset.y, size.x, size.y, GLenum(pixelFormat), GLenum(pixelType), GLsizei(out.size()),
                      out.data());
    });
    return out;
}

}  // namespace Plastivox
