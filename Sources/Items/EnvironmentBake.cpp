#include "Items/EnvironmentBake.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "Core/CompileMesh.h"
#include "Core/GLState.h"
#include "Core/GLStateGuard.h"
#include "Core/MeshData.h"
#include "Core/Parallel.h"
#include "Core/Primitives.h"
#include "Items/BrdfTable.h"
#include "UserMessages.h"

namespace Plastivox {

namespace {

// The largest finite half float: an RGBA16F texel holds nothing larger, and anything larger
// (inf among them) would turn into inf there and into NaN at the first 0 x inf of the blend.
constexpr float HalfMax = 65504.0f;

float ClampHdr(float value) { return value >= 0.0f ? std::min(value, HalfMax) : 0.0f; }  // NaN and negatives: 0

// Saves what the passes change and sets what they need; puts everything back on destruction.
class BakeState {
public:
    BakeState() : mGuard{GLState::All} {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &mClearDepth);
        GLState::Enable(GLFeature::DepthTest);
        GLState::SetDepthFunction(DepthFunction::Less);
        GLState::SetDepthMask(true);
        GLState::Enable(GLFeature::FaceCulling);
        GLState::SetFaceCullingMode(FaceCullingMode::Back);
        GLState::Enable(GLFeature::SeamlessCubeMapTexture);
        GLState::Disable(GLFeature::Blending);
        GLState::Disable(GLFeature::ScissorTest);
        GLState::SetColorMask(true, true, true, true);
        GLState::SetClearDepth(1.0f);
    }
    ~BakeState() { GLState::SetClearDepth(mClearDepth); }
    BakeState(const BakeState&) = delete;
    BakeState& operator=(const BakeState&) = delete;

private:
    GLStateGuard mGuard;
    GLfloat mClearDepth = 1.0f;
};

// What the environment cube is drawn with (the backdrop, the PBR reflections).
constexpr float EnvironmentAnisotropy = 16.0f;

// The passes that read the environment cube choose each sample's level themselves (textureLod),
// so anisotropic filtering has no footprint to work on there; llvmpipe still takes its
// anisotropic path for every such read, 50 to 250 times slower. It is off while they run.
class ExplicitLevelReads {
public:
    explicit ExplicitLevelReads(CubeMapTexture& map) : mMap{map} { mMap.SetMaxAnisotropy(1.0f); }
    ~ExplicitLevelReads() { mMap.SetMaxAnisotropy(EnvironmentAnisotropy); }
    ExplicitLevelReads(const ExplicitLevelReads&) = delete;
    ExplicitLevelReads& operator=(const ExplicitLevelReads&) = delete;

private:
    CubeMapTexture& mMap;
};

GLint MaxTextureSize() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return std::max(size, 1);
}

// Whether every value of a float image already is what ClampHdr would make of it: then it is
// uploaded as decoded, without a clamped copy (most pictures are in range).
bool AllInHalfRange(const Image2D& image) {
    const auto* values = reinterpret_cast<const float*>(image.Data().data());
    const std::size_t count = image.Data().size() / sizeof(float);
    return ParallelReduce(
        0, count, true,
        [&](std::size_t begin, std::size_t end, bool& inRange) {
            bool all = true;
            for (std::size_t i = begin; i != end; ++i) all &= values[i] >= 0.0f && values[i] <= HalfMax;  // NaN: false
            inRange = inRange && all;
        },
        [](bool& left, bool right) { left = left && right; });
}

// A child ready for upload: the decoded pixels in a format GL converts itself (8-bit RGB or
// RGBA, or float RGB or RGBA clamped to the half-float range), at most maxSize on a side.
struct PreparedSource {
    Vector2i Size{0};
    PixelFormat Format = PixelFormat::RGBA;
    PixelType Type = PixelType::UnsignedByte;
    const Image2D* Image = nullptr;   // the pixels as decoded, when they need no change
    std::vector<std::uint8_t> Bytes;  // else an owned copy
    std::vector<float> Floats;
    float Opacity = 1.0f;

    // Looked up at upload time: a pointer kept in the record would dangle once a vector of
    // records reallocates and copies the owned pixels.
    const void* Data() const {
        if (!Floats.empty()) return Floats.data();
        if (!Bytes.empty()) return Bytes.data();
        return Image->Data().data();
    }
};

PreparedSource PrepareSource(const PanoramaSource& source, int maxSize, std::string* message) {
    const Image2D& image = *source.Image;
    PreparedSource out;
    out.Opacity = source.Opacity >= 0.0f ? std::min(source.Opacity, 1.0f) : 0.0f;  // NaN: 0
    const Vector2i size = image.Size();
    Vector2i target = size;
    if (size.x > maxSize || size.y > maxSize) {
        const double scale = static_cast<double>(maxSize) / std::max(size.x, size.y);
        target = {std::clamp(static_cast<int>(size.x * scale), 1, maxSize), std::clamp(static_cast<int>(size.y * scale), 1, maxSize)};
        *message = fmt::format("{} is {}x{}, larger than the {} texels a texture can have here; scaled to {}x{}",
                               source.Name, size.x, size.y, maxSize, target.x, target.y);
    }
    out.Size = target;
    const bool scaled = target != size;
    const int channels = ImageChannelCount(image.Format());
    const bool grey = channels <= 2;
    const bool hdr = IsFloatingPoint(image.Format());
    // Grey is spread over red, green and blue (the image item's swizzle does not reach an image
    // load); alpha stays where there is one.
    const int outChannels = grey ? (channels == 2 ? 4 : 3) : channels;
    out.Format = outChannels == 4 ? PixelFormat::RGBA : PixelFormat::RGB;
    out.Type = hdr ? PixelType::Float : PixelType::UnsignedByte;
    if (!grey && !scaled && (!hdr || AllInHalfRange(image))) {
        out.Image = &image;
        return out;
    }
    const std::size_t count = static_cast<std::size_t>(target.x) * target.y;
    if (hdr) out.Floats.resize(count * outChannels);
    else out.Bytes.resize(count * outChannels);
    const std::size_t pixelSize = image.PixelSize();
    ParallelForRange(0, static_cast<std::size_t>(target.y), [&](std::size_t begin, std::size_t end) {
        for (std::size_t y = begin; y != end; ++y) {
            const int sy = scaled ? static_cast<int>(static_cast<double>(y) * size.y / target.y) : static_cast<int>(y);
            const std::uint8_t* row = image.Data().data() + static_cast<std::size_t>(sy) * image.RowSize();
            for (int x = 0; x != target.x; ++x) {
                const int sx = scaled ? static_cast<int>(static_cast<double>(x) * size.x / target.x) : x;
                const std::uint8_t* p = row + static_cast<std::size_t>(sx) * pixelSize;
                const std::size_t o = (y * target.x + x) * outChannels;
                if (hdr) {
                    const float* values = reinterpret_cast<const float*>(p);
                    for (int k = 0; k != outChannels; ++k) out.Floats[o + k] = ClampHdr(values[std::min(k, channels - 1)]);
                } else {
                    for (int k = 0; k != outChannels; ++k) out.Bytes[o + k] = grey ? (k < 3 ? p[0] : p[1]) : p[k];
                }
            }
        }
    });
    return out;
}

std::array<Matrix4, 6> MakeFaceViews() {
    const std::array<std::pair<Vector3, Vector3>, 6> faces{{{{1, 0, 0}, {0, -1, 0}},
                                                            {{-1, 0, 0}, {0, -1, 0}},
                                                            {{0, 1, 0}, {0, 0, 1}},
                                                            {{0, -1, 0}, {0, 0, -1}},
                                                            {{0, 0, 1}, {0, -1, 0}},
                                                            {{0, 0, -1}, {0, -1, 0}}}};
    std::array<Matrix4, 6> views;
    // glm's lookAt is already the view matrix (the inverse of the camera with columns right, up,
    // backward).
    for (int f = 0; f != 6; ++f) views[f] = glm::lookAt(Vector3{0.0f}, faces[f].first, faces[f].second);
    return views;
}

}  // namespace

const Image2D& EnvironmentBake::DefaultPanorama() {
    static const Image2D image = [] {
        // Bottom row first: dark ground, a band at the horizon, bright sky.
        const std::array<std::array<std::uint8_t, 3>, 16> rows{{{36, 40, 48}, {36, 40, 48}, {36, 40, 48}, {36, 40, 48},
                                                                {36, 40, 48}, {40, 44, 52}, {48, 52, 60}, {88, 88, 100},
                                                                {156, 156, 168}, {204, 204, 212}, {232, 232, 236},
                                                                {248, 248, 248}, {252, 252, 252}, {252, 252, 252},
                                                                {252, 252, 252}, {252, 252, 252}}};
        std::vector<std::uint8_t> data;
        data.reserve(768);
        for (const auto& row : rows)
            for (int x = 0; x != 16; ++x) data.insert(data.end(), row.begin(), row.end());
        return Image2D{ImagePixelFormat::RGB8, {16, 16}, std::move(data)};
    }();
    return image;
}

EnvironmentBake::EnvironmentBake() = default;
EnvironmentBake::~EnvironmentBake() = default;

const Matrix4& EnvironmentBake::FaceView(int face) {
    static const std::array<Matrix4, 6> views = MakeFaceViews();
    return views[std::clamp(face, 0, 5)];
}

const Matrix4& EnvironmentBake::FaceProjection() {
    static const Matrix4 projection = Math::PerspectiveProjection(Deg{90.0f}, 1.0f, 0.1f, 10.0f);
    return projection;
}

void EnvironmentBake::Bake(std::span<const PanoramaSource> sources, const BakeQuality& quality) {
    BakeState state;
    mMessages.clear();
    Prepare(quality);
    Composite(sources);
    BakeEnvironmentCube();
    BakeIrradiance();
    BakePrefilter();
    BrdfLut();
    mBaked = true;
}

void EnvironmentBake::Prepare(const BakeQuality& quality) {
    if (mCubeMesh.Id() == 0) mCreateObjects();
    mQuality = quality.Sanitized(MaxTextureSize());
    if (!mTargetsAllocated || !(mAllocatedQuality == mQuality)) mAllocateTargets();
}

void EnvironmentBake::Composite(std::span<const PanoramaSource> sources) {
    BakeState state;
    if (!mCompositeSources(sources)) mUseDefaultPanorama();
    mPanorama.SetWrapping(SamplerWrapping::ClampToEdge)
        .SetMinificationFilter(SamplerFilter::Linear, SamplerMipmap::Base)
        .SetMagnificationFilter(SamplerFilter::Linear);
}

void EnvironmentBake::BakeEnvironmentCube() {
    BakeState state;
    const int size = mQuality.EnvironmentSize;
    mEnvironmentDepth.SetStorage(TextureFormat::DepthComponent24, Vector2i{size});
    mEnvironmentFramebuffer.AttachRenderbuffer(FramebufferAttachment::Depth(), mEnvironmentDepth)
        .SetViewport(Vector2i{0}, Vector2i{size});
    mPanorama.Bind(CubemapShader::EquirectangularMapUnit);
    mCubemapShader.SetUniform(CubemapShader::ProjectionLocation, FaceProjection());
    mRenderCube(mCubemapShader, CubemapShader::ViewLocation, mEnvironmentMap, 0, std::nullopt);
    mEnvironmentMap.SetMaxAnisotropy(EnvironmentAnisotropy).GenerateMipmap();
}

void EnvironmentBake::BakeIrradiance(const std::optional<BakeBlock>& block) {
    BakeState state;
    const int size = mQuality.IrradianceSize;
    mIrradianceDepth.SetStorage(TextureFormat::DepthComponent24, Vector2i{size});
    mIrradianceFramebuffer.AttachRenderbuffer(FramebufferAttachment::Depth(), mIrradianceDepth)
        .SetViewport(Vector2i{0}, Vector2i{size});
    ExplicitLevelReads explicitLevels{mEnvironmentMap};
    mEnvironmentMap.Bind(IrradianceShader::CubeMapUnit);
    mIrradianceShader.SetUniform(IrradianceShader::ProjectionLocation, FaceProjection())
        .SetUniform(IrradianceShader::DimensionsLocation, Vector2i{mQuality.IrradianceDimension})
        .SetUniform(IrradianceShader::SampleDeltaLocation, Constants::Tau / static_cast<float>(mQuality.IrradianceSteps));
    mRenderCube(mIrradianceShader, IrradianceShader::ViewLocation, mIrradianceMap, 0, block);
}

void EnvironmentBake::BakePrefilter(const std::optional<BakeBlock>& block) {
    BakeState state;
    ExplicitLevelReads explicitLevels{mEnvironmentMap};
    mEnvironmentMap.Bind(PrefilterShader::CubeMapUnit);
    mPrefilterShader.SetUniform(PrefilterShader::ProjectionLocation, FaceProjection())
        .SetUniform(PrefilterShader::SampleCountLocation, GLint(mQuality.PrefilterSamples));
    const int levels = mQuality.PrefilterLevels;
    for (int level = 0; level != levels; ++level) {
        if (block && level != block->Level) continue;
        const int size = std::max(1, mQuality.PrefilterSize >> level);
        mPrefilterDepth.SetStorage(TextureFormat::DepthComponent24, Vector2i{size});
        mPrefilterFramebuffer.AttachRenderbuffer(FramebufferAttachment::Depth(), mPrefilterDepth)
            .SetViewport(Vector2i{0}, Vector2i{size});
        const float roughness = levels > 1 ? static_cast<float>(level) / static_cast<float>(levels - 1) : 0.0f;
        mPrefilterShader.SetUniform(PrefilterShader::RoughnessResolutionLocation,
                                    Vector2{roughness, static_cast<float>(mQuality.PrefilterResolution)});
        mRenderCube(mPrefilterShader, PrefilterShader::ViewLocation, mPrefilterMap, level, block);
    }
}

const Texture2D& EnvironmentBake::BrdfLut() const {
    // Before the first bake there is no quality of ours yet: take the one a bake would use.
    return BrdfTable::ForCurrentContext(mTargetsAllocated ? mQuality : BakeQuality::ForCurrentContext());
}

void EnvironmentBake::mCreateObjects() {
    MeshData cube = Primitives::CubeSolid();
    // Seen from the origin inside it, the cube's faces must be front faces.
    MeshTools::FlipFaceWindingInPlace(cube);
    mCubeMesh = CompileMesh(cube);
    mEnvironmentFramebuffer = Framebuffer{Vector2i{1}};
    mIrradianceFramebuffer = Framebuffer{Vector2i{1}};
    mPrefilterFramebuffer = Framebuffer{Vector2i{1}};
    mEnvironmentDepth = Renderbuffer{};
    mIrradianceDepth = Renderbuffer{};
    mPrefilterDepth = Renderbuffer{};
    mCubemapShader = CubemapShader{};
    mImageClearShader = ImageClearShader{};
    mImageOpsShader = ImageOpsShader{};
    mIrradianceShader = IrradianceShader{};
    mPrefilterShader = PrefilterShader{};
}

void EnvironmentBake::mAllocateTargets() {
    // Immutable storage: a new quality needs new texture objects.
    mEnvironmentMap = CubeMapTexture{};
    mEnvironmentMap.SetStorage(mQuality.EnvironmentLevels(), TextureFormat::RGB16F, Vector2i{mQuality.EnvironmentSize})
        .SetWrapping(SamplerWrapping::ClampToEdge)
        .SetMinificationFilter(SamplerFilter::Linear, SamplerMipmap::Linear)
        .SetMagnificationFilter(SamplerFilter::Linear);
    mIrradianceMap = CubeMapTexture{};
    mIrradianceMap.SetStorage(1, TextureFormat::RGB16F, Vector2i{mQuality.IrradianceSize})
        .SetWrapping(SamplerWrapping::ClampToEdge)
        .SetMinificationFilter(SamplerFilter::Linear, SamplerMipmap::Linear)
        .SetMagnificationFilter(SamplerFilter::Linear);
    mPrefilterMap = CubeMapTexture{};
    mPrefilterMap.SetStorage(mQuality.PrefilterLevels, TextureFormat::RGB16F, Vector2i{mQuality.PrefilterSize})
        .SetWrapping(SamplerWrapping::ClampToEdge)
        .SetMinificationFilter(SamplerFilter::Linear, SamplerMipmap::Linear)
        .SetMagnificationFilter(SamplerFilter::Linear);
    mAllocatedQuality = mQuality;
    mTargetsAllocated = true;
}

bool EnvironmentBake::mCompositeSources(std::span<const PanoramaSource> sources) {
    const int maxSize = MaxTextureSize();
    std::vector<PreparedSource> prepared;
    for (const PanoramaSource& source : sources) {
        // A child whose picture never loaded, or is empty, has nothing to give.
        if (!source.Image || source.Image->IsEmpty()) continue;
        std::string message;
        prepared.push_back(PrepareSource(source, maxSize, &message));
        if (!message.empty()) mReport(message);
    }
    if (prepared.empty()) return false;

    // The first child sets the size; a later one replaces it only when larger both ways.
    Vector2i size{0};
    for (const PreparedSource& source : prepared)
        if (source.Size.x > size.x && source.Size.y > size.y) size = source.Size;

    while (glGetError() != GL_NO_ERROR) {
    }
    mPanorama = Texture2D{};
    mPanorama.SetStorage(1, TextureFormat::RGBA16F, size);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        mReport(fmt::format("the {}x{} panorama could not be allocated (GL error 0x{:X}); using the default panorama",
                            size.x, size.y, error));
        return false;
    }
    mPanoramaSize = size;
    // Groups of 8 x 8 over each axis. (One square of ceil(max(w, h) / 8) groups each way would
    // cover it too, but grows with the square of a long side: a 16384 x 1 panorama would run
    // 2048 x 2048 groups for one row.)
    const GLuint groupsX = static_cast<GLuint>((size.x + 7) / 8), groupsY = static_cast<GLuint>((size.y + 7) / 8);
    const MemoryBarrierBits barrier =
        MemoryBarrierBits::ShaderImageAccess | MemoryBarrierBits::TextureFetch | MemoryBarrierBits::AtomicCounter;
    mPanorama.BindImage(ImageClearShader::DestinationImageUnit, 0, ImageAccess::ReadWrite, TextureFormat::RGBA16F);
    mImageClearShader.DispatchCompute(groupsX, groupsY, 1);
    GLState::MemoryBarrier(barrier);
    mSourceTextures.clear();
    for (const PreparedSource& source : prepared) {
        Texture2D& sourceTexture = mSourceTextures.emplace_back();
        sourceTexture.SetWrapping(SamplerWrapping::ClampToEdge)
            .SetMinificationFilter(SamplerFilter::Linear, SamplerMipmap::Base)
            .SetMagnificationFilter(SamplerFilter::Linear);
        sourceTexture.SetStorage(1, TextureFormat::RGBA16F, source.Size)
            .SetSubImage(0, Vector2i{0}, source.Size, source.Format, source.Type, source.Data());
        mImageOpsShader.SetUniform(ImageOpsShader::SourceImageOpacityLocation, source.Opacity);
        mPanorama.BindImage(ImageOpsShader::DestinationImageUnit, 0, ImageAccess::ReadWrite, TextureFormat::RGBA16F);
        sourceTexture.BindImage(ImageOpsShader::SourceImageUnit, 0, ImageAccess::ReadOnly, TextureFormat::RGBA16F);
        mImageOpsShader.DispatchCompute(groupsX, groupsY, 1);
        GLState::MemoryBarrier(barrier);
    }
    // Nothing of the bake stays on the image units once the composite is done.
    glBindImageTexture(ImageOpsShader::DestinationImageUnit, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA16F);
    glBindImageTexture(ImageOpsShader::SourceImageUnit, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA16F);
    return true;
}

void EnvironmentBake::mUseDefaultPanorama() {
    const Image2D& image = DefaultPanorama();
    mPanorama = Texture2D{};
    mPanorama.SetStorage(1, TextureFormat::RGBA16F, image.Size())
        .SetSubImage(0, Vector2i{0}, image.Size(), PixelFormat::RGB, PixelType::UnsignedByte, image.Data().data());
    mPanoramaSize = image.Size();
}

void EnvironmentBake::mRenderCube(ShaderProgram& program, GLint viewLocation, CubeMapTexture& target, int level,
                                  const std::optional<BakeBlock>& block) {
    Framebuffer& framebuffer = &target == &mEnvironmentMap ? mEnvironmentFramebuffer
                               : &target == &mIrradianceMap ? mIrradianceFramebuffer
                                                            : mPrefilterFramebuffer;
    if (block) {
        GLState::Enable(GLFeature::ScissorTest);
        GLState::SetScissor(block->Offset, block->Size);
    }
    for (int face = 0; face != 6; ++face) {
        if (block && face != block->Face) continue;
        framebuffer.AttachCubeMapTexture(FramebufferAttachment::Color(0), target, static_cast<CubeMapCoordinate>(face), level)
            .MapForDraw({0});
        framebuffer.Clear(FramebufferClear::Color | FramebufferClear::Depth);
        program.SetUniform(viewLocation, FaceView(face));
        program.Draw(mCubeMesh);
    }
    if (block) GLState::Disable(GLFeature::ScissorTest);
}

void EnvironmentBake::mReport(std::string message) {
    UserMessages::Report("EnvironmentItem: " + message);
    mMessages.push_back(std::move(message));
}

}  // namespace Plastivox
