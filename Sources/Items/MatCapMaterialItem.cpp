#include "Items/MatCapMaterialItem.h"

#include "Items/Scene.h"
#include "Shaders/MatCapShader.h"

namespace Plastivox {

MatCapMaterialItem::MatCapMaterialItem(Scene* scene, std::string name)
    : MaterialItem(scene, std::move(name), "MatCapMaterialItem") {}

MatCapMaterialItem::~MatCapMaterialItem() = default;

bool MatCapMaterialItem::AcceptParent(AbstractItem*, AbstractItem*) { return true; }

void MatCapMaterialItem::DrawMesh(const Mesh&, Viewport&, const Matrix4&, const Matrix4&, const Matrix3&, const Matrix3&,
                                  const Matrix4&, const Matrix4&, const Buffer&, const Buffer&) {}

void MatCapMaterialItem::SetSplitNormals(const bool& split) { mSplitNormals = split; }

void MatCapMaterialItem::SetFlatShaded(const bool& flat) { mFlatShaded = flat; }

void MatCapMaterialItem::BindPerVertexNormals(const Buffer& buffer) {
    buffer.BindBase(BufferTarget::ShaderStorage, MatCapShader::PerFaceNormalsBinding);
}

void MatCapMaterialItem::BindPerVertexTexCoords(const Buffer& buffer) {
    buffer.BindBase(BufferTarget::ShaderStorage, MatCapShader::PerFaceTexCoordsBinding);
}

}  // namespace Plastivox
