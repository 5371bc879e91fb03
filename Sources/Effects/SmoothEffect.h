// SmoothEffect.h: SmoothEffect, the deform effect that relaxes its stack's mesh by repeated
// one-ring averaging, and SmoothEffect::Rings, the flattened one-rings it averages over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Core/Math.h"
#include "Effects/DeformEffect.h"
#include "Items/Attribute.h"
#include "Items/AttributeKey.h"
#include "Items/ValueKinds.h"

namespace Plastivox {

// Every vertex is replaced by the average of its one-ring (itself and every vertex that shares a
// face with it), "Iterations" times; each vertex then moves from its incoming position toward
// its smoothed position by the fraction "Strength".
//
// The smoothed positions live in the hidden arrays "PointsCache" (what an iteration reads) and
// "PointsSmoothed" (the last iteration's result), sized to the mesh's vertex count. Start smooths
// again only when something the result depends on changed: the incoming positions, "Iterations"
// or the mesh's topology. So a change of "Strength" alone (dragging the slider, an animated
// strength) only blends the positions smoothed before, while a strength change that comes with
// any other change never reuses a stale result.
//
// The incoming positions are those the stack hands to Deform: the running positions of a chained
// evaluation, the rest positions of a summed one ("UsePreviousDeforms" off), so that in both
// modes the mesh is smoothed from where it is, never from an array the stack does not keep.
class SmoothEffect : public DeformEffect {
public:
    static constexpr AttributeKey StrengthKey{"Strength"};
    static constexpr AttributeKey IterationsKey{"Iterations"};
    static constexpr AttributeKey PointsCacheKey{"PointsCache"};
    static constexpr AttributeKey PointsSmoothedKey{"PointsSmoothed"};
    // The editor's bound of "Iterations"; larger values from a file count as this many, so that
    // a damaged file cannot stall the program.
    static constexpr std::int32_t MaximumIterations = 50;

    // The one-ring of every vertex, flattened: the ring of v is Members[Offsets[v] ..
    // Offsets[v + 1]), in ascending order. An empty ring means the whole mesh: a vertex that
    // touches every face (or any vertex of a mesh without faces), whose average is the centroid.
    // A vertex on no face of a mesh that has faces has itself as its ring, so it keeps its place.
    struct Rings {
        std::vector<std::size_t> Offsets;
        std::vector<std::uint32_t> Members;
        bool AnyWholeMesh = false;

        std::size_t VertexCount() const { return Offsets.empty() ? 0 : Offsets.size() - 1; }
    };

    // The rings of vertexCount vertices from flattened adjacency ((count, offset) pairs per
    // element into the lists beside them). Entries that point outside the arrays are ignored.
    static Rings BuildRings(std::size_t vertexCount, std::size_t faceCount,
                            std::span<const std::uint32_t> vertexFaceRanges, std::span<const std::uint32_t> vertexFaces,
                            std::span<const std::uint32_t> faceVertexRanges, std::span<const std::uint32_t> faceVertices);
    // One smoothing iteration: output[v] = average of input over the ring of v, for every v.
    // All three must have the rings' vertex count.
    static void SmoothOnce(const Rings& rings, std::span<const Vector3> input, std::span<Vector3> output);
    // The average of the points, summed in a fixed order whatever the threads do, so that the
    // same input always smooths to the same bits.
    static Vector3 Centroid(std::span<const Vector3> points);

    SmoothEffect(Scene* scene, std::string name);
    ~SmoothEffect() override;

    // Accepts a bound stack (or its current parent) and sizes the point arrays to its mesh.
    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    void Start() override;
    void Deform(DeformContext& context) override;
    // The same displacements as Deform, as one inlined loop over the batch.
    void DeformRange(const DeformBatch& batch) override;
    // Rebuilds the point arrays (zeros, not yet smoothed) when the count differs.
    void ResizeVertexData(std::size_t vertexCount) override;

    // How many times Start has smoothed since construction; for tests and diagnostics.
    std::size_t SmoothingRuns() const { return mSmoothingRuns; }
    bool HasSmoothedPositions() const { return mSmoothed; }

    // The "Strength" the previous Start read, and the "Iterations" the last Start read.
    Float mLastStrength{0.0f};
    Integer mIterations{0};

private:
    // Adds or rebuilds "PointsCache" and "PointsSmoothed" with count zero elements, hidden.
    void mBindArrays(std::size_t count);
    // Brings the copy of the incoming positions up to date over the mesh's changed vertices (all
    // of them when the copy is new); true when any position differs from the copy.
    bool mRefreshInput(std::span<const Vector3> input, const IndexList& changed);
    // Rebuilds the rings when the mesh was set up anew since they were built; true when it did.
    bool mRefreshRings();

    // The incoming positions of the last Start, for every vertex: in a chained evaluation the
    // stack's running array holds, outside the changed vertices, positions that already went
    // through this and later effects, so the smoothing reads this copy instead.
    std::vector<Vector3> mInput;
    bool mInputValid = false;
    Rings mRings;
    // The mesh's "VertexPositions" record when the rings were built: every set-up of the mesh
    // replaces that record, so a dead handle means new topology.
    AttributeHandle mTopology;
    bool mSmoothed = false;
    std::int32_t mSmoothedIterations = -1;
    std::size_t mSmoothingRuns = 0;

    // Read by Deform on the worker threads; set by Start.
    const Vector3* mSmoothedPoints = nullptr;
    std::size_t mSmoothedCount = 0;
    float mStrength = 0.0f;
};

}  // namespace Plastivox
