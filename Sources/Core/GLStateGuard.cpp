/*
 * Saves chosen pieces of GL state on construction and writes them back on destruction, so code in
 * between can change them freely. mParts records the choice, and both functions test the same
 * flags; a part that was not requested is neither read nor restored. The same context must be
 * current at both ends. Objects bound at the start must still exist at the end, since only their
 * names are kept.
 */
#include "Core/GLStateGuard.h"

namespace Plastivox {

namespace {

// The position in this array is also the index into mSwitches, in the constructor and the
// destructor alike, so a new entry needs room there too.
constexpr std::array<GLenum, 4> kSwitches{GL_TEXTURE_CUBE_MAP_SEAMLESS, GL_PROGRAM_POINT_SIZE, GL_STENCIL_TEST,
                                          GL_POLYGON_OFFSET_FILL};

void SetEnabled(GLenum capability, GLboolean enabled) { enabled ? glEnable(capability) : glDisable(capability); }

}  // namespace

GLStateGuard::GLStateGuard(GLState::Parts parts) : mParts{parts} {
    if (parts & GLState::FaceCulling) {
        mCullFace = glIsEnabled(GL_CULL_FACE);
        glGetIntegerv(GL_CULL_FACE_MODE, &mCullFaceMode);
    }
    if (parts & GLState::Depth) {
        mDepthTest = glIsEnabled(GL_DEPTH_TEST);
        glGetIntegerv(GL_DEPTH_FUNC, &mDepthFunction);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mDepthMask);
    }
    if (parts & GLState::Blend) {
        mBlend = glIsEnabled(GL_BLEND);
        // These queries without an index return the values of draw buffer 0; the destructor writes
        // them back to all draw buffers.
        glGetIntegerv(GL_BLEND_SRC_RGB, &mBlendFunctions[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &mBlendFunctions[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &mBlendFunctions[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &mBlendFunctions[3]);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &mBlendEquations[0]);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &mBlendEquations[1]);
    }
    if (parts & GLState::Scissor) {
        mScissorTest = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_SCISSOR_BOX, mScissorBox.data());
    }
    if (parts & GLState::Viewport) glGetIntegerv(GL_VIEWPORT, mViewport.data());
    if (parts & GLState::Program) glGetIntegerv(GL_CURRENT_PROGRAM, &mProgram);
    // The element array buffer binding belongs to the vertex array object, so it comes back with
    // this binding.
    if (parts & GLState::VertexArray) glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &mVertexArray);
    if (parts & GLState::Framebuffer) {
        // Draw and read bindings can differ, for instance during a blit, so they are saved
        // separately.
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &mDrawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &mReadFramebuffer);
    }
    if (parts & GLState::Texture) {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &mActiveTexture);
        // This query answers for the active unit only. 2D bindings of other units, and other
        // texture targets, are not saved.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &mTexture2D);
    }
    if (parts & GLState::ArrayBuffer) glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &mArrayBuffer);
    if (parts & GLState::ColorMask) glGetBooleanv(GL_COLOR_WRITEMASK, mColorMask.data());
    if (parts & GLState::Switches)
        for (std::size_t i = 0; i != kSwitches.size(); ++i) mSwitches[i] = glIsEnabled(kSwitches[i]);
}

GLStateGuard::~GLStateGuard() {
    const GLState::Parts parts = mParts;
    if (parts & GLState::FaceCulling) {
        // The switch and the culled face are independent in GL: the mode is restored even when
        // culling was off, so a later enable finds the old face.
        SetEnabled(GL_CULL_FACE, mCullFace);
        glCullFace(GLenum(mCullFaceMode));
    }
    if (parts & GLState::Depth) {
        SetEnabled(GL_DEPTH_TEST, mDepthTest);
        glDepthFunc(GLenum(mDepthFunction));
        glDepthMask(mDepthMask);
    }
    if (parts & GLState::Blend) {
        SetEnabled(GL_BLEND, mBlend);
        // The separate forms are needed because colour and alpha may have had different factors
        // and equations.
        glBlendFuncSeparate(GLenum(mBlendFunctions[0]), GLenum(mBlendFunctions[1]), GLenum(mBlendFunctions[2]),
                            GLenum(mBlendFunctions[3]));
        glBlendEquationSeparate(GLenum(mBlendEquations[0]), GLenum(mBlendEquations[1]));
    }
    if (parts & GLState::Scissor) {
        SetEnabled(GL_SCISSOR_TEST, mScissorTest);
        glScissor(mScissorBox[0], mScissorBox[1], mScissorBox[2], mScissorBox[3]);
    }
    if (parts & GLState::Viewport) glViewport(mViewport[0], mViewport[1], mViewport[2], mViewport[3]);
    if (parts & GLState::Program) glUseProgram(GLuint(mProgram));
    if (parts & GLState::VertexArray) glBindVertexArray(GLuint(mVertexArray));
    if (parts & GLState::Framebuffer) {
        // A plain bind leaves the viewport alone, unlike Framebuffer::Bind, so the rectangle
        // restored above stays in force.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(mDrawFramebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(mReadFramebuffer));
    }
    if (parts & GLState::Texture) {
        // The saved binding belongs to the saved unit, so rebind it there.
        glActiveTexture(GLenum(mActiveTexture));
        glBindTexture(GL_TEXTURE_2D, GLuint(mTexture2D));
    }
    // The array buffer binding is context state, not part of the vertex array object, so its order
    // relative to the vertex array does not matter.
    if (parts & GLState::ArrayBuffer) glBindBuffer(GL_ARRAY_BUFFER, GLuint(mArrayBuffer));
    if (parts & GLState::ColorMask) glColorMask(mColorMask[0], mColorMask[1], mColorMask[2], mColorMask[3]);
    if (parts & GLState::Switches)
        for (std::size_t i = 0; i != kSwitches.size(); ++i) SetEnabled(kSwitches[i], mSwitches[i]);
}

}  // namespace Plastivox
