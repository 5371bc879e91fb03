#include "Effects/VertexMorphEffect.h"

#include <cstdio>

#include <fmt/format.h>

#include "Effects/DeformStack.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Items/Units.h"
#include "Items/ValueKinds.h"
#include "Tools/DeraroTool.h"
#include "Tools/DeraroToolState.h"
#include "Tools/ToolManager.h"

namespace Plastivox {

VertexMorphEffect::VertexMorphEffect(Scene* scene, std::string name)
    : DeformEffect(scene, std::move(name), "VertexMorphEffect") {
    auto hidden = [this](const AttributeKey& key, auto value) -> Attribute& {
        Attribute& record = mAttributes.Add(key, Attribute(std::move(value)));
        record.Hidden = true;
        return record;
    };
    hidden(BrushKey, Choice{TChoice{0, {"Push/Pull", "Restore", "Smooth", "Smudge", "Twirl", "Shrink/Expand", "Flatten",
                                        "Clay", "Inflate/Deflate", "Grab"}}});
    hidden(RadiusKey, Float{BrushRadius}).SetMeta("min", 0.0f);
    hidden(HardnessKey, Float{BrushHardness}).SetMeta("min", 0.0f).SetMeta("max", 1.0f).SetMeta("units", Units::Percent);
    hidden(StrengthKey, Float{BrushStrength}).SetMeta("units", Units::Percent);
    hidden(SpacingKey, Float{BrushSpacing}).SetMeta("min", 0.0001f);
    hidden(RadiusPressureKey, Boolean{false});
    hidden(StrengthPressureKey, Boolean{false});
    hidden(SymmetryXKey, Boolean{false});
    hidden(SymmetryYKey, Boolean{false});
    hidden(TopologicalKey, Boolean{false});
    hidden(TexturedKey, Boolean{false});
}

VertexMorphEffect::~VertexMorphEffect() = default;

bool VertexMorphEffect::AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) {
    if (mMoveToStack(oldParent, newParent) == StackMove::Refused) return false;
    // A new stack, or staying under the one it has: unlike ResizeVertexData, the work below is
    // redone even when the vertex count did not change.
    if (!mStack) return true;
    mSizeMorph(mStack->mMesh ? mStack->mMesh->VertexCount() : 0);
    Attribute& morph = mAttributes.Get(MorphKey);
    morph.Changed = true;
    Registry::SetDirty(Id);
    return true;
}

bool VertexMorphEffect::CanDelete() const {
    if (dynamic_cast<DeraroTool*>(GetActiveTool())) DeactivateActiveTool();
    return true;
}

void VertexMorphEffect::Update() {
    const Attribute* morph = mAttributes.Find(MorphKey);
    if (!morph || !morph->Changed || !DeraroModeActive) return;
    MeshItem* mesh = GetMesh();
    if (!mesh) return;
    mesh->mOctree.Build(mesh->DeformedPositions(), mesh->mTriangles, mesh->mFaceCenters, mesh->mFaceBoxes);
}

void VertexMorphEffect::Start() {
    MeshProperty3* morph = GetMorph();
    mMorphData = morph ? morph->Data.Data() : nullptr;
    mMorphSize = morph ? morph->Size() : 0;
}

void VertexMorphEffect::Deform(DeformContext& context) {
    const std::uint32_t i = *context.Index;
    *context.Displacement = i < mMorphSize ? FiniteOrZero(mMorphData[i]) : Vector3{0.0f};
}

void VertexMorphEffect::DeformRange(const DeformBatch& batch) {
    const Vector3* morph = mMorphData;
    const std::size_t size = mMorphSize;
    for (std::size_t k = 0; k != batch.Count; ++k) {
        const std::uint32_t i = batch.Indices[k];
        batch.Displacements[k] = i < size ? FiniteOrZero(morph[i]) : Vector3{0.0f};
    }
}

void VertexMorphEffect::ResizeVertexData(std::size_t vertexCount) {
    // Only once bound: a layer that no stack accepted has no "Morph" yet.
    if (!mStack) return;
    const MeshProperty3* before = GetMorph();
    const std::size_t size = before ? before->Size() : 0;
    mSizeMorph(vertexCount);
    if (!before || size != vertexCount) {
        mAttributes.Get(MorphKey).Changed = true;
        Registry::SetDirty(Id);
    }
}

MeshProperty3* VertexMorphEffect::GetMorph() {
    Attribute* morph = mAttributes.Find(MorphKey);
    return morph ? morph->Value.GetIf<MeshProperty3>() : nullptr;
}

void VertexMorphEffect::mSizeMorph(std::size_t count) {
    const MeshProperty3* morph = GetMorph();
    if (morph && morph->Size() == count) return;
    // A morph of another vertex count (read from a file, or made before the mesh changed) cannot
    // be applied element by element: it is replaced, and the user is told.
    if (morph && morph->Size() != 0)
        fmt::print(stderr, "Item \"{}\", attribute \"{}\": {} displacements do not fit a mesh of {} vertices; they are reset\n",
                   Name, MorphKey.Name, morph->Size(), count);
    // A record of another kind (a damaged file) is replaced too.
    mAttributes.Remove(MorphKey);
    mAttributes.Add(MorphKey, Attribute(MeshProperty3{count}));
}

}  // namespace Plastivox
