/*
 * Carries a material's editable attributes to the GPU and draws meshes with them. Update copies
 * changed attributes into a CPU block and only marks it as changed, without touching GL. DrawMesh
 * then resolves the textures, uploads the block if it is marked, sets the uniforms of the shared
 * program, binds the buffers and draws. Texture resolution serves both paths, because its bits are
 * part of the block.
 */
#include "Items/PBRMaterialItem.h"

#include <algorithm>
#include <cmath>

#include "Items/Attribute.h"
#include "Items/EnvironmentItem.h"
#include "Items/ImageItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Items/Units.h"
#include "Shaders/MeshShader.h"
#include "Viewport.h"

namespace Plastivox {

namespace {

// "Transmittance" may come from a file or an animation beyond its range (or as NaN); the
// attribute keeps the value, but an opacity outside [0, 1] would turn the revealage negative.
float OpacityOf(float transmittance) {
    // The negated test also catches NaN, for which every comparison is false, so NaN, zero and
    // negative values all give 1. Above that, 0.25 gives 0.75, and 1.7 is cut to 1 and gives 0.
    if (!(transmittance > 0.0f)) return 1.0f;
    return 1.0f - std::min(transmittance, 1.0f);
}

}  // namespace

PBRMaterialItem::PBRMaterialItem(Scene* scene, std::string name)
    : MaterialItem(scene, std::move(name), "PBRMaterialItem") {
    // Returns the attribute so that further metadata can be chained onto the call.
    auto percent = [](Attribute& attribute) -> Attribute& {
        return attribute.SetMeta("units", Units::Percent).SetMeta("min", 0.0f).SetMeta("max", 1.0f);
    };
    percent(mAttributes.Add(TransmittanceKey, Attribute(Float{0.0f}))).SetMeta("separator", true);
    // The defaults here equal the member initialisers of PBRMaterialBlock; change both together so
    // that a new material's block and attributes agree.
    mAttributes.Add(AlbedoKey, Attribute(ColorRgb{Color3{0.8543058f}}));
    mAttributes.Add(AlbedoTextureKey, Attribute(ItemId{0}));
    percent(mAttributes.Add(MetallicKey, Attribute(Float{0.0f})));
    mAttributes.Add(MetallicTextureKey, Attribute(ItemId{0})).SetMeta("separator", true);
    percent(mAttributes.Add(SpecularKey, Attribute(Float{1.0f})));
    mAttributes.Add(SpecularTextureKey, Attribute(ItemId{0}));
    percent(mAttributes.Add(RoughnessKey, Attribute(Float{0.0632f})));
    mAttributes.Add(RoughnessTextureKey, Attribute(ItemId{0})).SetMeta("separator", true);
    mAttributes.Add(DielectricIORKey, Attribute(Float{1.5f}))
        .SetMeta("min", 0.0f)
        .SetMeta("max", 8.0f)
        .SetMeta("separator", true);
    mAttributes.Add(CoatingKey, Attribute(ColorRgb{Color3{0.0f}}));
    percent(mAttributes.Add(CoatingRoughnessKey, Attribute(Float{0.0632f})));
    mAttributes.Add(CoatingIORKey, Attribute(Float{1.5f})).SetMeta("min", 0.0f).SetMeta("max", 8.0f).SetMeta("separator", true);
    mAttributes.Add(NormalMapKey, Attribute(ItemId{0})).SetMeta("separator", true);
    Update();
}

PBRMaterialItem::~PBRMaterialItem() {
    // The buffer goes before the program, as it was made after it.
    mMaterialBuffer = Buffer{NoCreate};
    mShader.reset();
}

bool PBRMaterialItem::AcceptParent(AbstractItem*, AbstractItem*) { return true; }

// Only sets mBlockChanged and never clears it, so several updates between two draws end in a
// single upload.
void PBRMaterialItem::Update() {
    auto changed = [this](const AttributeKey& key) -> const Attribute* {
        const Attribute& attribute = mAttributes.Get(key);
        return attribute.Changed ? &attribute : nullptr;
    };
    if (const Attribute* a = changed(TransmittanceKey)) {
        mMaterial.mOpacity = OpacityOf(a->Get<Float>());
        // The exact comparison works because OpacityOf returns the literal 1 for zero and below. A
        // transmittance too small to change 1 in single precision, such as 1e-9, counts as opaque
        // too.
        mIsOpaque = mMaterial.mOpacity == 1.0f;
        mBlockChanged = true;
    }
    // The last parameter is passed only for its type, which selects the attribute type to read;
    // its value is unused.
    auto copy = [&](const AttributeKey& key, auto& member, auto kind) {
        if (const Attribute* a = changed(key)) {
            member = a->Get<decltype(kind)>();
            mBlockChanged = true;
        }
    };
    copy(AlbedoKey, mMaterial.mAlbedo, ColorRgb{});
    copy(MetallicKey, mMaterial.mMetallic, Float{});
    copy(SpecularKey, mMaterial.mSpecular, Float{});
    copy(RoughnessKey, mMaterial.mRoughness, Float{});
    copy(DielectricIORKey, mMaterial.mDielectricIOR, Float{});
    copy(CoatingKey, mMaterial.mCoating, ColorRgb{});
    copy(CoatingRoughnessKey, mMaterial.mCoatingRoughness, Float{});
    copy(CoatingIORKey, mMaterial.mCoatingIOR, Float{});
    // The texture bits are resolved again at every draw (an image item may come or go without
    // this material changing); here only for the block to agree with the attributes.
    const std::int32_t bits = mResolveTextures(false);
    if (bits != mMaterial.mHasTex) {
        mMaterial.mHasTex = bits;
        mBlockChanged = true;
    }
}

// An id of 0, an id absent from the registry and an id of another kind of item all leave their bit
// clear. With images in slots 0 and 3 the result is 1 + 8 = 9, and binding uses the first material
// unit plus 0 and plus 3.
std::int32_t PBRMaterialItem::mResolveTextures(bool bind) {
    std::int32_t bits = 0;
    for (std::size_t slot = 0; slot < TextureKeys.size(); ++slot) {
        const std::uint64_t id = mAttributes.Get(TextureKeys[slot]).Get<ItemId>();
        if (id == 0) continue;
        const auto found = Registry::Items.find(id);
        if (found == Registry::Items.end()) continue;
        auto* image = dynamic_cast<ImageItem*>(found->second);
        if (!image) continue;
        bits |= std::int32_t(1) << slot;
        if (bind) image->GetTexture().Bind(MeshShader::FirstMaterialTextureUnit + GLuint(slot));
    }
    return bits;
}

void PBRMaterialItem::mUpdateMaterialBuffer() {
    // Id 0 means that no GL buffer exists yet. The first call allocates storage for the whole
    // block; later calls overwrite it in place, so the size must stay the same.
    if (mMaterialBuffer.Id() == 0) {
        mMaterialBuffer = Buffer{};
        mMaterialBuffer.SetData(&mMaterial, sizeof(mMaterial), BufferUsage::DynamicDraw);
    } else {
        mMaterialBuffer.SetSubData(0, &mMaterial, sizeof(mMaterial));
    }
    mBlockChanged = false;
}

void PBRMaterialItem::DrawMesh(const Mesh& mesh, Viewport& viewport, const Matrix4& transformation,
                               const Matrix4& modelView, const Matrix3& worldNormalMatrix, const Matrix3&,
                               const Matrix4& projection, const Matrix4& camera, const Buffer& normals,
                               const Buffer& texCoords) {
    // An opaque material passes only in pass 0, a transparent one only in the other passes.
    if ((viewport.ViewportPass == 0) != mIsOpaque) return;
    if (!mShader) mShader = MeshShader::Shared();
    MeshShader& shader = *mShader;

    // Must come before the upload below: an image that appeared or went away changes the bits, and
    // the block has to carry them in this same draw.
    const std::int32_t bits = mResolveTextures(true);
    if (bits != mMaterial.mHasTex) {
        mMaterial.mHasTex = bits;
        mBlockChanged = true;
    }
    if (mBlockChanged || mMaterialBuffer.Id() == 0) mUpdateMaterialBuffer();

    if (EnvironmentItem* environment = viewport.mEnvironment) {
        shader.SetUniform(MeshShader::HasEnvironmentLocation, true)
            .SetUniform(MeshShader::EnvironmentRotationLocation,
                        Math::NormalMatrix(environment->AbsoluteTransformation()));
        environment->mEnvironmentMap.Bind(MeshShader::EnvironmentMapUnit);
        environment->mIrradianceMap.Bind(MeshShader::IrradianceMapUnit);
        environment->mPrefilterMap.Bind(MeshShader::PrefilterMapUnit);
        environment->BrdfLut().Bind(MeshShader::BrdfLutUnit);
    } else {
        // The program is shared and keeps its uniforms between draws, so the flag has to be reset
        // explicitly or the value of an earlier draw would remain.
        shader.SetUniform(MeshShader::HasEnvironmentLocation, false);
    }

    // The eye is where the camera really is, parents included: the camera matrix's inverse.
    const Vector3 eye{Math::Inverted(camera)[3]};
    shader.SetUniform(MeshShader::ProjectionMatrixLocation, projection)
        .SetUniform(MeshShader::CameraMatrixLocation, camera)
        .SetUniform(MeshShader::TransformationMatrixLocation, transformation)
        .SetUniform(MeshShader::ModelViewMatrixLocation, modelView)
        .SetUniform(MeshShader::NormalMatrixLocation, worldNormalMatrix)
        .SetUniform(MeshShader::CameraPosLocation, eye)
        .SetUniform(MeshShader::SplitNormalsLocation, mSplitNormals)
        .SetUniform(MeshShader::FlatShadedLocation, mFlatShaded);

    // Every material uses this same binding point, so the buffer is bound again for each draw even
    // when its contents did not change.
    mMaterialBuffer.BindBase(BufferTarget::ShaderStorage, MeshShader::MaterialBinding);
    normals.BindBase(BufferTarget::ShaderStorage, MeshShader::PerFaceNormalsBinding);
    texCoords.BindBase(BufferTarget::ShaderStorage, MeshShader::PerFaceTexCoordsBinding);
    shader.Draw(mesh);
}

// Kept outside the block and passed as a uniform, so a change shows at the next DrawMesh without
// an upload.
void PBRMaterialItem::SetSplitNormals(const bool& split) { mSplitNormals = split; }

void PBRMaterialItem::SetFlatShaded(const bool& flat) { mFlatShaded = flat; }

// Uses the binding point that DrawMesh also fills, so a later DrawMesh replaces this buffer with
// its own normals argument.
void PBRMaterialItem::BindPerVertexNormals(const Buffer& buffer) {
    buffer.BindBase(BufferTarget::ShaderStorage, MeshShader::PerFaceNormalsBinding);
}

void PBRMaterialItem::BindPerVertexTexCoords(const Buffer& buffer) {
    buffer.BindBase(BufferTarget::ShaderStorage, MeshShader::PerFaceTexCoordsBinding);
}

}  // namespace Plastivox
