/*
 * Smooths the stack's incoming positions by averaging each vertex over its ring, and moves
 * vertices part of the way toward the result. Start does the costly work: it sizes the hidden
 * arrays, refreshes the rings and the input copy, runs the iterations if something they depend on
 * changed, and publishes a pointer to the result. Deform and DeformRange only read that pointer,
 * its count and the strength, so they depend on a preceding Start. Rebuilding the arrays clears
 * the pointer, and until the next Start the effect moves nothing.
 */
#include "Effects/SmoothEffect.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Core/Parallel.h"
#include "Effects/DeformStack.h"
#include "Items/MeshItem.h"
#include "Items/Units.h"

namespace Plastivox {

namespace {

// The distinct faces of vertex v, ascending, into `faces`.
void GatherFaces(std::size_t v, std::span<const std::uint32_t> vertexFaceRanges, std::span<const std::uint32_t> vertexFaces,
                 std::size_t faceCount, std::vector<std::uint32_t>& faces) {
    faces.clear();
    // Ranges hold a (count, offset) pair per vertex. A vertex without a complete pair gets no
    // faces.
    if (2 * v + 1 >= vertexFaceRanges.size()) return;
    const std::size_t count = vertexFaceRanges[2 * v], offset = vertexFaceRanges[2 * v + 1];
    // The offset is tested first so that the subtraction cannot wrap around; a range that does not
    // fit is dropped as a whole.
    if (offset > vertexFaces.size() || count > vertexFaces.size() - offset) return;
    for (std::size_t k = 0; k != count; ++k)
        if (vertexFaces[offset + k] < faceCount) faces.push_back(vertexFaces[offset + k]);
    std::sort(faces.begin(), faces.end());
    // The caller compares the number of faces with faceCount, so duplicates must go: in a mesh of
    // two faces, the list 0, 0 would otherwise pass for a vertex that touches both.
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
}

// The ring of vertex v into `ring` (ascending); empty for a vertex whose ring is the whole mesh.
void GatherRing(std::size_t v, std::size_t vertexCount, std::size_t faceCount,
                std::span<const std::uint32_t> vertexFaceRanges, std::span<const std::uint32_t> vertexFaces,
                std::span<const std::uint32_t> faceVertexRanges, std::span<const std::uint32_t> faceVertices,
                std::vector<std::uint32_t>& faces, std::vector<std::uint32_t>& ring) {
    ring.clear();
    GatherFaces(v, vertexFaceRanges, vertexFaces, faceCount, faces);
    // On a mesh of a single triangle each corner touches the only face, so all three rings stay
    // empty and stand for the centroid.
    if (faces.size() == faceCount) return;  // every face, also none of none: the whole mesh
    for (const std::uint32_t f : faces) {
        if (2 * std::size_t{f} + 1 >= faceVertexRanges.size()) continue;
        const std::size_t count = faceVertexRanges[2 * f], offset = faceVertexRanges[2 * f + 1];
        if (offset > faceVertices.size() || count > faceVertices.size() - offset) continue;
        for (std::size_t k = 0; k != count; ++k)
            if (faceVertices[offset + k] < vertexCount) ring.push_back(faceVertices[offset + k]);
    }
    // A vertex on no face would average nothing (0 / 0); it is its own ring and stays put.
    if (ring.empty()) ring.push_back(static_cast<std::uint32_t>(v));
    std::sort(ring.begin(), ring.end());
    // Neighbouring faces share vertices, and a vertex listed twice would weigh double in the
    // average. Faces (0, 1, 2) and (0, 2, 3) give 0, 1, 2, 0, 2, 3, which becomes 0, 1, 2, 3 with
    // equal weights.
    ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
}

}  // namespace

// --- Smoothing kernels ------------------------------------------------------------------------

SmoothEffect::Rings SmoothEffect::BuildRings(std::size_t vertexCount, std::size_t faceCount,
                                             std::span<const std::uint32_t> vertexFaceRanges,
                                             std::span<const std::uint32_t> vertexFaces,
                                             std::span<const std::uint32_t> faceVertexRanges,
                                             std::span<const std::uint32_t> faceVertices) {
    Rings rings;
    rings.Offsets.assign(vertexCount + 1, 0);
    if (vertexCount == 0) return rings;
    // Two passes, sizes then members, so that the flat list is allocated once.
    std::vector<std::size_t>& offsets = rings.Offsets;
    std::atomic<bool> anyWholeMesh{false};
    ParallelForRange(0, vertexCount, [&](std::size_t begin, std::size_t end) {
        // Scratch lists for this range of vertices, reused from one vertex to the next; sharing
        // them between threads would mix up the rings.
        std::vector<std::uint32_t> faces, ring;
        bool whole = false;
        for (std::size_t v = begin; v != end; ++v) {
            GatherRing(v, vertexCount, faceCount, vertexFaceRanges, vertexFaces, faceVertexRanges, faceVertices, faces, ring);
            // The size goes one slot further on, so that the running sum below turns sizes into
            // start offsets in place. Each vertex writes its own slot, so the threads need no
            // lock.
            offsets[v + 1] = ring.size();
            whole = whole || ring.empty();
        }
        if (whole) anyWholeMesh.store(true, std::memory_order_relaxed);
    });
    // Ring sizes 3, 0, 4 become offsets 0, 3, 3, 7: the second vertex has equal bounds, which is
    // how SmoothOnce recognises a whole-mesh ring.
    for (std::size_t v = 0; v != vertexCount; ++v) offsets[v + 1] += offsets[v];
    rings.AnyWholeMesh = anyWholeMesh.load();
    rings.Members.resize(offsets[vertexCount]);
    std::uint32_t* members = rings.Members.data();
    ParallelForRange(0, vertexCount, [&](std::size_t begin, std::size_t end) {
        std::vector<std::uint32_t> faces, ring;
        for (std::size_t v = begin; v != end; ++v) {
            // Gathers the same ring as the first pass, from the same input. The copy relies on
            // that: a ring of another size would run into its neighbour's part of the list.
            GatherRing(v, vertexCount, faceCount, vertexFaceRanges, vertexFaces, faceVertexRanges, faceVertices, faces, ring);
            std::copy(ring.begin(), ring.end(), members + offsets[v]);
        }
    });
    return rings;
}

Vector3 SmoothEffect::Centroid(std::span<const Vector3> points) {
    if (points.empty()) return Vector3{0.0f};
    // Fixed blocks summed in parallel, then the block sums in order: the result does not depend
    // on how the threads split the work.
    constexpr std::size_t kBlock = 4096;
    // Rounded up so that the last, partly filled block counts: 10000 points give 3 blocks, the
    // last one with the 1808 points from 8192 on.
    const std::size_t blocks = (points.size() + kBlock - 1) / kBlock;
    std::vector<Vector3> sums(blocks, Vector3{0.0f});
    ParallelFor(0, blocks, [&](std::size_t b) {
        Vector3 sum{0.0f};
        const std::size_t end = std::min(points.size(), (b + 1) * kBlock);
        for (std::size_t i = b * kBlock; i != end; ++i) sum += points[i];
        sums[b] = sum;
    });
    Vector3 total{0.0f};
    for (const Vector3& sum : sums) total += sum;
    return total / static_cast<float>(points.size());
}

// Input and output must be different arrays, because a vertex's neighbours are read while other
// threads write their results.
void SmoothEffect::SmoothOnce(const Rings& rings, std::span<const Vector3> input, std::span<Vector3> output) {
    const std::size_t count = std::min({rings.VertexCount(), input.size(), output.size()});
    // The centroid is the same for all whole-mesh rings, so it is computed once per iteration, and
    // only if there is such a ring.
    const Vector3 centroid = rings.AnyWholeMesh ? Centroid(input) : Vector3{0.0f};
    const std::size_t* offsets = rings.Offsets.data();
    const std::uint32_t* members = rings.Members.data();
    const Vector3* in = input.data();
    Vector3* out = output.data();
    ParallelForRange(0, count, [=](std::size_t begin, std::size_t end) {
        for (std::size_t v = begin; v != end; ++v) {
            const std::size_t first = offsets[v], last = offsets[v + 1];
            if (first == last) {
                out[v] = centroid;
                continue;
            }
            Vector3 sum{0.0f};
            for (std::size_t k = first; k != last; ++k) sum += in[members[k]];
            out[v] = sum / static_cast<float>(last - first);
        }
    });
}

// --- The item ---------------------------------------------------------------------------------

SmoothEffect::SmoothEffect(Scene* scene, std::string name) : DeformEffect(scene, std::move(name), "SmoothEffect") {
    mAttributes.Add(StrengthKey, Attribute(Float{0.5f}))
        .SetMeta("min", 0.0f)
        .SetMeta("max", 1.0f)
        .SetMeta("units", Units::Percent);
    // These bounds are metadata; Start applies its own clamp, which also allows 0.
    mAttributes.Add(IterationsKey, Attribute(Integer{1}))
        .SetMeta("min", Integer{1})
        .SetMeta("max", Integer{MaximumIterations});
}

SmoothEffect::~SmoothEffect() = default;

bool SmoothEffect::AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) {
    if (oldParent && newParent && oldParent->Id == newParent->Id) {
        // Staying where it is: without a stack nothing is bound; with one, the arrays follow it.
        if (DeformStack* stack = GetStack()) ResizeVertexData(stack->VertexCount());
        return true;
    }
    // The base sets mStack and calls ResizeVertexData with the stack's vertex count.
    return DeformEffect::AcceptParent(oldParent, newParent);
}

void SmoothEffect::ResizeVertexData(std::size_t vertexCount) {
    const Attribute* cache = mAttributes.Find(PointsCacheKey);
    const auto* points = cache ? cache->GetIf<MeshProperty3>() : nullptr;
    const Attribute* smoothed = mAttributes.Find(PointsSmoothedKey);
    const auto* smoothedPoints = smoothed ? smoothed->GetIf<MeshProperty3>() : nullptr;
    // Arrays that already fit are kept together with their contents. Start calls this on each
    // evaluation, and rebuilding here every time would discard the smoothed positions that a
    // change of strength alone reuses.
    if (points && smoothedPoints && points->Size() == vertexCount && smoothedPoints->Size() == vertexCount) return;
    mBindArrays(vertexCount);
}

void SmoothEffect::mBindArrays(std::size_t count) {
    mAttributes.Remove(PointsCacheKey);
    mAttributes.Remove(PointsSmoothedKey);
    mAttributes.Add(PointsCacheKey, Attribute(MeshProperty3{count})).Hidden = true;
    mAttributes.Add(PointsSmoothedKey, Attribute(MeshProperty3{count})).Hidden = true;
    // The new arrays hold zeros, so the flags force the next Start to copy the input and smooth
    // again. The pointer is cleared because it referred to the array just removed.
    mSmoothed = false;
    mInputValid = false;
    mInput.clear();
    mSmoothedPoints = nullptr;
    mSmoothedCount = 0;
}

bool SmoothEffect::mRefreshInput(std::span<const Vector3> input, const IndexList& changed) {
    const std::size_t count = input.size();
    // A first copy, or one of another size, has nothing to be compared with and counts as changed.
    if (!mInputValid || mInput.size() != count) {
        mInput.assign(input.begin(), input.end());
        mInputValid = true;
        return true;
    }
    Vector3* copy = mInput.data();
    const Vector3* source = input.data();
    // Copy and compare in one pass. Outside the changed vertices nothing moved since the last
    // evaluation, so their copies are still the positions this effect received then.
    std::atomic<bool> differs{false};
    auto refresh = [&](std::size_t i) {
        if (copy[i] != source[i]) {
            copy[i] = source[i];
            // Relaxed order is enough, since the flag only ever goes from false to true and guards
            // no other data.
            differs.store(true, std::memory_order_relaxed);
        }
    };
    // An empty list of changed vertices stands for all of them, not for none.
    const bool all = changed.empty() || changed.size() == count;
    if (all) {
        ParallelForRange(0, count, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i != end; ++i) refresh(i);
        });
    } else {
        ParallelForRange(0, changed.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k != end; ++k)
                if (changed[k] < count) refresh(changed[k]);
        });
    }
    return differs.load();
}

bool SmoothEffect::mRefreshRings() {
    MeshItem* mesh = GetMesh();
    if (!mesh) return false;
    const Attribute* positions = mesh->Attributes().Find(MeshItem::VertexPositionsKey);
    const std::size_t count = mesh->VertexCount();
    // The rings are kept only while the positions record is alive, is still the one they were
    // built from and the vertex count matches. Moving vertices without replacing that record
    // therefore does not rebuild them.
    if (mTopology.IsAlive() && mTopology.Get() == positions && mRings.VertexCount() == count) return false;
    mRings = BuildRings(count, mesh->FaceCount(), mesh->VertexFaceRanges(), mesh->VertexFaces(),
                        mesh->FaceVertexRanges(), mesh->FaceVertices());
    mTopology = AttributeHandle{positions};
    return true;
}

void SmoothEffect::Start() {
    const float strength = mAttributes.Get(StrengthKey).Get<Float>();
    mIterations = Integer{mAttributes.Get(IterationsKey).Get<Integer>()};
    mLastStrength = Float{strength};
    mStrength = strength;
    // Cleared before the early returns below, so that an evaluation that stops there yields zero
    // displacements instead of reading an earlier result.
    mSmoothedPoints = nullptr;
    mSmoothedCount = 0;

    DeformStack* stack = GetStack();
    MeshItem* mesh = GetMesh();
    if (!stack || !mesh) return;
    const std::span<const Vector3> input = stack->GetInputPositions();
    const std::size_t count = input.size();
    // The stack makes its arrays follow the mesh before it starts the effects; this keeps the
    // point arrays in step even when the stack did not tell (or the count changed meanwhile).
    ResizeVertexData(count);
    // The rings are built for the mesh's vertex count, so an input of another length cannot be
    // smoothed with them.
    if (count != mesh->VertexCount()) return;

    // Both refreshes run as statements of their own. Inside the condition below, short-circuiting
    // could skip one and leave the rings or the input copy out of date.
    const bool newTopology = mRefreshRings();
    const bool newInput = mRefreshInput(input, mesh->mChangedVertices);
    // A count of -3 becomes 0 and one of 80 becomes 50. The clamped value is also the one compared
    // and remembered, so going from 60 to 80 does not smooth again.
    const std::int32_t iterations = std::clamp(mIterations.Data, 0, MaximumIterations);

    // These references are taken after ResizeVertexData, which may remove and add again the
    // attributes they refer to.
    MeshProperty3& cache = mAttributes.Get(PointsCacheKey).Value.Get<MeshProperty3>();
    MeshProperty3& smoothed = mAttributes.Get(PointsSmoothedKey).Value.Get<MeshProperty3>();
    if (!mSmoothed || newTopology || newInput || iterations != mSmoothedIterations) {
        // The storage can start uninitialised because the copy fills all of it: mInput has exactly
        // count elements after mRefreshInput.
        cache.Data = PropertyArray<Vector3>{PropertyArray<Vector3>::NoInitTag{}, count};
        std::copy(mInput.begin(), mInput.end(), cache.Data.Data());
        if (iterations < 1) {
            // No iteration smooths nothing: the smoothed positions are the incoming ones (left
            // as they were, the zeros of a new array would pull the mesh to its origin).
            smoothed = cache;
        }
        // With 3 iterations the arrays are swapped after the first and second but not after the
        // third, so the final result always ends up in the smoothed array and the cache keeps what
        // the last iteration read.
        for (std::int32_t i = 0; i < iterations; ++i) {
            SmoothOnce(mRings, cache.Data.AsSpan(), smoothed.Data.AsSpan());
            // The next iteration reads this one's result; swapping spares the copy.
            if (i + 1 < iterations) std::swap(cache.Data, smoothed.Data);
        }
        mSmoothed = true;
        mSmoothedIterations = iterations;
        ++mSmoothingRuns;
    }
    // Taken only now, because the swaps exchange the storage behind the two arrays. If nothing was
    // smoothed this time, it points to the result of an earlier Start.
    mSmoothedPoints = smoothed.Data.Data();
    mSmoothedCount = smoothed.Size();
}

void SmoothEffect::Deform(DeformContext& context) {
    const std::uint32_t index = *context.Index;
    // Covers both a Start that published nothing and an index beyond the smoothed array. Otherwise
    // the vertex goes the fraction mStrength of the way: from 2 toward 1 at strength 0.5 gives
    // -0.5.
    if (!mSmoothedPoints || index >= mSmoothedCount) {
        *context.Displacement = Vector3{0.0f};
        return;
    }
    *context.Displacement = FiniteOrZero(mStrength * (mSmoothedPoints[index] - *context.Position));
}

void SmoothEffect::DeformRange(const DeformBatch& batch) {
    const Vector3* smoothed = mSmoothedPoints;
    const std::size_t size = mSmoothedCount;
    const float strength = mStrength;
    if (!smoothed) return;
    for (std::size_t k = 0; k != batch.Count; ++k) {
        // The smoothed array is indexed by mesh vertex, but the batch's positions and
        // displacements by their place k in the batch; the two numbers need not agree.
        const std::uint32_t i = batch.Indices[k];
        batch.Displacements[k] = i < size ? FiniteOrZero(strength * (smoothed[i] - batch.Positions[k])) : Vector3{0.0f};
    }
}

}  // namespace Plastivox
