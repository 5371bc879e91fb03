// VertexMorphEffect.h: VertexMorphEffect, the deraro layer: a deform effect that holds one
// displacement per vertex of its stack's mesh in "Morph" and hands it out, keeping the mesh's
// spatial index in step with it while deraroing.
#pragma once

#include <cstddef>
#include <string>

#include "Core/Math.h"
#include "Effects/DeformEffect.h"
#include "Items/AttributeKey.h"

namespace Plastivox {

// The deraro tool creates the layer ("Deraro Layer"), writes its dabs into "Morph" and reads its
// brush settings from the layer's brush attributes, which stay hidden except while the tool is
// active. "Morph" is in the mesh's local space, is shown and saved, and keeps its content as long
// as the mesh keeps its vertex count: a mesh of another count gets a zeroed "Morph" of its count.
class VertexMorphEffect : public DeformEffect {
public:
    static constexpr AttributeKey BrushKey{"Brush"};
    static constexpr AttributeKey RadiusKey{"Radius"};
    static constexpr AttributeKey HardnessKey{"Hardness"};
    static constexpr AttributeKey StrengthKey{"Strength"};
    static constexpr AttributeKey SpacingKey{"Spacing"};
    static constexpr AttributeKey RadiusPressureKey{"RadiusPressure"};
    static constexpr AttributeKey StrengthPressureKey{"StrengthPressure"};
    static constexpr AttributeKey SymmetryXKey{"SymmetryX"};
    static constexpr AttributeKey SymmetryYKey{"SymmetryY"};
    static constexpr AttributeKey TopologicalKey{"Topological"};
    static constexpr AttributeKey TexturedKey{"Textured"};
    static constexpr AttributeKey MorphKey{"Morph"};

    // The brush attributes start from the deraro tool's current brush settings.
    VertexMorphEffect(Scene* scene, std::string name);
    ~VertexMorphEffect() override;

    // A move onto the current parent re-sizes "Morph" to the stack's mesh (nothing when no stack
    // has accepted the layer yet); otherwise only a stack bound to a mesh is accepted.
    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    // Lets go of the deraro tool when it is the active tool; always true.
    bool CanDelete() const override;
    // Rebuilds the mesh's octree when "Morph" changed while deraroing. Never resolves a reference.
    void Update() override;
    void Start() override;
    // "Morph"[i]; zero for a vertex past its end or an entry that is not finite.
    void Deform(DeformContext& context) override;
    // The same displacements as Deform, as one inlined loop over the batch.
    void DeformRange(const DeformBatch& batch) override;
    void ResizeVertexData(std::size_t vertexCount) override;

    // The "Morph" array; null before a bound stack accepted the layer.
    MeshProperty3* GetMorph();

private:
    // Keeps "Morph" when it has count entries; otherwise adds it anew as count zeros (last in the
    // attribute order).
    void mSizeMorph(std::size_t count);

    // Taken by Start for the worker threads.
    const Vector3* mMorphData = nullptr;
    std::size_t mMorphSize = 0;
};

}  // namespace Plastivox
