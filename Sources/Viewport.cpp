/*
 * Renders the scene off screen and smooths its edges. In Draw each stage reads what an earlier one
 * wrote: opaque items go into mSceneTexture, transparent ones into mAccumTexture and
 * mAlphaTexture, which are composited over it, and the colour-corrected image then passes through
 * three SMAA steps into mOutputTexture. The result stays there; Draw binds the target framebuffer
 * at the end but copies nothing into it. Textures grow but never shrink, so the drawn area can be
 * smaller than the allocation, and the SMAA shaders are told its share.
 */
#include "Viewport.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <epoxy/gl.h>

#include "Core/Buffer.h"
#include "Core/GLContext.h"
#include "Core/MeshData.h"
#include "Items/CameraItem.h"
#include "Items/EnvironmentItem.h"
#include "Items/Registry.h"
#include "Items/SceneItem.h"
#include "Shaders/SMAATables.h"
#include "Tools/AbstractTool.h"
#include "Tools/ToolManager.h"

namespace Plastivox {

namespace {

// Position (x, y) then texture coordinate (u, v) of each vertex.
constexpr std::array<float, 12> FullScreenTriangleVertices{
    -1.0f, 1.0f, 0.0f, 0.0f,  //
    -1.0f, -3.0f, 1.0f, 0.0f,  //
    3.0f, 1.0f, 0.5f, 1.0f,   //
};
// In strip order: top left, bottom left, top right, bottom right. Texture coordinates are (x + 1)
// / 2 and (y + 1) / 2, so (-1, -1) maps to (0, 0) and (1, 1) to (1, 1).
constexpr std::array<float, 16> FullScreenQuadVertices{
    -1.0f, 1.0f, 0.0f, 1.0f,   //
    -1.0f, -1.0f, 0.0f, 0.0f,  //
    1.0f, 1.0f, 1.0f, 1.0f,    //
    1.0f, -1.0f, 1.0f, 0.0f,   //
};

// Each vertex is four floats, 16 bytes: position at offset 0 for attribute 0, texture coordinate
// at offset 8 for attribute 1. The count follows from the array, so 12 floats give 3 vertices and
// 16 give 4.
Mesh ScreenMesh(MeshPrimitive primitive, std::span<const float> vertices) {
    Buffer buffer;
    buffer.SetData(vertices, BufferUsage::StaticDraw);
    Mesh mesh{primitive};
    mesh.AddVertexBuffer(std::move(buffer), 0, 4 * sizeof(float),
                         {VertexAttribute{0, 2, VertexType::Float, 0},
                          VertexAttribute{1, 2, VertexType::Float, 2 * sizeof(float)}})
        .SetCount(GLsizei(vertices.size() / 4));
    return mesh;
}

void WriteFloat(SceneItem& item, const AttributeKey& key, float value) {
    if (Attribute* attribute = item.Attributes().Find(key)) attribute->Set<Float>(value);
}

// Per-draw-buffer blend factors.
void BlendBuffer(GLuint buffer, GLenum source, GLenum destination) {
    glBlendFuncSeparatei(buffer, source, destination, source, destination);
}

}  // namespace

// --- Construction -----------------------------------------------------------------------------------

Viewport::Viewport(CameraItem* camera, Framebuffer* targetFramebuffer, const Range2D& rect, const Color4& clearColor)
    : mCamera{camera}, mViewportRect{rect}, mTextureRect{rect}, mClearColor{clearColor},
      mTargetFramebuffer{targetFramebuffer} {
    const Vector2i size = mPixelSize(rect);
    // The textures start at (0, 0) and reach to rect.Max, not just to the rectangle's size,
    // because the framebuffer viewports keep the offset rect.Min. A rectangle from (100, 50) to
    // (900, 650) needs 900 x 650 texels although only 800 x 600 are drawn.
    mTextureRect = Range2D{Vector2{0.0f}, Vector2{size}};
    mMainFramebuffer = Framebuffer{size};
    mTransparencyFramebuffer = Framebuffer{size};
    mPostFramebuffer = Framebuffer{size};
    mAllocateTargets(size);

    // The tables never change: upload them once, and sample them with clamp-to-edge. Under GL's
    // default repeat the search table's end-of-line lookups wrap to the wrong row.
    mAreaTexture = Texture2D{};
    mAreaTexture.SetStorage(1, TextureFormat::RG8, {SMAATables::AreaWidth, SMAATables::AreaHeight})
        .SetSubImage(0, {0, 0}, {SMAATables::AreaWidth, SMAATables::AreaHeight}, PixelFormat::RG,
                     PixelType::UnsignedByte, SMAATables::Area().data())
        .SetWrapping(SamplerWrapping::ClampToEdge)
        .SetMinificationFilter(SamplerFilter::Linear)
        .SetMagnificationFilter(SamplerFilter::Linear);
    mSearchTexture = Texture2D{};
    mSearchTexture.SetStorage(1, TextureFormat::R8, {SMAATables::SearchWidth, SMAATables::SearchHeight})
        .SetSubImage(0, {0, 0}, {SMAATables::SearchWidth, SMAATables::SearchHeight}, PixelFormat::Red,
                     PixelType::UnsignedByte, SMAATables::Search().data())
        .SetWrapping(SamplerWrapping::ClampToEdge)
        .SetMinificationFilter(SamplerFilter::Linear)
        .SetMagnificationFilter(SamplerFilter::Linear);

    mFullScreenTriangle = ScreenMesh(MeshPrimitive::Triangles, FullScreenTriangleVertices);
    mFullScreenQuad = ScreenMesh(MeshPrimitive::TriangleStrip, FullScreenQuadVertices);

    mApplyViewports();
    mWriteCameraDefaults();
}

// Stores the camera and the rectangle but allocates no targets and writes no camera defaults.
// Resize, mApplyViewports and Draw each test for a main framebuffer with Id 0; in that state
// Resize still updates the rectangle and the camera's aspect ratio.
Viewport::Viewport(NoCreateTag, CameraItem* camera, const Range2D& rect)
    : mCamera{camera}, mViewportRect{rect}, mTextureRect{rect} {}

Viewport::~Viewport() = default;

Vector2i Viewport::mPixelSize(const Range2D& rect) {
    // Truncated like the framebuffer viewports; NaN and negative sizes count as zero.
    auto pixels = [](float extent) { return extent >= 1.0f ? int(std::min(extent, 16384.0f)) : 1; };
    return {pixels(rect.Max.x), pixels(rect.Max.y)};
}

void Viewport::mAllocateTargets(Vector2i size) {
    auto target = [&](Texture2D& texture, TextureFormat format) {
        // Each target becomes a new texture object instead of being resized, which is why the
        // framebuffers have to be attached again at the end.
        texture = Texture2D{};
        texture.SetStorage(1, format, size);
    };
    target(mOutputTexture, TextureFormat::RGBA16F);
    target(mSceneTexture, TextureFormat::RGBA16F);
    target(mCorrectedTexture, TextureFormat::RGBA16F);
    target(mAccumTexture, TextureFormat::RGBA32F);
    target(mAlphaTexture, TextureFormat::R16F);
    target(mEdgesTexture, TextureFormat::RG8);
    target(mBlendTexture, TextureFormat::RGBA8);
    target(mDepthTexture, TextureFormat::R16F);
    mDepthStencil = Renderbuffer{};
    mDepthStencil.SetStorage(TextureFormat::Depth24Stencil8, size);

    // SMAA reads the corrected image, the edges and the weights between texels; outside the
    // drawn corner there is only stale content, so never wrap around to the far side.
    for (Texture2D* texture : {&mCorrectedTexture, &mEdgesTexture, &mBlendTexture}) {
        texture->SetWrapping(SamplerWrapping::ClampToEdge)
            .SetMinificationFilter(SamplerFilter::Linear)
            .SetMagnificationFilter(SamplerFilter::Linear);
    }
    mAttachTargets();
}

void Viewport::mAttachTargets() {
    // The attachment numbers are what the MapForDraw calls in Draw refer to: 0 output, 1 scene, 2
    // corrected, 3 depth. All three framebuffers share mDepthStencil, and this is how the
    // transparent pass can test against the depth the opaque pass left.
    mMainFramebuffer.AttachTexture(FramebufferAttachment::Color(0), mOutputTexture, 0)
        .AttachTexture(FramebufferAttachment::Color(1), mSceneTexture, 0)
        .AttachTexture(FramebufferAttachment::Color(2), mCorrectedTexture, 0)
        .AttachTexture(FramebufferAttachment::Color(3), mDepthTexture, 0)
        .AttachRenderbuffer(FramebufferAttachment::DepthStencil(), mDepthStencil);
    mTransparencyFramebuffer.AttachTexture(FramebufferAttachment::Color(0), mAccumTexture, 0)
        .AttachTexture(FramebufferAttachment::Color(1), mAlphaTexture, 0)
        .AttachRenderbuffer(FramebufferAttachment::DepthStencil(), mDepthStencil);
    mPostFramebuffer.AttachTexture(FramebufferAttachment::Color(0), mEdgesTexture, 0)
        .AttachTexture(FramebufferAttachment::Color(1), mBlendTexture, 0)
        .AttachRenderbuffer(FramebufferAttachment::DepthStencil(), mDepthStencil);
}

void Viewport::mApplyViewports() {
    if (mMainFramebuffer.Id() == 0) return;
    // Both edges are truncated before subtracting, so rectangles that share an edge also share a
    // pixel boundary: 10.6 to 100.9 gives offset 10 and size 90. Values that are not finite become
    // 0, and the size is kept from going negative because GL rejects a negative viewport size.
    auto truncated = [](float v) { return std::isfinite(v) ? int(std::clamp(v, -16384.0f, 16384.0f)) : 0; };
    const Vector2i offset{truncated(mViewportRect.Min.x), truncated(mViewportRect.Min.y)};
    const Vector2i size{std::max(0, truncated(mViewportRect.Max.x) - offset.x),
                        std::max(0, truncated(mViewportRect.Max.y) - offset.y)};
    mMainFramebuffer.SetViewport(offset, size);
    mTransparencyFramebuffer.SetViewport(offset, size);
    mPostFramebuffer.SetViewport(offset, size);
}

void Viewport::mCreatePrograms() {
    // Draw calls this every frame, and the first program's id stands for all six. A program added
    // here must be created after this check like the others.
    if (mBackdropShader.Id() != 0) return;
    mBackdropShader = BackdropShader{};
    mOITCompositeShader = OITCompositeShader{};
    mColorCorrectionShader = ColorCorrectionShader{};
    mSMAAEdgeShader = SMAAEdgeShader{};
    mSMAABlendShader = SMAABlendShader{};
    mSMAANeighborhoodShader = SMAANeighborhoodShader{};
}

void Viewport::mWriteCameraDefaults() {
    if (!mCamera) return;
    // The position and the angles belong together: 3.5154 / 11.3566 is the tangent of 17.2
    // degrees, and 3.8627 divided by the horizontal distance 11.888 is the tangent of 18 degrees.
    // Change them as a set.
    WriteFloat(*mCamera, SceneItem::PositionXKey, 3.5154f);
    WriteFloat(*mCamera, SceneItem::PositionYKey, 3.8627f);
    WriteFloat(*mCamera, SceneItem::PositionZKey, 11.3566f);
    WriteFloat(*mCamera, SceneItem::RotationHKey, 17.2f);
    WriteFloat(*mCamera, SceneItem::RotationPKey, -18.0f);
    WriteFloat(*mCamera, SceneItem::RotationBKey, 0.0f);
    mWriteAspectRatio(mViewportRect);
}

void Viewport::mWriteAspectRatio(const Range2D& rect) {
    if (!mCamera) return;
    const Vector2 size = rect.Size();
    // May divide by zero; in floating point that yields infinity or NaN, which the check below
    // discards.
    const float aspect = size.x / size.y;
    // A view of zero width or height has no aspect ratio; the camera keeps the last one.
    if (!(size.x > 0.0f) || !(size.y > 0.0f) || !std::isfinite(aspect)) return;
    WriteFloat(*mCamera, CameraItem::AspectRatioKey, aspect);
}

// --- Resize -----------------------------------------------------------------------------------------

void Viewport::Resize(const Range2D& rect) {
    mViewportRect = rect;
    if (mMainFramebuffer.Id() != 0) {
        const Vector2i allocated{int(mTextureRect.Max.x), int(mTextureRect.Max.y)};
        const Vector2i needed = mPixelSize(rect);
        if (needed.x > allocated.x || needed.y > allocated.y) {
            // Drawing past the allocation would be lost: grow, never shrink.
            const Vector2i size = glm::max(allocated, needed);
            // Must match the allocated size, since Draw derives the texel size from it.
            mTextureRect = Range2D{Vector2{0.0f}, Vector2{size}};
            mAllocateTargets(size);
        }
    }
    mApplyViewports();
    mWriteAspectRatio(rect);
}

// --- Draw -------------------------------------------------------------------------------------------

void Viewport::mDrawScene(const Matrix4& projection, const Matrix4& camera) {
    Registry::ForEachItem([&](SceneItem* item, std::size_t&, bool&) {
        // A hidden item is skipped, but the walk goes on into its children.
        if (!Registry::Hidden.contains(item->Id)) item->Render(*this, projection, camera);
        return true;
    });
}

void Viewport::Draw() {
    if (mMainFramebuffer.Id() == 0 || !GLContext::IsCurrent()) return;
    mCreatePrograms();

    GLint previousFramebuffer = 0;
    if (!mTargetFramebuffer) glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousFramebuffer);

    // 1. The environment item is looked up again only when the scene changed.
    if (SceneChanged) {
        // With several environment items the first one is used. The result is kept between frames,
        // so adding, replacing or removing an environment item takes effect here only if
        // SceneChanged is raised.
        const std::vector<SceneItem*> environments = Registry::GetItemsOfKind(ItemKind::Environment);
        mEnvironment = environments.empty() ? nullptr : dynamic_cast<EnvironmentItem*>(environments.front());
    }

    const Matrix4 projection = mCamera ? mCamera->ProjectionMatrix() : Matrix4{1.0f};
    const Matrix4 camera = mCamera ? mCamera->CameraMatrix() : Matrix4{1.0f};
    const Vector2 allocation = mTextureRect.Size();
    const Vector2 pixel = 1.0f / allocation;
    // The share of the textures that is drawn. For a 500 x 400 view at the origin of a 1000 x 800
    // allocation, dimensions is (0.5, 0.5) and pixel is (0.001, 0.00125).
    const Vector2 dimensions = mViewportRect.Size() / allocation;

    // 2. The opaque pass writes colour into mSceneTexture and view depth into mDepthTexture.
    ViewportPass = 0;
    // Shader output 0 goes to attachment 1 and output 1 to attachment 3. The ClearColor calls
    // count in these outputs, not in attachments, so index 1 below means mDepthTexture.
    mMainFramebuffer.MapForDraw({1, 3});
    mMainFramebuffer.Bind();
    glDisable(GL_BLEND);

    // 3. Backdrop.
    if (mEnvironment) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        const Vector3 cameraPosition = mCamera ? Vector3{mCamera->AbsoluteTransformation()[3]} : Vector3{0.0f};
        mBackdropShader.SetUniform(BackdropShader::ModelViewMatrixInverseLocation, Math::Inverted(projection * camera))
            .SetUniform(BackdropShader::CameraPosLocation, cameraPosition)
            .SetUniform(BackdropShader::EnvironmentRotationLocation,
                        Math::NormalMatrix(mEnvironment->AbsoluteTransformation()))
            .SetUniform(BackdropShader::UseEnvLocation, mEnvironment->UseEnvironment())
            .SetUniform(BackdropShader::BackdropColorLocation, mEnvironment->BackdropColor());
        mEnvironment->mEnvironmentMap.Bind(BackdropShader::CubeMapUnit);
        mBackdropShader.Draw(mFullScreenTriangle);
    } else {
        mMainFramebuffer.ClearColor(0, mClearColor).ClearColor(1, mClearColor);
    }

    // 4. Depth.
    glDepthMask(GL_TRUE);
    // Depth writes must be on again by now, because GL's depth mask also blocks clears. Output 1
    // is cleared after the backdrop, so whatever was left there is replaced and pixels without
    // opaque geometry hold 10000.
    mMainFramebuffer.ClearDepth(1.0f).ClearColor(1, Color4{10000.0f});

    // 5. Opaque pass.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    // The same walk runs again for the transparent pass with the same arguments; ViewportPass is
    // what Draw changes between the two.
    mDrawScene(projection, camera);

    // 6. The transparent pass tests against the opaque depth without writing it.
    ViewportPass = 1;
    mTransparencyFramebuffer.MapForDraw({0, 1});
    mTransparencyFramebuffer.Bind();
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    mTransparencyFramebuffer.ClearColor(0, Color4{0.0f}).ClearColor(1, Color4{1.0f});
    glBlendEquation(GL_FUNC_ADD);
    BlendBuffer(0, GL_ONE, GL_ONE);
    // Output 0 adds up its fragments from 0, while output 1 starts at 1 and is multiplied by (1 -
    // source) for each fragment. Layers of 0.5 and 0.25 leave 0.5 * 0.75 = 0.375 in either order,
    // so transparent items need no sorting. Swapping the two factor sets or the clear values would
    // break this.
    BlendBuffer(1, GL_ZERO, GL_ONE_MINUS_SRC_COLOR);

    // 7. Transparent pass; 8. the active tool's overlay into the same targets.
    mDrawScene(projection, camera);
    if (AbstractTool* tool = GetActiveTool()) tool->Draw(*this, projection, camera);

    // 9. Composite. Only output 0 is mapped: the program writes nothing to output 1, and a
    // mapped mDepthTexture would lose its depths there.
    mMainFramebuffer.MapForDraw({1});
    mMainFramebuffer.Bind();
    glDisable(GL_DEPTH_TEST);
    glBlendEquation(GL_FUNC_ADD);
    // Sets the factors for all draw buffers at once, replacing the per-buffer ones of the
    // transparent pass.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mAccumTexture.Bind(OITCompositeShader::AccumMapUnit);
    mAlphaTexture.Bind(OITCompositeShader::AlphaMapUnit);
    mOITCompositeShader.Draw(mFullScreenQuad);

    // 10. Colour correction (alpha 1, so the blend replaces the target).
    mMainFramebuffer.MapForDraw({2});
    mSceneTexture.Bind(ColorCorrectionShader::TextureMapUnit);
    mColorCorrectionShader.Draw(mFullScreenQuad);

    // 11. SMAA edges.
    mPostFramebuffer.MapForDraw({0});
    mPostFramebuffer.Bind();
    // Edges and weights are data, not colours, so they must be written unblended. Depth testing is
    // still off from the composite step, so the quads are not rejected.
    glDisable(GL_BLEND);
    mPostFramebuffer.ClearColor(0, Color4{0.0f});
    mCorrectedTexture.Bind(SMAAEdgeShader::AlbedoTextureUnit);
    mSMAAEdgeShader.SetUniform(SMAAEdgeShader::PixelSizeLocation, pixel)
        .SetUniform(SMAAEdgeShader::DimensionsLocation, dimensions);
    mSMAAEdgeShader.Draw(mFullScreenQuad);

    // 12. SMAA blending weights.
    mPostFramebuffer.MapForDraw({1});
    mPostFramebuffer.ClearColor(0, Color4{0.0f});
    mEdgesTexture.Bind(SMAABlendShader::EdgeTextureUnit);
    mAreaTexture.Bind(SMAABlendShader::AreaTextureUnit);
    mSearchTexture.Bind(SMAABlendShader::SearchTextureUnit);
    // Unlike the other two SMAA programs, this one takes four values: the texel size followed by
    // the allocation in texels, for example (0.001, 0.00125, 1000, 800).
    mSMAABlendShader.SetUniform(SMAABlendShader::PixelSizeLocation, Vector4{pixel, allocation})
        .SetUniform(SMAABlendShader::DimensionsLocation, dimensions);
    mSMAABlendShader.Draw(mFullScreenQuad);

    // 13. SMAA neighbourhood blending into the output.
    mMainFramebuffer.MapForDraw({0});
    mMainFramebuffer.Bind();
    mMainFramebuffer.ClearColor(0, Color4{0.0f});
    mCorrectedTexture.Bind(SMAANeighborhoodShader::AlbedoTextureUnit);
    mBlendTexture.Bind(SMAANeighborhoodShader::BlendTextureUnit);
    mSMAANeighborhoodShader.SetUniform(SMAANeighborhoodShader::PixelSizeLocation, pixel)
        .SetUniform(SMAANeighborhoodShader::DimensionsLocation, dimensions);
    mSMAANeighborhoodShader.Draw(mFullScreenQuad);

    // 14. Restore.
    glDepthMask(GL_TRUE);
    // These are fixed values, not the state the caller had before; only the draw framebuffer
    // binding is saved and put back, and only when no target framebuffer was given.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    if (mTargetFramebuffer) {
        mTargetFramebuffer->Bind();
    } else {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousFramebuffer));
    }
}

}  // namespace Plastivox
