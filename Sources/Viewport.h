// Viewport.h: class Plastivox::Viewport, the renderer of the 3-D view (render targets,
// backdrop, opaque and transparent passes, composite, colour correction, SMAA) with the camera
// navigation state, and MainViewport.
#pragma once

#include <optional>

#include "Core/Framebuffer.h"
#include "Core/GLTags.h"
#include "Core/Math.h"
#include "Core/Mesh.h"
#include "Core/Renderbuffer.h"
#include "Core/Texture2D.h"
#include "Shaders/BackdropShader.h"
#include "Shaders/ColorCorrectionShader.h"
#include "Shaders/OITCompositeShader.h"
#include "Shaders/SMAABlendShader.h"
#include "Shaders/SMAAEdgeShader.h"
#include "Shaders/SMAANeighborhoodShader.h"

namespace Plastivox {

class CameraItem;
class EnvironmentItem;

// Renders the scene into mOutputTexture, which the viewport region shows. Items draw
// themselves; the viewport walks the scene and sets the pass and the GL state around them.
//
// Every render target has the allocation size mTextureRect; a frame renders into the lower-left
// mViewportRect corner of them, so resizing the view costs nothing until it outgrows the
// allocation (then Resize grows the targets).
//
// The members are public under their m names because the viewport region, the tools and the
// navigation code read and set them directly (mNavigating, mPivot, mOutputTexture, ...); only
// Draw and Resize keep the targets and framebuffers consistent, so write those through them.
class Viewport {
public:
    // Needs a current OpenGL 4.6 context: creates the targets at the size of rect (at least
    // 1 x 1) and writes the camera defaults into camera (which may be null). targetFramebuffer is
    // bound again at the end of every Draw; null means the framebuffer that was bound when Draw
    // began (Qt's window framebuffer is not framebuffer 0). The programs are built at the first
    // Draw, so a shader that does not compile stops the program there.
    Viewport(CameraItem* camera, Framebuffer* targetFramebuffer, const Range2D& rect, const Color4& clearColor);
    // No GL objects and no camera writes: for drawing single items in tests and for running
    // without GL. Draw does nothing on such a viewport; Resize only records the rectangle.
    explicit Viewport(NoCreateTag, CameraItem* camera = nullptr, const Range2D& rect = {});
    Viewport(const Viewport&) = delete;
    Viewport& operator=(const Viewport&) = delete;
    ~Viewport();

    // Renders one frame. Needs the context current; never writes attributes or queues items.
    void Draw();

    // The drawable rectangle: the framebuffer viewports and the camera's "AspectRatio" follow it.
    // A rectangle larger than the allocation grows the targets (they never shrink). A rectangle
    // of zero width or height keeps the previous aspect ratio rather than writing a non-finite one.
    void Resize(const Range2D& rect);

    // Navigation (defined in ViewportNavigation.cpp). Points are in pixels relative to the view's
    // top-left corner, y down.
    Vector3 Unproject(const Vector2& point, std::optional<float> depth = std::nullopt);
    void Orbit(const Vector2& delta);
    void Pan(const Vector2& point);
    void Zoom(const float& amount);
    void FrameSelection(bool selectionOnly);

    // The drawable size in pixels (what item draws need for their line widths).
    Vector2 Size() const { return mViewportRect.Size(); }

    CameraItem* mCamera = nullptr;  // not owned
    Range2D mViewportRect{};
    Range2D mTextureRect{};
    Color4 mClearColor{31.0f / 255.0f, 31.0f / 255.0f, 31.0f / 255.0f, 1.0f};
    Texture2D mOutputTexture{NoCreate};     // RGBA16F: the anti-aliased image
    Texture2D mCorrectedTexture{NoCreate};  // RGBA16F: colour-corrected, input of SMAA
    Texture2D mSceneTexture{NoCreate};      // RGBA16F: linear scene colour
    Texture2D mAccumTexture{NoCreate};      // RGBA32F: transparency accumulation
    Texture2D mAlphaTexture{NoCreate};      // R16F: transparency revealage
    Texture2D mEdgesTexture{NoCreate};      // RG8: SMAA edges
    Texture2D mBlendTexture{NoCreate};      // RGBA8: SMAA blending weights
    Texture2D mAreaTexture{NoCreate};       // RG8 160 x 560: SMAA area table
    Texture2D mSearchTexture{NoCreate};     // R8 64 x 16: SMAA search table
    Texture2D mDepthTexture{NoCreate};      // R16F: view depth of the opaque pass, 10000 where empty
    Renderbuffer mDepthStencil{NoCreate};   // DEPTH24_STENCIL8, shared by the three framebuffers
    Framebuffer* mTargetFramebuffer = nullptr;  // not owned
    Framebuffer mMainFramebuffer{NoCreate};
    Framebuffer mTransparencyFramebuffer{NoCreate};
    Framebuffer mPostFramebuffer{NoCreate};
    EnvironmentItem* mEnvironment = nullptr;  // not owned; refreshed by Draw when the scene changed
    Mesh mFullScreenTriangle{NoCreate};
    BackdropShader mBackdropShader{NoCreate};
    Mesh mFullScreenQuad{NoCreate};
    OITCompositeShader mOITCompositeShader{NoCreate};
    ColorCorrectionShader mColorCorrectionShader{NoCreate};
    SMAAEdgeShader mSMAAEdgeShader{NoCreate};
    SMAABlendShader mSMAABlendShader{NoCreate};
    SMAANeighborhoodShader mSMAANeighborhoodShader{NoCreate};
    bool mNavigating = false;   // a camera drag is in progress (the viewport region sets it)
    float mOrbitDistance = 12.5f;
    float mLastDepth = 0.0f;    // window-space depth last given to Unproject
    Vector3 mPivot{0.0f};       // navigation pivot, camera space
    // 0 while the opaque pass is drawn, 1 during the transparent pass and the tool overlay, and
    // after Draw returns.
    int ViewportPass = 0;

private:
    // The allocation size of the targets, in whole pixels, at least 1 x 1.
    static Vector2i mPixelSize(const Range2D& rect);
    void mAllocateTargets(Vector2i size);
    void mAttachTargets();
    void mApplyViewports();
    void mCreatePrograms();
    void mWriteCameraDefaults();
    void mWriteAspectRatio(const Range2D& rect);
    void mDrawScene(const Matrix4& projection, const Matrix4& camera);
};

// The one viewport, set by the shell's resource set-up; null before the window is initialised.
inline Viewport* MainViewport = nullptr;

}  // namespace Plastivox
