// DeformEffect.h: DeformEffect, the abstract base of the mesh deformers: an EffectItem with the
// optional "ReferenceItem" whose placement drives it, living only under a deform stack that is
// bound to a mesh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Core/Math.h"
#include "Effects/EffectItem.h"
#include "Items/AttributeKey.h"
#include "Items/ItemKind.h"

namespace Plastivox {

class DeformStack;
class MeshItem;
class Scene;

class DeformEffect : public EffectItem {
public:
    static constexpr AttributeKey ReferenceItemKey{"ReferenceItem"};

    // Adds "ReferenceItem" (ItemId 0) after "Influence".
    DeformEffect(Scene* scene, std::string name, std::string typeName);
    ~DeformEffect() override;

    // Accepts its current parent, and a DeformStack bound to a mesh (which becomes mStack).
    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    ItemKind Kind() const override { return ItemKind::Effect; }
    // Resolves "ReferenceItem" when it changed. Effects that override it call it first.
    void Update() override;

    // Called by the stack whenever the number of vertices it works over is set: when the stack
    // accepts this effect, when it is bound to a mesh, and when its mesh's vertex count changed
    // before an evaluation. Effects keeping per-vertex data of their own resize it here, so that
    // Deform never indexes past it. Empty by default.
    virtual void ResizeVertexData(std::size_t vertexCount);

    // --- For the effects' Start and Draw (GUI thread) ----------------------------------------
    // mStack while this effect is still its child; null otherwise.
    DeformStack* GetStack() const;
    // The mesh of the stack, or null.
    MeshItem* GetMesh() const;
    // mReferenceItem while that item is still registered; null once it was deleted (the pointer
    // itself may then dangle and is never dereferenced).
    SceneItem* GetReferenceItem() const;
    // The absolute transformation of the mesh (identity without one).
    Matrix4 GetMeshTransformation() const;
    // The absolute transformation of the frame item: the reference item, else the mesh.
    Matrix4 GetFrameTransformation() const;
    // The item the effect's frame and gizmo follow: the reference item, else the mesh; null when
    // there is neither.
    SceneItem* GetFrameItem() const;
    // frameToMesh = inverse(mesh) x frame x offset, meshToFrame = its inverse. False, with both
    // identity, when the mesh's or the frame's transformation is singular (a zero scale): the
    // effect then has no frame to work in and should leave the mesh alone.
    bool ComputeFrame(Matrix4& frameToMesh, Matrix4& meshToFrame, const Matrix4& offset = Matrix4{1.0f}) const;

    // A matrix whose inverse can be used without producing infinities or NaN.
    static bool IsInvertible(const Matrix4& m);
    // Math::TransformPoint, inline for the per-vertex passes: M x (p, 1) summed in the same order,
    // divided by w (skipped when w is 1, as for every affine frame, which changes no bit).
    static Vector3 TransformPointInline(const Matrix4& m, const Vector3& p) {
        const float x = ((m[0][0] * p.x + m[1][0] * p.y) + m[2][0] * p.z) + m[3][0];
        const float y = ((m[0][1] * p.x + m[1][1] * p.y) + m[2][1] * p.z) + m[3][1];
        const float z = ((m[0][2] * p.x + m[1][2] * p.y) + m[2][2] * p.z) + m[3][2];
        const float w = ((m[0][3] * p.x + m[1][3] * p.y) + m[2][3] * p.z) + m[3][3];
        if (w == 1.0f) return Vector3{x, y, z};
        return Vector3{x / w, y / w, z / w};
    }
    // Whether the matrix leaves w at 1 (its last row is 0 0 0 1), so that TransformPointInline
    // never divides and a batch loop may leave the divide out.
    static bool IsAffine(const Matrix4& m) {
        return m[0][3] == 0.0f && m[1][3] == 0.0f && m[2][3] == 0.0f && m[3][3] == 1.0f;
    }
    // Math::Inverted(m), with the last row exactly (0, 0, 0, 1) when m's is. An affine matrix's
    // inverse is affine, but the cofactors can round its corner off 1; a frame made from it would
    // send the batches down the per-vertex path, and every point would be divided by w.
    static Matrix4 InvertedKeepingAffine(const Matrix4& m);
    // d when every component is finite, else (0,0,0): the last guard of every Deform.
    static Vector3 FiniteOrZero(const Vector3& d) {
        return (std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z)) ? d : Vector3{0.0f};
    }

    // The item "ReferenceItem" named at its last resolution (not owned; see GetReferenceItem).
    SceneItem* mReferenceItem = nullptr;
    // The stack that last accepted this effect (not owned; see GetStack).
    DeformStack* mStack = nullptr;

protected:
    // What the parent test of AcceptParent decided.
    enum class StackMove {
        Refused,  // newParent is not a DeformStack bound to a mesh
        Stays,    // a move within the current parent: mStack is left as it is (null when unbound)
        Bound,    // newParent is a stack with a mesh, now in mStack
    };
    // The parent test every deformer makes, for AcceptParent overrides that do more on top of
    // it than ResizeVertexData.
    StackMove mMoveToStack(AbstractItem* oldParent, AbstractItem* newParent);

private:
    std::uint64_t mReferenceId = 0;  // id of mReferenceItem, to tell whether it still exists
};

}  // namespace Plastivox
