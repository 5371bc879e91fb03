#include "Effects/DeformEffect.h"

#include <cmath>

#include "Effects/DeformStack.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"

namespace Plastivox {

DeformEffect::DeformEffect(Scene* scene, std::string name, std::string typeName)
    : EffectItem(scene, std::move(name), std::move(typeName)) {
    mAttributes.Add(ReferenceItemKey, Attribute(ItemId{0}));
}

DeformEffect::~DeformEffect() = default;

bool DeformEffect::AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) {
    switch (mMoveToStack(oldParent, newParent)) {
        case StackMove::Refused: return false;
        case StackMove::Stays: return true;
        case StackMove::Bound: ResizeVertexData(mStack->VertexCount()); return true;
    }
    return false;
}

void DeformEffect::Update() {
    // The stack is queued explicitly: when it (and its mesh) was already processed in this pass,
    // before this effect or its reference item, it must evaluate once more with what changed.
    // Queued only because the stack was updated, the effect has nothing new for it.
    if (DeformStack* stack = GetStack(); stack && !Registry::QueuedOnlyByParent(Id)) Registry::SetDirty(stack->Id);
    Attribute* reference = mAttributes.Find(ReferenceItemKey);
    if (!reference || !reference->Changed) return;
    const std::uint64_t* id = reference->GetIf<ItemId>();
    if (!id) return;
    if (*id == 0) {
        mReferenceItem = nullptr;
        mReferenceId = 0;
        return;
    }
    // An id that names no item leaves the previous reference in place.
    if (auto* item = dynamic_cast<SceneItem*>(Registry::Find(*id))) {
        mReferenceItem = item;
        mReferenceId = *id;
        // However the id got here (the editor, a file, undo), moving the item must re-evaluate
        // this effect, and deleting it must set the record back to 0.
        Registry::AddReference(*id, reference);
    }
}

void DeformEffect::ResizeVertexData(std::size_t) {}

DeformStack* DeformEffect::GetStack() const {
    // The stack is compared, never dereferenced, before it is known to be the parent.
    auto* parent = dynamic_cast<DeformStack*>(GetParent());
    return parent && parent == mStack ? parent : nullptr;
}

MeshItem* DeformEffect::GetMesh() const {
    DeformStack* stack = GetStack();
    if (!stack || !stack->mMesh) return nullptr;
    auto* mesh = dynamic_cast<MeshItem*>(stack->GetParent());
    return mesh == stack->mMesh ? mesh : nullptr;
}

SceneItem* DeformEffect::GetReferenceItem() const {
    // Resolved from the attribute at each use as well: the mesh may evaluate its stacks before
    // this effect's own update has run in the same processing, and must not work with the item
    // named before the edit.
    const Attribute* reference = mAttributes.Find(ReferenceItemKey);
    const std::uint64_t* id = reference ? reference->GetIf<ItemId>() : nullptr;
    if (!id || *id == 0) return nullptr;
    if (SceneItem* item = Registry::FindSceneItem(*id)) return item;
    // An id that names no item keeps the previous reference, while that still exists; a deleted
    // item has left the registry and its address is only compared.
    if (!mReferenceItem || mReferenceId == 0) return nullptr;
    return Registry::FindSceneItem(mReferenceId) == mReferenceItem ? mReferenceItem : nullptr;
}

SceneItem* DeformEffect::GetFrameItem() const {
    if (SceneItem* reference = GetReferenceItem()) return reference;
    return GetMesh();
}

Matrix4 DeformEffect::GetMeshTransformation() const {
    const MeshItem* mesh = GetMesh();
    return mesh ? mesh->AbsoluteTransformation() : Matrix4{1.0f};
}

Matrix4 DeformEffect::GetFrameTransformation() const {
    const SceneItem* frame = GetFrameItem();
    return frame ? frame->AbsoluteTransformation() : Matrix4{1.0f};
}

bool DeformEffect::IsInvertible(const Matrix4& m) {
    for (int c = 0; c != 4; ++c)
        for (int r = 0; r != 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    const Vector3 a{m[0]}, b{m[1]}, c{m[2]};
    const float lengths = glm::length(a) * glm::length(b) * glm::length(c);
    if (!(lengths > 0.0f) || !std::isfinite(lengths)) return false;
    // The determinant relative to the column lengths: 1 for an orthogonal frame, 0 when the
    // columns are coplanar. It does not depend on the overall scale, only on degeneracy.
    const float normalized = glm::dot(a, glm::cross(b, c)) / lengths;
    return std::isfinite(normalized) && std::fabs(normalized) > 1.0e-6f;
}

Matrix4 DeformEffect::InvertedKeepingAffine(const Matrix4& m) {
    Matrix4 inverse = Math::Inverted(m);
    if (IsAffine(m)) {
        inverse[0][3] = inverse[1][3] = inverse[2][3] = 0.0f;
        inverse[3][3] = 1.0f;
    }
    return inverse;
}

bool DeformEffect::ComputeFrame(Matrix4& frameToMesh, Matrix4& meshToFrame, const Matrix4& offset) const {
    frameToMesh = Matrix4{1.0f};
    meshToFrame = Matrix4{1.0f};
    const Matrix4 mesh = GetMeshTransformation();
    const Matrix4 frame = GetFrameTransformation();
    if (!IsInvertible(mesh) || !IsInvertible(frame) || !IsInvertible(offset)) return false;
    // Without a reference item the frame is the mesh's own: inverse(mesh) x mesh is the identity,
    // taken exactly so that an effect at rest moves nothing, not even by rounding.
    // Products of affine matrices keep their last row exactly; only the inverses are kept so.
    const Matrix4 toMesh = GetReferenceItem() ? InvertedKeepingAffine(mesh) * frame * offset : offset;
    if (!IsInvertible(toMesh)) return false;
    const Matrix4 toFrame = InvertedKeepingAffine(toMesh);
    if (!IsInvertible(toFrame)) return false;
    frameToMesh = toMesh;
    meshToFrame = toFrame;
    return true;
}

DeformEffect::StackMove DeformEffect::mMoveToStack(AbstractItem* oldParent, AbstractItem* newParent) {
    if (oldParent && newParent && oldParent->Id == newParent->Id) return StackMove::Stays;
    auto* stack = dynamic_cast<DeformStack*>(newParent);
    if (!stack || !stack->mMesh) return StackMove::Refused;
    mStack = stack;
    return StackMove::Bound;
}

}  // namespace Plastivox
