// MaterialItem.h: class Plastivox::MaterialItem, the base of the items that shade meshes (the PBR
// and matcap materials).
#pragma once

#include <string>

#include "Core/Buffer.h"
#include "Core/Math.h"
#include "Core/Mesh.h"
#include "Items/ItemKind.h"
#include "Items/SceneItem.h"

namespace Plastivox {

class Viewport;

// A mesh item names its material by id ("Material") and draws through DrawMesh in every pass;
// the material decides whether it belongs to that pass. Materials have no placement of their
// own: the nine transform attributes are hidden.
class MaterialItem : public SceneItem {
public:
    MaterialItem(Scene* scene, std::string name, std::string typeName);

    ItemKind Kind() const override { return ItemKind::Material; }

    // Draws mesh with the material's program, if the material belongs to the viewport's current
    // pass. transformation is the mesh's absolute transformation, modelView the camera matrix
    // times it, and the two normal matrices the cofactor matrices of their upper-left 3 x 3.
    // normals and texCoords are the mesh's per-triangle storage buffers.
    virtual void DrawMesh(const Mesh& mesh, Viewport& viewport, const Matrix4& transformation,
                          const Matrix4& modelView, const Matrix3& worldNormalMatrix,
                          const Matrix3& viewNormalMatrix, const Matrix4& projection, const Matrix4& camera,
                          const Buffer& normals, const Buffer& texCoords) = 0;
    // The shading options of the next DrawMesh. A mesh sets them before each of its draws, so
    // meshes sharing a material keep their own looks.
    virtual void SetSplitNormals(const bool& split) = 0;
    virtual void SetFlatShaded(const bool& flat) = 0;
    // Bind the per-triangle buffers to their storage blocks (bindings 0 and 1).
    virtual void BindPerVertexNormals(const Buffer& buffer) = 0;
    virtual void BindPerVertexTexCoords(const Buffer& buffer) = 0;
};

}  // namespace Plastivox
