// GLStateGuard.h: class Plastivox::GLStateGuard, which saves the chosen parts of the GL state
// on construction and restores them on destruction.
#pragma once

#include <array>

#include <epoxy/gl.h>

#include "Core/GLState.h"

namespace Plastivox {

// The viewport and the interface share one context; code that changes state the other relies
// on wraps itself in a guard so that nothing leaks across:
//     { GLStateGuard guard{GLState::Blend | GLState::Scissor | GLState::Program}; DrawOverlay(); }
// Per-draw-buffer blend settings other than buffer 0 are not saved.
class GLStateGuard {
public:
    explicit GLStateGuard(GLState::Parts parts);
    GLStateGuard(const GLStateGuard&) = delete;
    GLStateGuard& operator=(const GLStateGuard&) = delete;
    ~GLStateGuard();

private:
    GLState::Parts mParts;
    GLboolean mCullFace = GL_FALSE;
    GLint mCullFaceMode = GL_BACK;
    GLboolean mDepthTest = GL_FALSE;
    GLint mDepthFunction = GL_LESS;
    GLboolean mDepthMask = GL_TRUE;
    GLboolean mBlend = GL_FALSE;
    std::array<GLint, 4> mBlendFunctions{};  // source rgb, destination rgb, source alpha, destination alpha
    std::array<GLint, 2> mBlendEquations{};  // rgb, alpha
    GLboolean mScissorTest = GL_FALSE;
    std::array<GLint, 4> mScissorBox{};
    std::array<GLint, 4> mViewport{};
    GLint mProgram = 0;
    GLint mVertexArray = 0;
    GLint mDrawFramebuffer = 0;
    GLint mReadFramebuffer = 0;
    GLint mActiveTexture = GL_TEXTURE0;
    GLint mTexture2D = 0;
    GLint mArrayBuffer = 0;
    std::array<GLboolean, 4> mColorMask{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    std::array<GLboolean, 4> mSwitches{};  // seamless cube maps, program point size, stencil test, polygon offset
};

}  // namespace Plastivox
