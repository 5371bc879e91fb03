/*
 * Loads the brush icons, settles which layer is worked on and draws the brush overlay. CanActivate
 * resolves the selection to one VertexMorphEffect, creating it if the mesh has none, and leaves it
 * selected; Activate then takes the layer from that selection, binds mLayer and mMesh and shows
 * the brush attributes, and Deactivate releases them. Icons are decoded in Initialize without GL,
 * while textures, meshes and the shader wait for CreateGpuObjects, which Draw calls.
 * DeraroLayerByMesh remembers each mesh's layer between activations.
 */
#include "Tools/DeraroTool.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <xmmintrin.h>

#include <fmt/format.h>

#include "Core/CompileMesh.h"
#include "Core/GLState.h"
#include "Core/Primitives.h"
#include "Core/Resource.h"
#include "Effects/DeformStack.h"
#include "Effects/VertexMorphEffect.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Tools/DeraroToolState.h"
#include "Tools/ToolManager.h"
#include "Viewport.h"

namespace Plastivox {

namespace {

// IconName becomes part of the path "Icons/<IconName>.png", so it must match a file in the
// resource group.
struct BrushEntry {
    const char* IconName;
    const char* Label;
};

// mLoadIcons fills mBrushes in this order, so an index means the same brush in both.
constexpr BrushEntry kBrushes[] = {
    {"PushPull", "Push/Pull"}, {"Restore", "Restore"},   {"Smooth", "Smooth"},
    {"Smudge", "Smudge"},      {"Twirl", "Twirl"},       {"ShrinkExpand", "Shrink/Expand"},
    {"Flatten", "Flatten"},    {"Clay", "Clay"},         {"InflateDeflate", "Inflate/Deflate"},
    {"Grab", "Grab"},
};

// The eleven brush attributes the tool shows while a layer is active.
const AttributeKey* const kBrushAttributes[] = {
    &VertexMorphEffect::BrushKey,          &VertexMorphEffect::RadiusKey,
    &VertexMorphEffect::HardnessKey,       &VertexMorphEffect::StrengthKey,
    &VertexMorphEffect::SpacingKey,        &VertexMorphEffect::RadiusPressureKey,
    &VertexMorphEffect::StrengthPressureKey, &VertexMorphEffect::SymmetryXKey,
    &VertexMorphEffect::SymmetryYKey,      &VertexMorphEffect::TopologicalKey,
    &VertexMorphEffect::TexturedKey,
};

// The icon as 8-bit RGBA rows (grey becomes grey RGB, missing alpha opaque).
std::vector<std::uint8_t> Rgba8Pixels(const Image2D& image) {
    // Each side is widened before the product, so a large image cannot overflow int.
    const std::size_t pixels = static_cast<std::size_t>(image.Size().x) * static_cast<std::size_t>(image.Size().y);
    const int channels = ImageChannelCount(image.Format());
    const bool floating = IsFloatingPoint(image.Format());
    std::vector<std::uint8_t> out(4 * pixels);
    const std::uint8_t* bytes = image.Data().data();
    for (std::size_t i = 0; i != pixels; ++i) {
        float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (int k = 0; k != channels; ++k) {
            float value;
            // The bytes are copied because a float may not be read through a byte pointer.
            // Floating formats are taken as four bytes per channel.
            if (floating) std::memcpy(&value, bytes + (i * channels + k) * 4, 4);
            else value = bytes[i * channels + k] / 255.0f;
            c[k] = value;
        }
        // With two channels the second is alpha and has to move to c[3] before grey overwrites it:
        // (0.2, 0.5) becomes (0.2, 0.2, 0.2, 0.5).
        if (channels <= 2) {
            c[3] = channels == 2 ? c[1] : 1.0f;
            c[1] = c[2] = c[0];
        }
        // Clamping comes before the conversion because floating-point images can hold values
        // outside 0 to 1, which would not fit a byte. 0.5 becomes 127.5 and rounds to 128.
        for (int k = 0; k != 4; ++k) out[4 * i + k] = static_cast<std::uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
    }
    return out;
}

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Replaces a Float attribute's stored value without its changed flag or the registry.
void StoreFloat(SceneItem& item, const AttributeKey& key, float value) {
    // A missing attribute, or one that is not a Float, is left alone.
    if (Attribute* record = item.Attributes().Find(key))
        if (float* stored = record->GetIf<Float>()) *stored = value;
}

}  // namespace

DeraroTool::DeraroTool() : AbstractTool("Deraro", "\xef\x87\xbc") {}

DeraroTool::~DeraroTool() = default;

// --- Resources ------------------------------------------------------------------------------------

void DeraroTool::Initialize() { mLoadIcons(IconGroup); }

void DeraroTool::mLoadIcons(const std::string& group) {
    mBrushes.clear();
    mBrushes.reserve(std::size(kBrushes));
    const Resource resources{group};
    for (const BrushEntry& entry : kBrushes) {
        DeraroBrush brush;
        brush.IconName = entry.IconName;
        brush.Label = entry.Label;
        const std::string path = fmt::format("Icons/{}.png", entry.IconName);
        std::string error;
        // The file is read only if it exists. For a missing one `error` stays empty, and the
        // message below then ends after the group's name.
        const bool decoded = resources.HasFile(path) && [&] {
            const std::vector<std::uint8_t> bytes = resources.GetRaw(path);
            return DecodeImage(bytes.data(), bytes.size(), brush.IconImage, &error, path);
        }();
        if (!decoded) {
            // The brush list cannot be shown without its icons, and they are built into the program:
            // a missing one means a broken build.
            std::fprintf(stderr, "Plastivox: cannot open the brush icon %s of the resource group \"%s\"%s%s\n",
                         path.c_str(), group.c_str(), error.empty() ? "" : ": ", error.c_str());
            std::fflush(stderr);
            std::exit(2);
        }
        mBrushes.push_back(std::move(brush));
    }
}

void DeraroTool::CreateGpuObjects() {
    // The shader is assigned last in this function, so its nonzero id means that the textures and
    // meshes exist as well. Keep that assignment at the end.
    if (mWireShader.Id() != 0) return;
    for (DeraroBrush& brush : mBrushes) {
        if (brush.IconImage.IsEmpty()) continue;
        const std::vector<std::uint8_t> rgba = Rgba8Pixels(brush.IconImage);
        GLfloat anisotropy = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &anisotropy);
        brush.Icon = Texture2D{};
        brush.Icon.SetWrapping(SamplerWrapping::ClampToEdge)
            .SetMagnificationFilter(SamplerFilter::Linear)
            .SetMinificationFilter(SamplerFilter::Linear, SamplerMipmap::Linear)
            .SetMaxAnisotropy(anisotropy);
        brush.Icon.SetImage(0, TextureFormat::RGBA8, brush.IconImage.Size(), PixelFormat::RGBA, PixelType::UnsignedByte,
                            rgba.data());
        // The smaller levels are computed from level 0, so this follows the upload; the mipmapped
        // minification filter needs them all.
        brush.Icon.GenerateMipmap();
    }
    mCircleMesh = CompileMesh(Primitives::Circle3DWireframe(48));
    mPlaneMesh = CompileMesh(Primitives::PlaneSolid());
    mWireShader = WireShader{};
}

// --- Selection and activation -------------------------------------------------------------------

void DeraroTool::SelectionChanged() {
    // Starting from false lets every early return leave the tool disabled. It takes exactly one
    // selected item, not in Disabled, that is a mesh or a layer bound to one.
    Enabled = false;
    if (Registry::Selection.size() != 1) return;
    const std::uint64_t id = *Registry::Selection.begin();
    SceneItem* item = Registry::FindSceneItem(id);
    if (!item || Registry::Disabled.contains(id)) return;
    if (dynamic_cast<MeshItem*>(item)) Enabled = true;
    else if (const auto* layer = dynamic_cast<VertexMorphEffect*>(item)) Enabled = layer->GetMesh() != nullptr;
}

// Answers and prepares at once: on success the scene may hold a new layer and the selection is
// that layer. For a mesh the order of choice is the remembered layer, then one found in its
// stacks, then a new one.
bool DeraroTool::CanActivate() {
    if (Registry::Selection.size() != 1) return false;
    SceneItem* item = Registry::FindSceneItem(*Registry::Selection.begin());
    if (!item) return false;
    VertexMorphEffect* layer = nullptr;
    if (auto* mesh = dynamic_cast<MeshItem*>(item)) {
        // The remembered layer counts only while it still deforms this mesh (it may have been
        // moved under another one since).
        if (const auto entry = DeraroLayerByMesh.find(mesh->Id); entry != DeraroLayerByMesh.end()) {
            // The map holds ids rather than pointers, so a layer deleted since then is looked up
            // as null and the search below takes over.
            auto* remembered = dynamic_cast<VertexMorphEffect*>(Registry::FindSceneItem(entry->second));
            if (remembered && remembered->GetMesh() == mesh) layer = remembered;
        }
        if (!layer) {
            DeraroLayerByMesh.erase(mesh->Id);
            // The search does not stop at a hit, so the last layer of the last stack that has one
            // wins: with A before B in one stack, B is taken.
            for (SceneItem* child = mesh->GetFirstChild(); child; child = child->GetNextSibling()) {
                if (!dynamic_cast<DeformStack*>(child)) continue;
                for (SceneItem* effect = child->GetFirstChild(); effect; effect = effect->GetNextSibling())
                    if (auto* found = dynamic_cast<VertexMorphEffect*>(effect)) layer = found;
            }
        }
        if (!layer) {
            auto* created = new VertexMorphEffect(Registry::SceneRoot, "Deraro Layer");
            if (!Registry::AddDeformEffect(created, false)) return false;
            layer = created;
        }
        mMesh = mesh;
    } else if (auto* selected = dynamic_cast<VertexMorphEffect*>(item); selected && selected->GetMesh()) {
        layer = selected;
        mMesh = selected->GetMesh();
    } else {
        return false;
    }
    // Activate looks only at the selected item and accepts nothing but a layer, so the layer has
    // to replace the mesh in the selection before this returns true.
    Registry::Selection.clear();
    Registry::ReactivateActiveTool();
    SceneChanged = true;
    Registry::Select(layer->Id);
    return true;
}

void DeraroTool::mShowBrushAttributes(bool shown) {
    if (!mLayer) return;
    for (const AttributeKey* key : kBrushAttributes)
        if (Attribute* record = mLayer->Attributes().Find(*key)) record->Hidden = !shown;
}

void DeraroTool::Activate() {
    // Cleared first, so that each early return leaves the tool idle: Draw and Deactivate do
    // nothing while mLayer is null.
    mLayer = nullptr;
    mMesh = nullptr;
    if (Registry::Selection.empty()) return;
    auto* layer = dynamic_cast<VertexMorphEffect*>(Registry::FindSceneItem(*Registry::Selection.begin()));
    // A layer outside a stack bound to a mesh has nothing to deraro.
    if (!layer || !layer->GetStack() || !layer->GetMesh()) return;
    mLayer = layer;
    mLayerId = layer->Id;
    mMesh = layer->GetMesh();
    DeraroLayerByMesh[mMesh->Id] = mLayerId;
    DeraroModeActive = true;
    const MeshProperty3* morph = mLayer->GetMorph();
    // One zeroed stamp per offset of the layer, none if it has no "Morph"; mDabCount restarts with
    // them.
    mDabStamps.assign(morph ? morph->Size() : 0, 0);
    mDabCount = 0;
    mLengthReported = false;
    // Called for its effects, not its result: it fits the stamps to the mesh and reports a
    // mismatch at once. mLengthReported is cleared just before, so each activation can report
    // again.
    mLengthsMatch();
    // The tool's own brush values overwrite the layer's, so the brush stays the same when another
    // layer is activated.
    StoreFloat(*mLayer, VertexMorphEffect::RadiusKey, BrushRadius);
    StoreFloat(*mLayer, VertexMorphEffect::HardnessKey, BrushHardness);
    StoreFloat(*mLayer, VertexMorphEffect::StrengthKey, BrushStrength);
    StoreFloat(*mLayer, VertexMorphEffect::SpacingKey, BrushSpacing);
    mShowBrushAttributes(true);
    mCommitChanges();
}

void DeraroTool::Deactivate() {
    if (!mLayer) return;
    DeraroModeActive = false;
    // The layer may have been deleted while the tool was active. Looking it up by id avoids
    // following mLayer, which mShowBrushAttributes would do.
    if (Registry::FindSceneItem(mLayerId)) mShowBrushAttributes(false);
    mLayer = nullptr;
    mMesh = nullptr;
    mGrabGathered = false;
}

// True when the offsets, deformed positions and deformed normals all have one entry per mesh
// vertex, the condition for indexing them with the same vertex number.
bool DeraroTool::mLengthsMatch() {
    if (!mLayer || !mMesh) return false;
    const MeshProperty3* morph = mLayer->GetMorph();
    const std::size_t count = mMesh->VertexCount();
    const std::size_t morphCount = morph ? morph->Size() : 0;
    // The stamps are the tool's own: they follow "Morph" whenever that fits the mesh again.
    if (morphCount == count && mDabStamps.size() != count) mDabStamps.assign(count, 0);
    const bool match = morph && morphCount == count && mMesh->DeformedPositions().size() == count &&
                       mMesh->mDeformedVertexNormals && mMesh->mDeformedVertexNormals->Size() == count;
    if (match) {
        mLengthReported = false;
        return true;
    }
    // A lasting mismatch is printed once, not at every call; the next agreement clears the flag
    // and so re-arms the message.
    if (!mLengthReported) {
        std::fprintf(stderr, "Plastivox: the deraro layer \"%s\" holds %zu offsets for a mesh of %zu vertices; "
                     "nothing is deraroed until they agree\n", mLayer->Name.c_str(), morphCount, count);
        mLengthReported = true;
    }
    return false;
}

// --- Helpers --------------------------------------------------------------------------------------

float DeraroTool::FastSqrt(float x) {
    // Below the smallest normal float the estimate is infinite (and x times it NaN or huge).
    if (!(x >= FLT_MIN)) return 0.0f;
    // Uses sqrt(x) = x * (1 / sqrt(x)) with the processor's estimate of the second factor, good to
    // about 12 bits: 4 gives roughly 2, not exactly. Zero, negative and NaN input has already
    // returned 0.
    return x * _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
}

// The result serves as a model matrix: scaling acts first and gives a unit circle the radius, then
// the look-at part turns it to the normal and moves it to p.
Matrix4 DeraroTool::BrushFrame(const Vector3& p, const Vector3& n, float radius, const Vector3& fallback) {
    Vector3 normal = n;
    // Normalizing a vector of almost no length would give NaN or noise, so anything shorter than
    // 1e-6 (squared, 1e-12) is replaced, first by the fallback and, if that is no better, by the z
    // axis.
    if (!IsFinite(normal) || glm::dot(normal, normal) < 1e-12f) normal = fallback;
    if (!IsFinite(normal) || glm::dot(normal, normal) < 1e-12f) normal = Vector3{0.0f, 0.0f, 1.0f};
    // Look-at has no right axis along its up axis; a brush lying on a floor or a box's top would
    // get a NaN frame with (0, 1, 0).
    const Vector3 unit = glm::normalize(normal);
    // The limit of 0.9999 is about 0.8 degrees from the y axis, and abs covers normals pointing
    // down as well as up.
    const Vector3 up = std::abs(unit.y) > 0.9999f ? Vector3{0.0f, 0.0f, 1.0f} : Vector3{0.0f, 1.0f, 0.0f};
    return Math::LookAt(p, p + normal, up) * Math::Scaling(Vector3{radius});
}

// --- Overlay --------------------------------------------------------------------------------------

void DeraroTool::Draw(Viewport& viewport, const Matrix4& projection, const Matrix4& camera) {
    if (!mLayer || !mMesh) return;
    const bool symmetryX = mLayer->Attributes().Get(VertexMorphEffect::SymmetryXKey).Get<Boolean>();
    const bool symmetryY = mLayer->Attributes().Get(VertexMorphEffect::SymmetryYKey).Get<Boolean>();
    // The symmetry planes do not depend on the cursor, so they keep the overlay alive when it is
    // off the mesh.
    if (!mOverMesh && !symmetryX && !symmetryY) return;
    if (viewport.ViewportPass == 0) return;
    // Placed after the early returns, so GL objects are made only once there is something to draw.
    CreateGpuObjects();

    const Matrix4 meshMatrix = mMesh->AbsoluteTransformation();
    const Matrix4 brushMatrix = meshMatrix * BrushFrame(BrushPosition, BrushNormal, BrushWorldRadius, mLastValidNormal);
    // brushMatrix contains the mesh's matrix, so moving the mesh renews both cached products, not
    // just the brush's.
    if (camera != mViewMatrix || brushMatrix != mBrushMatrix) {
        mViewMatrix = camera;
        mBrushMatrix = brushMatrix;
        mBrushModelView = camera * brushMatrix;
        mMeshModelView = camera * meshMatrix;
    }
    const Vector2 dimensions = viewport.Size();
    const float s = BrushStrength;
    // The circle is drawn without the depth test so that the surface cannot hide it, the planes
    // with it; the caller's setting is kept here and put back at the end.
    const bool depthWasOn = GLState::IsEnabled(GLFeature::DepthTest);
    GLState::Disable(GLFeature::DepthTest);
    // The colour runs from blue at strength 0 to red at 1: a strength of 0.25 gives (0.25, 0,
    // 0.75).
    mWireShader.SetLineColor(Color4{s, 0.0f, 1.0f - s, 1.0f})
        .SetModelViewProjectionMatrix(projection * mBrushModelView)
        .SetDimensions(dimensions)
        .SetLineWidth(4.0f);
    // The uniform above controls the fade and this call the width GL rasterises, so both get the
    // same value.
    WireShader::SetGLLineWidth(4.0f);
    mWireShader.Draw(mCircleMesh);
    GLState::Enable(GLFeature::DepthTest);

    if (symmetryX || symmetryY) {
        // The planes take their extent from the octree's root cell; without a root the default
        // range stands in.
        const MeshOctree::Node* root = mMesh->Octree().Root();
        const Range3D box = root ? root->Cell : Range3D{};
        const Vector3 c = box.Center();
        const Vector3 h = 0.5f * box.Size();
        if (symmetryX) {
            // Read from right to left: scale, turn, move. The turn about y lays the plane's own x
            // axis along z, so h.z goes into the first slot. For half sizes (1, 2, 3) the scale is
            // (3, 2, 1). The translation's x stays 0 because the mirror is the mesh's own x = 0
            // plane, not the middle of the box.
            const Matrix4 model = Math::Translation({0.0f, c.y, c.z}) * Math::RotationY(Deg{90.0f}) * Math::Scaling({h.z, h.y, 1.0f});
            mWireShader.SetLineColor(Color4{1.0f, 0.0f, 0.0f, 0.1f}).SetModelViewProjectionMatrix(projection * mMeshModelView * model);
            mWireShader.Draw(mPlaneMesh);
        }
        if (symmetryY) {
            // Here the turn about x lays the plane's y axis along z, so h.z takes the second slot,
            // and y = 0 is the mirror.
            const Matrix4 model = Math::Translation({c.x, 0.0f, c.z}) * Math::RotationX(Deg{90.0f}) * Math::Scaling({h.x, h.z, 1.0f});
            mWireShader.SetLineColor(Color4{0.0f, 1.0f, 0.0f, 0.1f}).SetModelViewProjectionMatrix(projection * mMeshModelView * model);
            mWireShader.Draw(mPlaneMesh);
        }
    }
    GLState::SetFeature(GLFeature::DepthTest, depthWasOn);
}

}  // namespace Plastivox
