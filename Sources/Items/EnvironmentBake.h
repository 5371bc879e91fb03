// EnvironmentBake.h: class Plastivox::EnvironmentBake, the GPU objects and passes of the
// environment lighting bake: the panorama composite of the image children, the environment cube,
// the diffuse irradiance cube, the prefiltered specular cube, and the shared BRDF table.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Core/CubeMapTexture.h"
#include "Core/Framebuffer.h"
#include "Core/Image.h"
#include "Core/Math.h"
#include "Core/Mesh.h"
#include "Core/Renderbuffer.h"
#include "Core/Texture2D.h"
#include "Items/BakeQuality.h"
#include "Shaders/CubemapShader.h"
#include "Shaders/ImageClearShader.h"
#include "Shaders/ImageOpsShader.h"
#include "Shaders/IrradianceShader.h"
#include "Shaders/PrefilterShader.h"

namespace Plastivox {

// One picture to composite, in order: later ones are blended over earlier ones.
struct PanoramaSource {
    const Image2D* Image = nullptr;
    float Opacity = 1.0f;   // clamped to [0, 1]
    std::string Name;       // what messages call it (the file)
};

// Limits a pass to one block of one face (a benchmark's slice of a full-quality stage); of the
// prefiltered cube, only that block of one level is baked.
struct BakeBlock {
    int Face = 0;
    Vector2i Offset{0};
    Vector2i Size{0};
    int Level = 0;
};

// Made without GL; the GL objects come at the first bake, with a current context. Every pass
// sets the state it needs (depth test with clear depth 1, back-face culling, seamless cube maps,
// no blending or scissor) and puts back what it found, framebuffer and viewport included.
class EnvironmentBake {
public:
    // The built-in panorama used when there is no usable child: rows (bottom first) of a dark
    // ground, a horizon band and a bright sky; 16 x 16 RGB8.
    static const Image2D& DefaultPanorama();

    EnvironmentBake();
    ~EnvironmentBake();
    EnvironmentBake(const EnvironmentBake&) = delete;
    EnvironmentBake& operator=(const EnvironmentBake&) = delete;

    // The whole bake at `quality`. Sources without pixels are skipped; with none left the default
    // panorama is used. Needs a current context.
    void Bake(std::span<const PanoramaSource> sources, const BakeQuality& quality);

    // The stages of Bake, for tests and benchmarks; each needs the previous one's result
    // (Composite before BakeEnvironmentCube, and so on) and Prepare first.
    void Prepare(const BakeQuality& quality);
    void Composite(std::span<const PanoramaSource> sources);
    void BakeEnvironmentCube();
    void BakeIrradiance(const std::optional<BakeBlock>& block = std::nullopt);
    void BakePrefilter(const std::optional<BakeBlock>& block = std::nullopt);

    bool IsBaked() const { return mBaked; }
    const BakeQuality& Quality() const { return mQuality; }
    // The results; empty (id 0) before the first bake.
    const Texture2D& Panorama() const { return mPanorama; }
    Vector2i PanoramaSize() const { return mPanoramaSize; }
    const CubeMapTexture& EnvironmentMap() const { return mEnvironmentMap; }
    const CubeMapTexture& IrradianceMap() const { return mIrradianceMap; }
    const CubeMapTexture& PrefilterMap() const { return mPrefilterMap; }
    // The BRDF table of the current context at this quality (baked on first use).
    const Texture2D& BrdfLut() const;
    // What the last bake had to report (a child downscaled, a refused allocation), one line each.
    const std::vector<std::string>& Messages() const { return mMessages; }

    // The view matrices of the six cube faces in GL's face order, and the bake projection.
    static const Matrix4& FaceView(int face);
    static const Matrix4& FaceProjection();

private:
    // The item's public texture references bind to the maps below.
    friend class EnvironmentItem;

    void mCreateObjects();
    void mAllocateTargets();
    bool mCompositeSources(std::span<const PanoramaSource> sources);
    void mUseDefaultPanorama();
    void mRenderCube(ShaderProgram& program, GLint viewLocation, CubeMapTexture& target, int level,
                     const std::optional<BakeBlock>& block);
    void mReport(std::string message);

    BakeQuality mQuality;
    BakeQuality mAllocatedQuality;
    bool mTargetsAllocated = false;
    bool mBaked = false;
    std::vector<std::string> mMessages;

    Mesh mCubeMesh{NoCreate};
    Mesh mQuadMesh{NoCreate};
    CubeMapTexture mEnvironmentMap{NoCreate};
    CubeMapTexture mIrradianceMap{NoCreate};
    CubeMapTexture mPrefilterMap{NoCreate};
    // One per child of the last composite, kept until the next: a texture deleted while a
    // dispatch that reads it is still queued would take its pixels with it.
    std::vector<Texture2D> mSourceTextures;
    Texture2D mPanorama{NoCreate};
    Vector2i mPanoramaSize{0};
    Framebuffer mEnvironmentFramebuffer{NoCreate};
    Framebuffer mIrradianceFramebuffer{NoCreate};
    Framebuffer mPrefilterFramebuffer{NoCreate};
    Renderbuffer mEnvironmentDepth{NoCreate};
    Renderbuffer mIrradianceDepth{NoCreate};
    Renderbuffer mPrefilterDepth{NoCreate};
    CubemapShader mCubemapShader{NoCreate};
    ImageClearShader mImageClearShader{NoCreate};
    ImageOpsShader mImageOpsShader{NoCreate};
    IrradianceShader mIrradianceShader{NoCreate};
    PrefilterShader mPrefilterShader{NoCreate};
};

}  // namespace Plastivox
