// Framebuffer.h: class Plastivox::Framebuffer, an OpenGL framebuffer object with its viewport,
// and FramebufferAttachment, the attachment points.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

#include "Core/CubeMapTexture.h"
#include "Core/GLFormats.h"
#include "Core/GLTags.h"
#include "Core/Math.h"
#include "Core/Renderbuffer.h"
#include "Core/Texture2D.h"
#include "Core/Texture3D.h"

namespace Plastivox {

// An attachment point: colour attachment n, depth, stencil or depth-stencil.
struct FramebufferAttachment {
    GLenum Value = GL_COLOR_ATTACHMENT0;

    static constexpr FramebufferAttachment Color(unsigned index) { return {GLenum(GL_COLOR_ATTACHMENT0 + index)}; }
    static constexpr FramebufferAttachment Depth() { return {GL_DEPTH_ATTACHMENT}; }
    static constexpr FramebufferAttachment Stencil() { return {GL_STENCIL_ATTACHMENT}; }
    static constexpr FramebufferAttachment DepthStencil() { return {GL_DEPTH_STENCIL_ATTACHMENT}; }
};

// Which buffers Clear() clears; combine with |.
enum class FramebufferClear : GLbitfield {
    Color = GL_COLOR_BUFFER_BIT,
    Depth = GL_DEPTH_BUFFER_BIT,
    Stencil = GL_STENCIL_BUFFER_BIT,
};

constexpr FramebufferClear operator|(FramebufferClear a, FramebufferClear b) {
    return FramebufferClear(GLbitfield(a) | GLbitfield(b));
}

// Attachments are referenced, not owned: keep the textures and renderbuffers alive while the
// framebuffer draws into them. A new framebuffer draws into colour attachment 0 only; map
// more outputs with MapForDraw for multiple render targets.
class Framebuffer {
public:
    explicit Framebuffer(Vector2i viewportSize);   // needs a current context
    explicit Framebuffer(NoCreateTag) noexcept {}  // no GL call
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;
    Framebuffer(Framebuffer&& other) noexcept
        : mId{std::exchange(other.mId, 0)},
          mViewportOffset{other.mViewportOffset},
          mViewportSize{other.mViewportSize},
          mOwned{other.mOwned} {}
    Framebuffer& operator=(Framebuffer&& other) noexcept;
    ~Framebuffer();

    // A framebuffer that someone else made (a window's default framebuffer, 0 included): bound,
    // cleared and given a viewport like any other, never deleted.
    static Framebuffer Wrap(GLuint id, Vector2i viewportOffset, Vector2i viewportSize);

    GLuint Id() const { return mId; }
    bool IsOwned() const { return mOwned; }
    GLuint Release() { return std::exchange(mId, 0); }

    Vector2i ViewportOffset() const { return mViewportOffset; }
    Vector2i ViewportSize() const { return mViewportSize; }
    // Takes effect now when this framebuffer is bound, else at the next Bind().
    Framebuffer& SetViewport(Vector2i offset, Vector2i size);

    Framebuffer& AttachTexture(FramebufferAttachment attachment, const Texture2D& texture, GLint level);
    // One slice of a 3D texture.
    Framebuffer& AttachTextureLayer(FramebufferAttachment attachment, const Texture3D& texture, GLint level,
                                    GLint layer);
    Framebuffer& AttachCubeMapTexture(FramebufferAttachment attachment, const CubeMapTexture& texture,
                                      CubeMapCoordinate face, GLint level);
    Framebuffer& AttachRenderbuffer(FramebufferAttachment attachment, const Renderbuffer& renderbuffer);
    Framebuffer& Detach(FramebufferAttachment attachment);

    // Fragment output i goes to the i-th listed colour attachment; a negative entry discards
    // that output (GL_NONE).
    Framebuffer& MapForDraw(std::initializer_list<int> colorAttachments);
    Framebuffer& MapForRead(unsigned colorAttachment);

    // GL's completeness status (GL_FRAMEBUFFER_COMPLETE when ready to draw).
    GLenum Status() const;
    bool IsComplete() const { return Status() == GL_FRAMEBUFFER_COMPLETE; }

    // Binds for drawing and reading and sets the viewport.
    void Bind() const;

    // Clears with the current clear colour, depth and stencil; binds the framebuffer.
    Framebuffer& Clear(FramebufferClear buffers);
    // Clears one draw buffer (the index in MapForDraw order), whatever the masks and clear colour.
    Framebuffer& ClearColor(int drawBuffer, const Color4& color);
    Framebuffer& ClearColor(int drawBuffer, const Vector4i& color);
    Framebuffer& ClearDepth(float depth);
    Framebuffer& ClearDepthStencil(float depth, GLint stencil);

    // Reads a rectangle of the read buffer, rows bottom-up and tightly packed; binds the
    // framebuffer for reading.
    std::vector<std::byte> Read(Vector2i offset, Vector2i size, PixelFormat pixelFormat, PixelType pixelType) const;
    template <typename T>
    std::vector<T> Read(Vector2i offset, Vector2i size, PixelFormat pixelFormat, PixelType pixelType) const {
        const std::vector<std::byte> bytes = Read(offset, size, pixelFormat, pixelType);
        std::vector<T> out(bytes.size() / sizeof(T));
        std::copy_n(bytes.data(), out.size() * sizeof(T), reinterpret_cast<std::byte*>(out.data()));
        return out;
    }

private:
    GLuint mId = 0;
    Vector2i mViewportOffset{0};
    Vector2i mViewportSize{0};
    bool mOwned = true;
};

}  // namespace Plastivox
