#include "Effects/DeformStack.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/StreamedStores.h"
#include "Effects/BatchTrig.h"
#include "Effects/DeformContext.h"
#include "Effects/DeformEffect.h"
#include "Effects/DeformStackFinish.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"

namespace Plastivox {

namespace {

// The mesh's per-vertex arrays the stack reads, checked against the vertex count so that no
// pass reads past them.
struct MeshArrays {
    const Vector3* Rest = nullptr;
    const Vector3* Deformed = nullptr;
};

bool FindMeshArrays(MeshItem& mesh, std::size_t count, MeshArrays& arrays) {
    const Attribute* rest = mesh.Attributes().Find(MeshItem::VertexPositionsKey);
    const Attribute* deformed = mesh.Attributes().Find(MeshItem::DeformedVertexPositionsKey);
    const auto* restView = rest ? rest->GetIf<MeshPropertyView3>() : nullptr;
    const auto* deformedArray = deformed ? deformed->Value.GetIf<MeshProperty3>() : nullptr;
    if (!restView || !deformedArray || restView->size() != count || deformedArray->Size() != count) return false;
    arrays.Rest = restView->data();
    arrays.Deformed = deformedArray->Data.Data();
    return true;
}

// Vertices per DeformRange call: large enough that the virtual call and the batch set-up vanish
// per vertex, small enough that the three batch arrays stay on the worker's stack and in L1.
constexpr std::size_t kBatchSize = 256;

// Where one effect's pass reads and writes. Each vertex's new value is base + weight x its
// displacement: base is the value target holds (added to), zero (fromZero), or, for the first
// effect of a chained pass over every vertex, the mesh's positions themselves, so that no pass
// copies them into target first. When deltaFrom is set (the last effect of such a pass), the
// pass also writes delta = new value - deltaFrom, so that no pass of its own does.
struct EffectPass {
    const Vector3* Input = nullptr;
    Vector3* Target = nullptr;
    float Weight = 1.0f;
    bool FromZero = false;
    const Vector3* Base = nullptr;
    Vector3* Delta = nullptr;
    const Vector3* DeltaFrom = nullptr;
    // Given every batch with its final delta; a pass over every vertex only.
    DeformStackFinish* Finish = nullptr;
};

// Adds the weighted displacements of a batch to base(k) into target(k) (k-th vertex of the
// batch). The choices are made on the bits so that the loop over a contiguous range vectorises.
template <typename Base, typename Target, typename Written>
void FoldBatch(const Vector3* displacements, std::size_t n, float weight, Base&& base, Target&& target,
               Written&& written) {
    constexpr float kMax = std::numeric_limits<float>::max();
    for (std::size_t k = 0; k != n; ++k) {
        const Vector3 weighted = weight * displacements[k];
        const Vector3 sum = base(k);
        // A displacement that is not finite (or overflows with the influence) contributes
        // nothing rather than turning the vertex into NaN.
        const bool finite =
            (std::fabs(weighted.x) <= kMax) & (std::fabs(weighted.y) <= kMax) & (std::fabs(weighted.z) <= kMax);
        const Vector3 added = weighted + sum;
        const Vector3 out{Select(finite, added.x, sum.x), Select(finite, added.y, sum.y), Select(finite, added.z, sum.z)};
        target(k) = out;
        written(k, out);
    }
}

// One effect's pass over the listed vertices (all of them when the list is empty or full): each
// task hands its range to DeformRange in batches, then folds the weighted displacements as the
// pass says. Base and Delta apply to a pass over every vertex only.
void RunEffect(EffectItem& effect, const IndexList& list, std::size_t count, const EffectPass& pass) {
    const bool all = list.empty() || list.size() == count;
    const std::size_t steps = all ? count : list.size();
    const std::uint32_t* listed = list.data();
    const Vector3* input = pass.Input;
    Vector3* target = pass.Target;
    const float weight = pass.Weight;
    const bool fromZero = pass.FromZero;
    ParallelForRange(0, steps, [&](std::size_t begin, std::size_t end) {
        std::uint32_t indices[kBatchSize];
        Vector3 gathered[kBatchSize];
        Vector3 displacements[kBatchSize];
        Vector3 folded[kBatchSize];
        Vector3 deltaBuffer[kBatchSize];
        for (std::size_t first = begin; first < end; first += kBatchSize) {
            const std::size_t n = std::min(kBatchSize, end - first);
            const Vector3* positions = gathered;
            if (all) {
                for (std::size_t k = 0; k != n; ++k) indices[k] = static_cast<std::uint32_t>(first + k);
                positions = input + first;
            } else {
                for (std::size_t k = 0; k != n; ++k) {
                    indices[k] = listed[first + k];
                    gathered[k] = input[indices[k]];
                }
            }
            std::fill_n(displacements, n, Vector3{0.0f});
            effect.DeformRange(DeformBatch{indices, positions, displacements, n});
            auto none = [](std::size_t, const Vector3&) {};
            if (!all) {
                auto at = [&](std::size_t k) -> Vector3& { return target[indices[k]]; };
                if (fromZero)
                    FoldBatch(displacements, n, weight, [](std::size_t) { return Vector3{0.0f}; }, at, none);
                else
                    FoldBatch(displacements, n, weight, at, at, none);
                continue;
            }
            // The last pass of an update the mesh finishes on each batch: nothing reads the stack's
            // arrays again in it, so the batch is folded into local buffers, stored past the caches
            // and handed to the mesh from the buffer.
            const bool buffered = pass.Finish != nullptr;
            Vector3* out = buffered ? folded : target + first;
            if (buffered && !pass.Base && !fromZero) std::copy_n(target + first, n, folded);
            auto at = [=](std::size_t k) -> Vector3& { return out[k]; };
            Vector3* deltaOut = buffered ? deltaBuffer : pass.Delta ? pass.Delta + first : nullptr;
            const Vector3* deltaFrom = pass.Delta ? pass.DeltaFrom + first : nullptr;
            auto writeDelta = [=](std::size_t k, const Vector3& value) { deltaOut[k] = value - deltaFrom[k]; };
            if (pass.Base) {
                const Vector3* base = pass.Base + first;
                auto from = [=](std::size_t k) { return base[k]; };
                if (pass.Delta)
                    FoldBatch(displacements, n, weight, from, at, writeDelta);
                else
                    FoldBatch(displacements, n, weight, from, at, none);
            } else if (pass.Delta) {
                FoldBatch(displacements, n, weight, at, at, writeDelta);
            } else if (fromZero) {
                FoldBatch(displacements, n, weight, [](std::size_t) { return Vector3{0.0f}; }, at, none);
            } else {
                FoldBatch(displacements, n, weight, at, at, none);
            }
            if (buffered) {
                StreamVector3s(target + first, folded, n);
                if (pass.Delta) StreamVector3s(pass.Delta + first, deltaBuffer, n);
                // Summed, the target is the delta.
                pass.Finish->Batch(pass.Delta ? deltaBuffer : folded, first, n);
            }
        }
        // The streamed stores of every batch (the finish's too) are ordered before the task ends.
        if (all && pass.Finish) StreamFence();
    });
}

}  // namespace

DeformStack::DeformStack(Scene* scene, std::string name) : StackItem(scene, std::move(name), "DeformStack") {
    mAttributes.Add(UsePreviousDeformsKey, Attribute(Boolean{true}));
}

DeformStack::~DeformStack() = default;

bool DeformStack::UsesPreviousDeforms() const {
    const Attribute* usePrevious = mAttributes.Find(UsePreviousDeformsKey);
    const bool* value = usePrevious ? usePrevious->GetIf<Boolean>() : nullptr;
    return value && *value;
}

std::size_t DeformStack::VertexCount() const {
    const Attribute* delta = mAttributes.Find(DeltaVertexPositionsKey);
    const MeshProperty3* array = delta ? delta->Value.GetIf<MeshProperty3>() : nullptr;
    return array ? array->Size() : 0;
}

MeshProperty3* DeformStack::GetDeltaVertexPositions() {
    Attribute* delta = mAttributes.Find(DeltaVertexPositionsKey);
    return delta ? delta->Value.GetIf<MeshProperty3>() : nullptr;
}

MeshProperty3* DeformStack::GetDeformedVertexPositions() {
    Attribute* deformed = mAttributes.Find(DeformedVertexPositionsKey);
    return deformed ? deformed->Value.GetIf<MeshProperty3>() : nullptr;
}

bool DeformStack::CanDelete() const {
    if (mMesh) mMesh->mDeformNeeded = true;
    return true;
}

void DeformStack::Update() {
    if (!mMesh) return;
    // Queued only because its mesh was updated, the stack is as the mesh's update found it: that
    // update deformed with it if anything asked for it (a move or a reload of the mesh does so
    // itself). Asking again would evaluate every vertex once more, and with a second stack on the
    // mesh the two would keep asking in every processing.
    if (Registry::QueuedOnlyByParent(Id)) return;
    mMesh->mDeformNeeded = true;
    // Queued explicitly rather than only as the parent: when the mesh was already processed in
    // this pass (edited together with this stack or one of its effects), it is updated once more
    // instead of keeping a result computed before the edit.
    Registry::SetDirty(mMesh->Id);
}

void DeformStack::mRebuildArrays(std::size_t count) {
    mAttributes.Remove(DeltaVertexPositionsKey);
    mAttributes.Remove(DeformedVertexPositionsKey);
    mAttributes.Add(DeltaVertexPositionsKey, Attribute(MeshProperty3{count})).Hidden = true;
    mAttributes.Add(DeformedVertexPositionsKey, Attribute(MeshProperty3{count})).Hidden = true;
}

void DeformStack::mNotifyEffects(std::size_t count, bool flag) {
    for (SceneItem* child = GetFirstChild(); child; child = child->GetNextSibling()) {
        auto* effect = dynamic_cast<DeformEffect*>(child);
        if (!effect) continue;
        effect->ResizeVertexData(count);
        if (flag) Registry::SetDirty(effect->Id);
    }
}

bool DeformStack::AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) {
    if (oldParent && newParent && oldParent->Id == newParent->Id) return true;
    if (auto* oldMesh = dynamic_cast<MeshItem*>(oldParent)) oldMesh->mDeformNeeded = true;
    auto* mesh = dynamic_cast<MeshItem*>(newParent);
    if (!mesh) return false;
    // The kernel and its vertex count must be current before the arrays are sized.
    mesh->Update();
    mesh->mDeformNeeded = true;
    const std::size_t count = mesh->VertexCount();
    const MeshProperty3* delta = GetDeltaVertexPositions();
    if (delta && delta->Size() == count && GetDeformedVertexPositions()) {
        mMesh = mesh;
        return true;
    }
    mRebuildArrays(count);
    mMesh = mesh;
    mNotifyEffects(count, true);
    return true;
}

bool DeformStack::FollowMeshVertexCount() {
    if (!mMesh) return false;
    const std::size_t count = mMesh->VertexCount();
    const MeshProperty3* delta = GetDeltaVertexPositions();
    const MeshProperty3* deformed = GetDeformedVertexPositions();
    if (delta && deformed && delta->Size() == count && deformed->Size() == count) return false;
    mRebuildArrays(count);
    // Only the effects' own arrays follow here; the evaluation that asked recomputes everything.
    mNotifyEffects(count, false);
    // The changed list of the old mesh means nothing for the new one, and every fresh delta must
    // be computed.
    mMesh->mChangedVertices.clear();
    return true;
}

void DeformStack::mCleanChangedList(IndexList& list, std::size_t count) {
    if (list.empty()) return;
    if (mStamps.size() != count) {
        mStamps.assign(count, 0);
        mStamp = 0;
    }
    if (++mStamp == 0) {
        std::fill(mStamps.begin(), mStamps.end(), 0);
        mStamp = 1;
    }
    std::size_t kept = 0;
    for (const std::uint32_t index : list) {
        if (index >= count || mStamps[index] == mStamp) continue;
        mStamps[index] = mStamp;
        list[kept++] = index;
    }
    // A list naming no vertex of this mesh asks for nothing; left as it is, it still does not
    // read as "all vertices".
    if (kept != 0) list.resize(kept);
}

void DeformStack::Evaluate() { Evaluate({}, nullptr); }

void DeformStack::Evaluate(std::span<const Vector3> previous, DeformStackFinish* finish) {
    if (!mMesh) return;
    MeshItem& mesh = *mMesh;
    FollowMeshVertexCount();
    const std::size_t count = VertexCount();
    MeshArrays meshArrays;
    if (count == 0 || !FindMeshArrays(mesh, count, meshArrays)) return;

    IndexList& list = mesh.mChangedVertices;
    // Listed twice, a vertex would get its displacement twice, from two threads at once.
    mCleanChangedList(list, count);
    if (!list.empty() && std::none_of(list.begin(), list.end(), [&](std::uint32_t i) { return i < count; })) return;

    const bool chained = UsesPreviousDeforms();
    Vector3* delta = GetDeltaVertexPositions()->Data.Data();
    Vector3* deformed = GetDeformedVertexPositions()->Data.Data();
    const Vector3* rest = meshArrays.Rest;
    const Vector3* meshDeformed = previous.size() == count ? previous.data() : meshArrays.Deformed;

    std::vector<DeformEffect*> effects;
    for (SceneItem* child = GetFirstChild(); child; child = child->GetNextSibling()) {
        auto* effect = dynamic_cast<DeformEffect*>(child);
        if (effect && Registry::Disabled.count(effect->Id) == 0) effects.push_back(effect);
    }

    // After cleaning, a list as long as the array holds every vertex once, so it can be run as
    // the whole range; the list is shared by reference, never copied per task.
    // The delta is written by the last pass when chained; summed, it is the sum the effects add
    // to, cleared by the first effect's pass (which adds to zero) or, without effects, below.
    // Chained over every vertex, the first effect reads the mesh's positions and adds to them
    // and the last one writes the delta, so that neither the copy nor the difference costs a
    // pass of its own; over a list, the running positions outside it must stay as they are.
    const bool fused = chained && !effects.empty() && (list.empty() || list.size() == count);
    if (chained && !fused) ParallelForIndices(list, count, [=](std::size_t i) { deformed[i] = meshDeformed[i]; });
    bool targetReady = chained;

    Vector3* target = chained ? deformed : delta;
    for (std::size_t e = 0; e != effects.size(); ++e) {
        DeformEffect* effect = effects[e];
        EffectPass pass;
        pass.Input = !chained ? rest : fused && e == 0 ? meshDeformed : deformed;
        mInput = std::span<const Vector3>{pass.Input, count};
        effect->Start();
        pass.Target = target;
        pass.Weight = effect->GetInfluence();
        pass.FromZero = !targetReady;
        if (fused && e == 0) pass.Base = meshDeformed;
        if (fused && e + 1 == effects.size()) {
            pass.Delta = delta;
            pass.DeltaFrom = meshDeformed;
        }
        const bool gather = list.empty();
        const bool finishing = finish && e + 1 == effects.size() && (gather || list.size() == count);
        if (finishing) pass.Finish = finish;
        RunEffect(*effect, list, count, pass);
        if (finishing) finish->Done = true;
        targetReady = true;
        // A gathering pass over every vertex yields 0 .. count-1 in order: written without
        // gathering per task.
        if (gather) FillAllIndices(list, mesh.mSpareChangedVertices, count);
        effect->Finish();
    }
    mInput = {};
    if (!targetReady) ParallelForIndices(list, count, [=](std::size_t i) { delta[i] = Vector3{0.0f}; });

    if (chained && !fused) {
        const bool gather = list.empty();
        ParallelForIndices(list, count, [=](std::size_t i) { delta[i] = deformed[i] - meshDeformed[i]; });
        if (gather) FillAllIndices(list, mesh.mSpareChangedVertices, count);
    }
}

}  // namespace Plastivox
