/*
 * Forwards typed settings straight to GL. The enumerators carry the values of their GL constants,
 * so a cast is the whole translation. Nothing is cached: each call acts on the current context,
 * which must exist, and the setting stays until something else changes it.
 */
#include "Core/GLState.h"

namespace Plastivox {

void GLState::Enable(GLFeature feature) { glEnable(GLenum(feature)); }

void GLState::Disable(GLFeature feature) { glDisable(GLenum(feature)); }

void GLState::SetFeature(GLFeature feature, bool enabled) { enabled ? Enable(feature) : Disable(feature); }

bool GLState::IsEnabled(GLFeature feature) { return glIsEnabled(GLenum(feature)) == GL_TRUE; }

// Sets colour and alpha factors alike, for all draw buffers, and so replaces factors set earlier
// for a single draw buffer.
void GLState::SetBlendFunction(BlendFunction source, BlendFunction destination) {
    glBlendFunc(GLenum(source), GLenum(destination));
}

void GLState::SetBlendFunction(BlendFunction sourceRgb, BlendFunction destinationRgb, BlendFunction sourceAlpha,
                               BlendFunction destinationAlpha) {
    glBlendFuncSeparate(GLenum(sourceRgb), GLenum(destinationRgb), GLenum(sourceAlpha), GLenum(destinationAlpha));
}

void GLState::SetBlendFunction(GLuint drawBuffer, BlendFunction source, BlendFunction destination) {
    glBlendFunci(drawBuffer, GLenum(source), GLenum(destination));
}

void GLState::SetBlendEquation(BlendEquation equation) { glBlendEquation(GLenum(equation)); }

void GLState::SetBlendEquation(GLuint drawBuffer, BlendEquation equation) {
    glBlendEquationi(drawBuffer, GLenum(equation));
}

void GLState::SetDepthFunction(DepthFunction function) { glDepthFunc(GLenum(function)); }

// The mask also applies to clears: with writing off, clearing the depth buffer leaves it
// unchanged.
void GLState::SetDepthMask(bool write) { glDepthMask(write ? GL_TRUE : GL_FALSE); }

void GLState::SetColorMask(bool red, bool green, bool blue, bool alpha) {
    glColorMask(GLboolean(red), GLboolean(green), GLboolean(blue), GLboolean(alpha));
}

void GLState::SetFaceCullingMode(FaceCullingMode mode) { glCullFace(GLenum(mode)); }

void GLState::SetScissor(Vector2i offset, Vector2i size) { glScissor(offset.x, offset.y, size.x, size.y); }

// Does not touch the rectangle a Framebuffer stores, so the next Framebuffer::Bind replaces this
// one.
void GLState::SetViewport(Vector2i offset, Vector2i size) { glViewport(offset.x, offset.y, size.x, size.y); }

void GLState::SetClearColor(const Color4& color) { glClearColor(color.r, color.g, color.b, color.a); }

void GLState::SetClearDepth(float depth) { glClearDepthf(depth); }

// The bits name how the data is read afterwards, not how it was written: sampling a texture filled
// by image stores needs TextureFetch.
void GLState::MemoryBarrier(MemoryBarrierBits barriers) { glMemoryBarrier(GLbitfield(barriers)); }

}  // namespace Plastivox
