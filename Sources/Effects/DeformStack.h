// DeformStack.h: DeformStack, the non-destructive deformer of one MeshItem: it sits under the
// mesh, holds deform effects as children and evaluates the enabled ones in child order over the
// mesh's changed vertices, summed or chained, into its "DeltaVertexPositions".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Core/Math.h"
#include "Core/Parallel.h"
#include "Effects/StackItem.h"
#include "Items/AttributeKey.h"
#include "Items/ItemKind.h"
#include "Items/ValueKinds.h"

namespace Plastivox {

class DeformEffect;
class DeformStackFinish;
class MeshItem;
class Scene;

class DeformStack : public StackItem {
public:
    static constexpr AttributeKey UsePreviousDeformsKey{"UsePreviousDeforms"};
    static constexpr AttributeKey DeltaVertexPositionsKey{"DeltaVertexPositions"};
    static constexpr AttributeKey DeformedVertexPositionsKey{"DeformedVertexPositions"};

    // Adds "UsePreviousDeforms" (true). The two arrays are added when the stack is bound.
    DeformStack(Scene* scene, std::string name);
    ~DeformStack() override;

    // Binding: only a MeshItem is accepted as a new parent; the old mesh is flagged for
    // re-deformation even when the move is refused.
    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    // Flags the mesh so that it re-deforms without this stack; always true.
    bool CanDelete() const override;
    ItemKind Kind() const override { return ItemKind::Stack; }
    // Flags the mesh for re-deformation.
    void Update() override;
    // Called by MeshItem::Update with the mesh's "DeformedVertexPositions" holding the rest
    // positions plus the deltas of the stacks before this one. Recomputes the deltas of the
    // vertices in the mesh's changed list (all when it is empty; then it is filled with 0..n-1).
    void Evaluate() override;
    // Evaluate with what the mesh knows: previous holds the positions the stack reads as the mesh's
    // (the rest positions plus the deltas of the stacks before it; the mesh's "DeformedVertexPositions"
    // when its size is not the vertex count), and finish, when not null, is given every batch of a
    // final pass over every vertex.
    void Evaluate(std::span<const Vector3> previous, DeformStackFinish* finish);

    // Whether "UsePreviousDeforms" is on.
    bool UsesPreviousDeforms() const;
    // The element count of the stack's arrays (0 while unbound).
    std::size_t VertexCount() const;
    // The stack's arrays; null while unbound.
    MeshProperty3* GetDeltaVertexPositions();
    MeshProperty3* GetDeformedVertexPositions();
    // The positions the effects' Deform receives during the current evaluation: the mesh's rest
    // positions (summed) or the stack's running positions (chained). In a chained pass the array
    // is written while the pass runs, so an effect that reads other vertices than its own must
    // copy what it needs in Start. Empty outside an evaluation.
    std::span<const Vector3> GetInputPositions() const { return mInput; }

    // Makes the arrays follow the mesh's vertex count (after a reload of its "Object"): when the
    // counts differ both arrays are rebuilt with zeros and the effects are told the new count and
    // flagged. True when something was rebuilt. Evaluate calls it first.
    bool FollowMeshVertexCount();

    // The mesh the stack is bound to (not owned); null until the first binding, never again after.
    MeshItem* mMesh = nullptr;

private:
    // Removes (when present) and adds both arrays zero-filled with count elements, hidden.
    void mRebuildArrays(std::size_t count);
    // Tells every child effect the vertex count and queues it.
    void mNotifyEffects(std::size_t count, bool flag);
    // The mesh's changed list made safe to run over: duplicates and indices past count removed,
    // first occurrences kept in order.
    void mCleanChangedList(IndexList& list, std::size_t count);

    std::span<const Vector3> mInput;
    std::vector<std::uint32_t> mStamps;  // per-vertex visit stamps of mCleanChangedList
    std::uint32_t mStamp = 0;
};

}  // namespace Plastivox
