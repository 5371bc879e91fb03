// MaterialItem.h: class Plastivox::MaterialItem, the base of the items that draw meshes (the PBR
// and matcap materials).
#pragma once

#include <string>

#include "Core/Buffer.h"
#include "Core/Math.h"
#include "Core/Mesh.h"
#include "Items/SceneItem.h"

namespace Plastivox {

class Viewport;

// A mesh item names its material by id ("Material") and draws through DrawMesh in every pass;
// the material decides whether it belongs to that pass.
class MaterialItem : public SceneItem {
public:
    MaterialItem(Scene* scene, std::string name, std::string typeName)
        : SceneItem(scene, std::move(name), std::move(typeName)) {}

    ItemKind Kind() const override { return ItemKind::Material; }

    // Draws mesh with the material's shader, if the material belongs to the viewport's current
    // pass. normals and texCoords are the mesh's per-triangle storage buffers (bindings 0, 1).
    virtual void DrawMesh(const Mesh& mesh, Viewport& viewport, const Matrix4& transformation,
                          const Matrix4& modelView, const Matrix3& normalMatrix, const Matrix3& modelViewNormalMatrix,
                          const Matrix4& projection, const Matrix4& camera, const Buffer& normals,
                          const Buffer& texCoords) = 0;
    // The shaders' splitNormals and flatShaded uniforms.
    virtual void SetSplitNormals(const bool* split) = 0;
    virtual void SetFlatShaded(const bool* flat) = 0;

    // Binds the per-triangle buffers to their storage blocks; the same for every material.
    static void BindPerVertexNormals(const Buffer& buffer) { buffer.BindBase(BufferTarget::ShaderStorage, 0); }
    static void BindPerVertexTexCoords(const Buffer& buffer) { buffer.BindBase(BufferTarget::ShaderStorage, 1); }
};

}  // namespace Plastivox
