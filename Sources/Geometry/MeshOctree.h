// MeshOctree.h: class Plastivox::MeshOctree, the spatial index over a mesh's triangles used for
// ray picking and brush-sphere gathering.
//
// The index does not copy the mesh: it keeps views of four arrays the mesh owns (vertex
// positions, triangle corners, per-triangle centres and boxes) and reads them whenever it works,
// so a query sees the positions as they are now. The mesh must build the index again whenever
// those arrays are replaced or resized.
//
// Leaves hold triangle indices. A node with more than OctreeLeafCapacity triangles is split at
// the centre of its cell, unless it is at OctreeMaxDepth; triangles go to the child whose cell
// holds their centre. Node bounds contain every triangle box below them; a refit (Update) only
// grows them, the next Build makes them tight again.
//
// Queries come in pairs (CollectRayCandidates then IntersectRay, CollectSphereCandidates then
// CollectVerticesInSphere), working on the candidate list of the collect call before them. The
// lists, seen flags and stack belong to the index, so it is not reentrant: one pair at a time,
// and the mesh's arrays must not change between the two calls.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Core/Math.h"
#include "Core/Parallel.h"
#include "Geometry/HitVertex.h"
#include "Geometry/Ray.h"

namespace Plastivox {

// A node with more triangles than this is split (one with exactly 100 stays a leaf).
inline constexpr std::uint32_t OctreeLeafCapacity = 100;
// Nodes of this depth are never split; the root has depth 0.
inline constexpr std::uint32_t OctreeMaxDepth = 8;

class MeshOctree {
public:
    struct Node {
        Node* Parent = nullptr;
        std::uint32_t Depth = 0;
        // The order of the node's making within its build (the root is 0): the node's place in
        // the tree's cell records, and what the refit shares the leaves out among its threads by.
        std::uint32_t Index = 0;
        // All null for a leaf, all set for an inner node; slot order as in MeshOctree.cpp.
        std::array<std::unique_ptr<Node>, 8> Children;
        Range3D Bounds{Vector3{FLT_MAX}, Vector3{-FLT_MAX}};  // contains every triangle below
        Range3D Cell;                                          // the region of space the node stands for
        std::vector<std::uint32_t> Faces;                      // only leaves hold triangles

        bool IsLeaf() const { return Children[0] == nullptr; }
    };

    MeshOctree() = default;
    MeshOctree(const MeshOctree&) = delete;
    MeshOctree& operator=(const MeshOctree&) = delete;
    MeshOctree(MeshOctree&&) noexcept = default;
    MeshOctree& operator=(MeshOctree&&) noexcept = default;
    ~MeshOctree() = default;

    // Discards the old tree and builds a new one over the triangles. `triangles` holds three
    // vertex indices per triangle in winding order; `faceCenters` and `faceBoxes` one entry per
    // triangle. The views are kept: the arrays must outlive the index or the next Build.
    void Build(std::span<const Vector3> points, std::span<const std::uint32_t> triangles,
               std::span<const Vector3> faceCenters, std::span<const Range3D> faceBoxes);

    // Refits the tree after the listed triangles moved (their centres and boxes already updated).
    // A triangle whose centre left its leaf's cell moves to the leaf that now holds it; one whose
    // box left the root's cell triggers a full rebuild. Indices out of range, and repeats, are
    // ignored. Does nothing before the first Build.
    void Update(const std::vector<std::uint32_t>& changedTriangles);

    // Replaces the ray candidates with the triangles of the leaves whose bounds the ray meets.
    void CollectRayCandidates(const Ray& ray);
    // The nearest hit among the ray candidates, at the current positions (Moller-Trumbore).
    // Writes position, distance, face and unit normal and returns true on a hit; otherwise only
    // `distance` is written (FLT_MAX) and it returns false. An earlier candidate wins a tie.
    bool IntersectRay(const Ray& ray, Vector3& position, float& distance, std::uint32_t& face, Vector3& normal) const;

    // Replaces the sphere candidates with the triangles of the leaves whose bounds come within
    // sqrt(squaredRadius) of the centre.
    void CollectSphereCandidates(const Vector3& center, float squaredRadius);
    // The vertices of the sphere candidates strictly inside the sphere, with their distances and
    // weights; see HitVertex.
    void CollectVerticesInSphere(const Vector3& center, float squaredRadius, HitVertex& hit);

    // Introspection, for tests and diagnostics.
    const Node* Root() const { return mRoot.get(); }
    const std::vector<std::uint32_t>& RayCandidates() const { return mRayFaces; }
    const std::vector<std::uint32_t>& SphereCandidates() const { return mSphereFaces; }
    // The leaf that holds a triangle (null before a build).
    const Node* LeafOf(std::uint32_t triangle) const {
        return triangle < mFaceLeaf.size() ? mFaceLeaf[triangle] : nullptr;
    }

private:
    std::size_t mTriangleCount() const { return mTriangles.size() / 3; }
    Vector3 mCorner(std::uint32_t triangle, unsigned corner) const;
    // The Index of the leaf whose cell holds the point (kNoNode when the root's cell does not),
    // sought from the lowest of `near` and its ancestors whose cell holds it: cells of one depth
    // do not overlap, so the descent from the root would pass that node too.
    static constexpr std::uint32_t kNoNode = UINT32_MAX;
    std::uint32_t mLeafOf(const Vector3& center, const Node* near) const;

    std::unique_ptr<Node> mRoot;
    std::span<const Vector3> mPoints;
    std::span<const std::uint32_t> mTriangles;
    std::span<const Vector3> mFaceCenters;
    std::span<const Range3D> mFaceBoxes;
    std::vector<std::uint32_t> mFaceSlot;
    std::vector<Node*> mFaceLeaf;
    std::vector<std::uint32_t> mRayFaces;
    std::vector<std::uint32_t> mSphereFaces;
    std::vector<std::uint8_t> mVertexSeen;
    std::vector<Node*> mStack;

    // Per node, by its Index: its cell, and the indices of its parent and of its first child (0
    // for a leaf, as the root is no one's child; a node's children are made together, in slot
    // order). Two records fill a cache line, where a node spans two or three: the refit's
    // descents read only these, a million at a time.
    struct CellRecord {
        Range3D Cell;
        std::uint32_t Parent = 0;
        std::uint32_t FirstChild = 0;
    };
    std::vector<CellRecord> mCells;
    std::vector<Node*> mNodes;  // by Index

    // The refit's working lists (see Update), kept between refits so that a refit of a million
    // triangles does not fault in fresh memory every time.
    struct Move {
        std::uint32_t Triangle = 0;
        Node* Into = nullptr;
    };
    struct Refit {
        std::vector<std::uint8_t> Kinds;  // per list entry: what it asks for
        IndexList ByKind;                 // the listed triangles grouped by that
        std::vector<std::size_t> KindStarts;
        // Per moved triangle, in list order: the leaf it goes into, and the owners of the leaves
        // it leaves and enters; per growing triangle, the owner of its leaf.
        std::vector<Node*> Into;
        std::vector<std::uint8_t> FromOwner, IntoOwner, GrowOwner;
        // The same triangles grouped by those owners.
        IndexList Leaving, Growing;
        std::vector<Move> Entering;
        std::vector<std::size_t> LeavingStarts, EnteringStarts, GrowingStarts;
        std::vector<std::vector<Node*>> Grown;  // per owner: leaves whose bounds grew
    };
    Refit mRefit;
};

}  // namespace Plastivox
