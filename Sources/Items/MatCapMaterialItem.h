// MatCapMaterialItem.h: MatCapMaterialItem, the material that shades a mesh from a matcap image;
// every new mesh gets one.
#pragma once

#include <string>

#include "Items/ItemKind.h"
#include "Items/MaterialItem.h"

namespace Plastivox {

class Scene;

// So far the item carries the binding between a mesh and its material and the two shading
// options a mesh pushes to it; it draws nothing until the matcap shader is in place.
class MatCapMaterialItem : public MaterialItem {
public:
    MatCapMaterialItem(Scene* scene, std::string name);
    ~MatCapMaterialItem() override;

    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    ItemKind Kind() const override { return ItemKind::MatCapMaterial; }

    void DrawMesh(const Mesh& mesh, Viewport& viewport, const Matrix4& transformation, const Matrix4& modelView,
                  const Matrix3& normalMatrix, const Matrix3& modelViewNormalMatrix, const Matrix4& projection,
                  const Matrix4& camera, const Buffer& normals, const Buffer& texCoords) override;
    void SetSplitNormals(const bool& split) override;
    void SetFlatShaded(const bool& flat) override;
    void BindPerVertexNormals(const Buffer& buffer) override;
    void BindPerVertexTexCoords(const Buffer& buffer) override;

    bool SplitNormals() const { return mSplitNormals; }
    bool FlatShaded() const { return mFlatShaded; }

private:
    bool mSplitNormals = false;
    bool mFlatShaded = false;
};

}  // namespace Plastivox
