// MatCapMaterialItem.h: MatCapMaterialItem, the material that shades a mesh from a matcap image;
// every new mesh gets one.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Core/Buffer.h"
#include "Core/GLTags.h"
#include "Core/Image.h"
#include "Core/Texture2D.h"
#include "Items/AttributeKey.h"
#include "Items/ItemKind.h"
#include "Items/MaterialItem.h"
#include "Items/PictureTexture.h"

class MatCapShader;

namespace Plastivox {

class Scene;

// Looks the view-space normal up in one of the numbered matcap pictures "Textures/{:05}.png" of
// the working directory ("MatCap Index"), without lighting. Update decodes the file (no GL
// needed); the next draw uploads it, so the GL objects come at the first draw. A file that is
// missing, damaged or holds no picture keeps the previous image; the message names the path.
class MatCapMaterialItem : public MaterialItem {
public:
    static constexpr AttributeKey TransmittanceKey{"Transmittance"};
    static constexpr AttributeKey MatCapIndexKey{"MatCap Index"};

    MatCapMaterialItem(Scene* scene, std::string name);
    ~MatCapMaterialItem() override;

    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    ItemKind Kind() const override { return ItemKind::MatCapMaterial; }
    void Update() override;

    void DrawMesh(const Mesh& mesh, Viewport& viewport, const Matrix4& transformation, const Matrix4& modelView,
                  const Matrix3& normalMatrix, const Matrix3& modelViewNormalMatrix, const Matrix4& projection,
                  const Matrix4& camera, const Buffer& normals, const Buffer& texCoords) override;
    void SetSplitNormals(const bool& split) override;
    void SetFlatShaded(const bool& flat) override;
    void BindPerVertexNormals(const Buffer& buffer) override;
    void BindPerVertexTexCoords(const Buffer& buffer) override;

    bool SplitNormals() const { return mSplitNormals; }
    bool FlatShaded() const { return mFlatShaded; }
    bool IsOpaque() const { return mIsOpaque; }
    float Opacity() const { return mOpacity; }
    // The picture of the last successful load (what the texture shows, or will at the next draw).
    const std::optional<Image2D>& MatCapImage() const { return mPicture.Image(); }
    // Successful loads so far.
    std::size_t LoadCount() const { return mLoadCount; }
    // Empty until the first draw.
    const Texture2D& MatCapTexture() const { return mPicture.CurrentTexture(); }

    // The file of a matcap index: "Textures/{:05}.png".
    static std::string MatCapPath(int index);

private:
    void mLoadMatCap(int index);

    bool mSplitNormals = false;
    bool mFlatShaded = false;
    bool mIsOpaque = true;
    float mOpacity = 1.0f;
    bool mBlockChanged = true;
    std::size_t mLoadCount = 0;
    int mLoadedIndex = 0;
    std::shared_ptr<MatCapShader> mShader;
    Buffer mMaterialBuffer{NoCreate};
    PictureTexture mPicture{SamplerWrapping::ClampToEdge};
};

}  // namespace Plastivox
