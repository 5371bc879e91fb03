// PBRMaterialItem.h: class Plastivox::PBRMaterialItem, the physically based material: its
// attributes, the material block it keeps on the GPU and its mesh draw.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Core/Buffer.h"
#include "Core/GLTags.h"
#include "Core/Math.h"
#include "Items/AttributeKey.h"
#include "Items/MaterialItem.h"

class MeshShader;

namespace Plastivox {

// The GLSL block "material" (std430, storage binding 6) byte for byte: a vec3 followed by a float
// packs into 16 bytes, so the CPU copy is uploaded whole.
struct PBRMaterialBlock {
    Vector3 mAlbedo{0.8543058f};
    float mMetallic = 0.0f;
    Vector3 mCoating{0.0f};
    float mCoatingRoughness = 0.0632f;
    float mOpacity = 1.0f;
    float mSpecular = 1.0f;
    float mRoughness = 0.0632f;
    float mDielectricIOR = 1.5f;
    float mCoatingIOR = 1.5f;
    std::int32_t mHasTex = 0;
};
static_assert(sizeof(PBRMaterialBlock) == 56, "PBRMaterialBlock: the GLSL block is 56 bytes");
static_assert(offsetof(PBRMaterialBlock, mMetallic) == 12 && offsetof(PBRMaterialBlock, mCoating) == 16 &&
                  offsetof(PBRMaterialBlock, mCoatingRoughness) == 28 && offsetof(PBRMaterialBlock, mOpacity) == 32 &&
                  offsetof(PBRMaterialBlock, mSpecular) == 36 && offsetof(PBRMaterialBlock, mRoughness) == 40 &&
                  offsetof(PBRMaterialBlock, mDielectricIOR) == 44 && offsetof(PBRMaterialBlock, mCoatingIOR) == 48 &&
                  offsetof(PBRMaterialBlock, mHasTex) == 52,
              "PBRMaterialBlock: members at the std430 offsets of the GLSL block");

// Drawn in exactly one pass: the opaque one while "Transmittance" is 0, else the transparent one.
// The GL objects (the block's buffer, the program shared by every PBR material) are made at the
// first draw, so materials can be built and edited without a context. The block goes to the GPU
// at the first draw after a change; the textures named by the texture attributes are looked up
// and bound at each draw, so two textured materials never sample each other's images.
class PBRMaterialItem : public MaterialItem {
public:
    static constexpr AttributeKey TransmittanceKey{"Transmittance"};
    static constexpr AttributeKey AlbedoKey{"Albedo"};
    static constexpr AttributeKey AlbedoTextureKey{"Albedo Texture"};
    static constexpr AttributeKey MetallicKey{"Metallic"};
    static constexpr AttributeKey MetallicTextureKey{"Metallic Texture"};
    static constexpr AttributeKey SpecularKey{"Specular"};
    static constexpr AttributeKey SpecularTextureKey{"Specular Texture"};
    static constexpr AttributeKey RoughnessKey{"Roughness"};
    static constexpr AttributeKey RoughnessTextureKey{"Roughness Texture"};
    static constexpr AttributeKey DielectricIORKey{"DielectricIOR"};
    static constexpr AttributeKey CoatingKey{"Coating"};
    static constexpr AttributeKey CoatingRoughnessKey{"CoatingRoughness"};
    static constexpr AttributeKey CoatingIORKey{"CoatingIOR"};
    static constexpr AttributeKey NormalMapKey{"Normal Map"};

    // The texture attributes in the order of their bits (1, 2, 4, 8, 16) and units (7 to 11).
    static constexpr std::array<AttributeKey, 5> TextureKeys{AlbedoTextureKey, MetallicTextureKey, SpecularTextureKey,
                                                             RoughnessTextureKey, NormalMapKey};

    PBRMaterialItem(Scene* scene, std::string name);
    ~PBRMaterialItem() override;

    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    ItemKind Kind() const override { return ItemKind::PBRMaterial; }
    // Copies the changed attributes into the block; the upload waits for the next draw.
    void Update() override;

    void DrawMesh(const Mesh& mesh, Viewport& viewport, const Matrix4& transformation, const Matrix4& modelView,
                  const Matrix3& worldNormalMatrix, const Matrix3& viewNormalMatrix, const Matrix4& projection,
                  const Matrix4& camera, const Buffer& normals, const Buffer& texCoords) override;
    void SetSplitNormals(const bool& split) override;
    void SetFlatShaded(const bool& flat) override;
    void BindPerVertexNormals(const Buffer& buffer) override;
    void BindPerVertexTexCoords(const Buffer& buffer) override;

    bool IsOpaque() const { return mIsOpaque; }
    const PBRMaterialBlock& Block() const { return mMaterial; }
    const Buffer& MaterialBuffer() const { return mMaterialBuffer; }

private:
    // Writes mMaterial into mMaterialBuffer, creating the buffer on first use.
    void mUpdateMaterialBuffer();
    // The texture bits of the ids the texture attributes hold now (an id counts when it names an
    // image item); with bind set, also binds those images' textures to their units.
    std::int32_t mResolveTextures(bool bind);

    bool mIsOpaque = true;
    PBRMaterialBlock mMaterial;
    bool mBlockChanged = true;
    bool mSplitNormals = false;
    bool mFlatShaded = false;
    std::shared_ptr<MeshShader> mShader;
    Buffer mMaterialBuffer{NoCreate};
};

}  // namespace Plastivox
