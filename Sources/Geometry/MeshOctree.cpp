#include "Geometry/MeshOctree.h"

#include <algorithm>
#include <cmath>

#include <tbb/task_arena.h>

#include "Core/Parallel.h"

namespace Plastivox {

namespace {

// Child slots: which half of the parent's cell a child takes on each axis.
//
//   slot  0    1    2    3    4    5    6    7
//   x     low  high high low  low  high high low
//   y     low  low  low  low  high high high high
//   z     low  low  high high low  low  high high
//
// A triangle goes high on an axis when its centre's coordinate is greater than the cell centre's,
// low when equal, smaller or not a number.
constexpr bool kHighX[8] = {false, true, true, false, false, true, true, false};
constexpr bool kHighY[8] = {false, false, false, false, true, true, true, true};
constexpr bool kHighZ[8] = {false, false, true, true, false, false, true, true};

// The slot of the child that takes the high half on the axes given, by the table above.
unsigned SlotOf(bool highX, bool highY, bool highZ) {
    return (highY ? 4u : 0u) + (highX ? (highZ ? 2u : 1u) : (highZ ? 3u : 0u));
}

unsigned ChildSlot(const Vector3& point, const Vector3& middle) {
    return SlotOf(point.x > middle.x, point.y > middle.y, point.z > middle.z);
}

Range3D Octant(const Range3D& cell, unsigned slot) {
    const Vector3 middle = (cell.Min + cell.Max) / 2.0f;
    Range3D octant;
    octant.Min = {kHighX[slot] ? middle.x : cell.Min.x, kHighY[slot] ? middle.y : cell.Min.y,
                  kHighZ[slot] ? middle.z : cell.Min.z};
    octant.Max = {kHighX[slot] ? cell.Max.x : middle.x, kHighY[slot] ? cell.Max.y : middle.y,
                  kHighZ[slot] ? cell.Max.z : middle.z};
    return octant;
}

// Range3D::Contains, here where the refit's loops can inline it: the point test is half-open
// (min <= p < max), the box test closed.
inline bool InCell(const Range3D& cell, const Vector3& p) {
    return p.x >= cell.Min.x && p.y >= cell.Min.y && p.z >= cell.Min.z && p.x < cell.Max.x && p.y < cell.Max.y &&
           p.z < cell.Max.z;
}
inline bool Holds(const Range3D& range, const Range3D& box) {
    return box.Min.x >= range.Min.x && box.Min.y >= range.Min.y && box.Min.z >= range.Min.z &&
           box.Max.x <= range.Max.x && box.Max.y <= range.Max.y && box.Max.z <= range.Max.z;
}

constexpr Range3D kEmptyRange{Vector3{FLT_MAX}, Vector3{-FLT_MAX}};

// Bounds must keep collapsed (zero-area, even single-point) triangle boxes, which the fuzzy
// join would drop as empty: always the plain component-wise join here.
void GrowUpward(MeshOctree::Node* node, const Range3D& box) {
    while (node != nullptr && !Holds(node->Bounds, box)) {
        node->Bounds = Math::PlainJoin(node->Bounds, box);
        node = node->Parent;
    }
}

}  // namespace

void MeshOctree::Build(std::span<const Vector3> points, std::span<const std::uint32_t> triangles,
                       std::span<const Vector3> faceCenters, std::span<const Range3D> faceBoxes) {
    mRoot.reset();
    mCells.clear();
    mNodes.clear();
    mRayFaces.clear();
    mSphereFaces.clear();
    mPoints = points;
    mTriangles = triangles;
    mFaceCenters = faceCenters;
    mFaceBoxes = faceBoxes;
    const std::size_t triangleCount = mTriangleCount();

    // Bounds of all points, padded on flat axes so that a planar mesh still gets a slab.
    Range3D bounds = kEmptyRange;
    for (const Vector3& p : points)
        for (int axis = 0; axis != 3; ++axis) {
            if (p[axis] < bounds.Min[axis]) bounds.Min[axis] = p[axis];
            if (p[axis] > bounds.Max[axis]) bounds.Max[axis] = p[axis];
        }

    mRoot = std::make_unique<Node>();
    if (points.empty()) {
        // No extent to pad: without this the empty bounds would turn into infinities and NaNs.
        mRoot->Bounds = kEmptyRange;
        mRoot->Cell = Range3D{};
    } else {
        const Vector3 extent = bounds.Max - bounds.Min;
        const float pad = 0.2f * glm::length(extent);
        for (int axis = 0; axis != 3; ++axis)
            if (extent[axis] < FLT_EPSILON) {
                bounds.Min[axis] -= pad;
                bounds.Max[axis] += pad;
            }
        mRoot->Bounds = bounds;
        mRoot->Cell = Range3D{bounds.Min - 0.3f * extent, bounds.Max + 0.3f * extent};
    }
    mCells.push_back(CellRecord{mRoot->Cell, 0, 0});
    mNodes.push_back(mRoot.get());
    mRoot->Faces.resize(triangleCount);
    for (std::size_t t = 0; t != triangleCount; ++t) mRoot->Faces[t] = static_cast<std::uint32_t>(t);

    mStack.clear();
    mStack.reserve(7 * OctreeMaxDepth + 1);
    mFaceSlot.assign(triangleCount, 0);
    mFaceLeaf.assign(triangleCount, nullptr);
    mVertexSeen.assign(points.size(), 0);

    // Depth first with an explicit stack; leaves with content are remembered in the order reached.
    std::vector<Node*> leaves;
    std::uint32_t made = 1;  // the root
    mStack.push_back(mRoot.get());
    while (!mStack.empty()) {
        Node* node = mStack.back();
        mStack.pop_back();
        if (node->Faces.size() > OctreeLeafCapacity && node->Depth < OctreeMaxDepth) {
            const Vector3 middle = (node->Cell.Min + node->Cell.Max) / 2.0f;
            // Count first so each child reserves exactly what it receives.
            std::array<std::size_t, 8> counts{};
            for (const std::uint32_t t : node->Faces) ++counts[ChildSlot(faceCenters[t], middle)];
            mCells[node->Index].FirstChild = made;
            for (unsigned slot = 0; slot != 8; ++slot) {
                auto child = std::make_unique<Node>();
                child->Parent = node;
                child->Depth = node->Depth + 1;
                child->Index = made++;
                child->Cell = Octant(node->Cell, slot);
                mCells.push_back(CellRecord{child->Cell, node->Index, 0});
                mNodes.push_back(child.get());
                child->Faces.reserve(counts[slot]);
                node->Children[slot] = std::move(child);
            }
            for (const std::uint32_t t : node->Faces)
                node->Children[ChildSlot(faceCenters[t], middle)]->Faces.push_back(t);
            std::vector<std::uint32_t>{}.swap(node->Faces);
            for (unsigned slot = 0; slot != 8; ++slot) mStack.push_back(node->Children[slot].get());
        } else if (!node->Faces.empty()) {
            leaves.push_back(node);
        }
    }

    for (Node* leaf : leaves) {
        Range3D box = kEmptyRange;
        for (std::size_t k = 0; k != leaf->Faces.size(); ++k) {
            const std::uint32_t t = leaf->Faces[k];
            mFaceLeaf[t] = leaf;
            mFaceSlot[t] = static_cast<std::uint32_t>(k);
            if (!box.Contains(faceBoxes[t])) box = Math::PlainJoin(box, faceBoxes[t]);
        }
        GrowUpward(leaf, box);
    }
}

namespace {

// How many owners the refit shares the leaves out among: one per thread, and at most what an
// owner byte holds.
unsigned RefitOwners() {
    return static_cast<unsigned>(std::clamp(tbb::this_task_arena::max_concurrency(), 1, 64));
}

// Owners take the nodes in blocks of kOwnerBlock by the order of their making, round robin. A
// build makes a node's eight children together and then works depth first, so a block is mostly
// a patch of neighbouring cells: a triangle that moves a little stays with its owner, and each
// owner's entries come in runs along the list, which keeps its reads near each other. Many more
// blocks than owners keep the owners' shares even where only part of the mesh moves.
constexpr std::uint32_t kOwnerBlock = 64;

unsigned OwnerOf(std::uint32_t index, unsigned owners) { return (index / kOwnerBlock) % owners; }

// The fewest moving and growing triangles whose refit is shared out among several owners.
constexpr std::size_t kSharedRefit = 16384;

// What an entry of the refit's list asks for.
constexpr std::uint8_t kStays = 0;          // nothing: in its leaf's cell and bounds, or not in the tree
constexpr std::uint8_t kGrows = 1;          // its leaf's bounds grow: in the cell, out of the bounds
constexpr std::uint8_t kMoves = 2;          // another leaf: its centre left the leaf's cell
constexpr std::uint8_t kLeavesTheRoot = 3;  // a rebuild: its box left the root's cell
constexpr unsigned kEntryKinds = 4;

// Grows a leaf's bounds to hold the box, and notes the leaf when they grow, unless it is the leaf
// noted last: an owner's entries for one leaf mostly come together, and the other repeats are
// dropped before the bounds are carried up.
void GrowLeaf(MeshOctree::Node* leaf, const Range3D& box, std::vector<MeshOctree::Node*>& grown) {
    if (Holds(leaf->Bounds, box)) return;
    leaf->Bounds = Math::PlainJoin(leaf->Bounds, box);
    if (grown.empty() || grown.back() != leaf) grown.push_back(leaf);
}

}  // namespace

void MeshOctree::Update(const std::vector<std::uint32_t>& changedTriangles) {
    if (mRoot == nullptr) return;
    const std::size_t triangleCount = mTriangleCount();

    // The refit has the result of taking the list in order: a triangle whose centre stays in its
    // leaf's cell grows the bounds from that leaf up; the others are taken out of their leaves in
    // list order (the last of the leaf filling the gap) and then placed, in the same order, in
    // the leaf whose cell holds their centre.
    //
    // A leaf's list depends only on the order of the entries that leave or enter that leaf, so
    // the leaves are shared out among owners, and each owner takes, in list order, the entries
    // of its own leaves: first every owner takes triangles out, then every owner puts them in.
    // Bounds only grow, and what they grow to does not depend on the order the boxes come in, so
    // each owner grows its own leaves' bounds, and the grown leaves then carry their bounds up
    // the tree one after another. Each step's entries are grouped first (GroupByKey keeps the
    // list order within a group), so that every owner reads its own entries one after another.
    Refit& refit = mRefit;
    refit.Kinds.resize(changedTriangles.size());
    ParallelForRange(0, changedTriangles.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k != end; ++k) {
            const std::uint32_t t = changedTriangles[k];
            const Node* leaf = t < triangleCount ? mFaceLeaf[t] : nullptr;
            std::uint8_t kind = kStays;  // also for a triangle out of range or in no leaf
            if (leaf != nullptr) {
                if (InCell(leaf->Cell, mFaceCenters[t]))
                    kind = Holds(leaf->Bounds, mFaceBoxes[t]) ? kStays : kGrows;
                else
                    kind = Holds(mRoot->Cell, mFaceBoxes[t]) ? kMoves : kLeavesTheRoot;
            }
            refit.Kinds[k] = kind;
        }
    });
    GroupByKey(refit.Kinds, kEntryKinds, [&](std::size_t k) { return changedTriangles[k]; }, refit.ByKind,
               refit.KindStarts);
    if (refit.KindStarts[kLeavesTheRoot] != refit.KindStarts[kLeavesTheRoot + 1]) {
        // The tree no longer covers the mesh. Whatever the refit did before reaching that
        // triangle, the rebuild would discard it.
        Build(mPoints, mTriangles, mFaceCenters, mFaceBoxes);
        return;
    }
    const std::uint32_t* growing = refit.ByKind.data() + refit.KindStarts[kGrows];
    const std::uint32_t* moving = refit.ByKind.data() + refit.KindStarts[kMoves];
    const std::size_t grows = refit.KindStarts[kGrows + 1] - refit.KindStarts[kGrows];
    const std::size_t moves = refit.KindStarts[kMoves + 1] - refit.KindStarts[kMoves];
    if (grows == 0 && moves == 0) return;

    // A refit of a brush dab's few hundred triangles is left to one owner: sharing it out would
    // cost more in starting tasks than it saves.
    const unsigned owners = moves + grows < kSharedRefit ? 1 : RefitOwners();
    refit.Into.resize(moves);
    refit.FromOwner.resize(moves);
    refit.IntoOwner.resize(moves);
    refit.GrowOwner.resize(grows);
    refit.Grown.resize(owners);

    // Where each moved triangle goes; nothing changes yet. No leaf's cell may hold the centre (it
    // sits on the root cell's upper face, or is not a number): the triangle then goes back into
    // the leaf it came from, whose bounds must still contain the box, or rays would miss it.
    ParallelForRange(0, moves, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i != end; ++i) {
            const std::uint32_t t = moving[i];
            Node* leaf = mFaceLeaf[t];
            const std::uint32_t target = mLeafOf(mFaceCenters[t], leaf);
            const std::uint32_t into = target != kNoNode ? target : leaf->Index;
            refit.Into[i] = mNodes[into];
            refit.FromOwner[i] = static_cast<std::uint8_t>(OwnerOf(leaf->Index, owners));
            refit.IntoOwner[i] = static_cast<std::uint8_t>(OwnerOf(into, owners));
        }
    });
    ParallelForRange(0, grows, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i != end; ++i)
            refit.GrowOwner[i] = static_cast<std::uint8_t>(OwnerOf(mFaceLeaf[growing[i]]->Index, owners));
    });
    GroupByKey(refit.FromOwner, owners, [&](std::size_t i) { return moving[i]; }, refit.Leaving, refit.LeavingStarts);
    GroupByKey(refit.IntoOwner, owners, [&](std::size_t i) { return Move{moving[i], refit.Into[i]}; }, refit.Entering,
               refit.EnteringStarts);
    GroupByKey(refit.GrowOwner, owners, [&](std::size_t i) { return growing[i]; }, refit.Growing, refit.GrowingStarts);

    // Out of the old leaves, in list order. A triangle listed twice is taken out once; its later
    // entries find it out already (they share its leaf, hence its owner).
    ParallelFor(0, owners, [&](std::size_t owner) {
        std::vector<Node*>& grown = refit.Grown[owner];
        grown.clear();
        for (std::size_t k = refit.GrowingStarts[owner]; k != refit.GrowingStarts[owner + 1]; ++k) {
            const std::uint32_t t = refit.Growing[k];
            GrowLeaf(mFaceLeaf[t], mFaceBoxes[t], grown);
        }
        for (std::size_t k = refit.LeavingStarts[owner]; k != refit.LeavingStarts[owner + 1]; ++k) {
            const std::uint32_t t = refit.Leaving[k];
            Node* leaf = mFaceLeaf[t];
            if (leaf == nullptr) continue;
            const std::uint32_t slot = mFaceSlot[t];
            const std::uint32_t last = leaf->Faces.back();
            leaf->Faces[slot] = last;
            mFaceSlot[last] = slot;
            leaf->Faces.pop_back();
            mFaceLeaf[t] = nullptr;
        }
    });

    // Into the new leaves, in the same order. Every moved triangle is out now, so one already in
    // a leaf again was put there by an earlier entry of its own (with the same leaf to go to,
    // hence the same owner): its later entries are dropped.
    ParallelFor(0, owners, [&](std::size_t owner) {
        std::vector<Node*>& grown = refit.Grown[owner];
        for (std::size_t k = refit.EnteringStarts[owner]; k != refit.EnteringStarts[owner + 1]; ++k) {
            const auto [t, into] = refit.Entering[k];
            if (mFaceLeaf[t] != nullptr) continue;
            mFaceSlot[t] = static_cast<std::uint32_t>(into->Faces.size());
            mFaceLeaf[t] = into;
            into->Faces.push_back(t);
            GrowLeaf(into, mFaceBoxes[t], grown);
        }
        std::sort(grown.begin(), grown.end());
        grown.erase(std::unique(grown.begin(), grown.end()), grown.end());
    });

    // The grown leaves carry their bounds up.
    for (const std::vector<Node*>& grown : refit.Grown)
        for (Node* leaf : grown) GrowUpward(leaf->Parent, leaf->Bounds);
}

std::uint32_t MeshOctree::mLeafOf(const Vector3& center, const Node* near) const {
    std::uint32_t node = near->Index;
    while (!InCell(mCells[node].Cell, center)) {
        if (node == 0) return kNoNode;
        node = mCells[node].Parent;
    }
    // A child's cell is its parent's octant, split at the same middle as here: the half the
    // comparisons pick on each axis is the child whose cell holds the centre, given that its
    // parent's did. So the descent ends in a leaf and never reads a node.
    for (std::uint32_t first = mCells[node].FirstChild; first != 0; first = mCells[node].FirstChild) {
        const Range3D& cell = mCells[node].Cell;
        const Vector3 middle = (cell.Min + cell.Max) / 2.0f;
        node = first + SlotOf(center.x >= middle.x, center.y >= middle.y, center.z >= middle.z);
    }
    return node;
}

void MeshOctree::CollectRayCandidates(const Ray& ray) {
    mRayFaces.clear();
    if (mRoot == nullptr) return;
    const Vector3 inverse = 1.0f / ray.Direction;  // a zero component gives an infinity

    mStack.clear();
    mStack.push_back(mRoot.get());
    while (!mStack.empty()) {
        const Node* node = mStack.back();
        mStack.pop_back();

        // Slab test. An axis whose distances are not numbers (0 x infinity, with the ray in the
        // slab's boundary plane) takes no part; with no axis left the test passes.
        float tNear = NAN, tFar = NAN;
        for (int axis = 0; axis != 3; ++axis) {
            const float t1 = inverse[axis] * (node->Bounds.Min[axis] - ray.Origin[axis]);
            const float t2 = inverse[axis] * (node->Bounds.Max[axis] - ray.Origin[axis]);
            if (std::isnan(t1) || std::isnan(t2)) continue;
            const float lo = t1 < t2 ? t1 : t2, hi = t1 < t2 ? t2 : t1;
            tNear = std::isnan(tNear) || lo > tNear ? lo : tNear;
            tFar = std::isnan(tFar) || hi < tFar ? hi : tFar;
        }
        if (tFar < 0.0f || tNear > tFar) continue;

        if (node->IsLeaf())
            mRayFaces.insert(mRayFaces.end(), node->Faces.begin(), node->Faces.end());
        else
            for (unsigned slot = 0; slot != 8; ++slot) mStack.push_back(node->Children[slot].get());
    }
}

Vector3 MeshOctree::mCorner(std::uint32_t triangle, unsigned corner) const {
    return mPoints[mTriangles[3 * std::size_t{triangle} + corner]];
}

bool MeshOctree::IntersectRay(const Ray& ray, Vector3& position, float& distance, std::uint32_t& face,
                              Vector3& normal) const {
    constexpr float kTolerance = FLT_EPSILON;  // 2^-23
    const Vector3& o = ray.Origin;
    const Vector3& d = ray.Direction;
    float best = FLT_MAX;
    distance = best;
    std::uint32_t bestFace = 0;

    for (const std::uint32_t t : mRayFaces) {
        const Vector3 c0 = mCorner(t, 0), c1 = mCorner(t, 1), c2 = mCorner(t, 2);
        const Vector3 e1 = c1 - c0, e2 = c2 - c0;
        const Vector3 p = glm::cross(d, e2);
        const float det = glm::dot(e1, p);
        if (det > -kTolerance && det < kTolerance) continue;  // parallel to the plane
        const float inv = 1.0f / det;
        const Vector3 s = o - c0;
        const float u = inv * glm::dot(s, p);
        if (u < 0.0f || u > 1.0f) continue;
        const Vector3 q = glm::cross(s, e1);
        const float v = inv * glm::dot(d, q);
        if (v < 0.0f || u + v > 1.0f) continue;
        const float dist = inv * glm::dot(e2, q);
        if (!(dist > kTolerance)) continue;  // behind the origin, or starting on the triangle
        if (dist < best) {                   // strictly: the earlier candidate wins a tie
            best = dist;
            bestFace = t;
        }
    }

    if (!(best < FLT_MAX)) return false;
    const Vector3 c0 = mCorner(bestFace, 0), c1 = mCorner(bestFace, 1), c2 = mCorner(bestFace, 2);
    position = o + best * d;
    distance = best;
    face = bestFace;
    normal = Math::SafeNormalized(glm::cross(c1 - c0, c2 - c0));
    return true;
}

void MeshOctree::CollectSphereCandidates(const Vector3& center, float squaredRadius) {
    mSphereFaces.clear();
    if (mRoot == nullptr) return;
    mStack.clear();
    mStack.push_back(mRoot.get());
    while (!mStack.empty()) {
        const Node* node = mStack.back();
        mStack.pop_back();
        float gap2 = 0.0f;
        for (int axis = 0; axis != 3; ++axis) {
            float gap = 0.0f;
            if (center[axis] < node->Bounds.Min[axis])
                gap = node->Bounds.Min[axis] - center[axis];
            else if (center[axis] > node->Bounds.Max[axis])
                gap = center[axis] - node->Bounds.Max[axis];
            gap2 += gap * gap;
        }
        if (gap2 > squaredRadius) continue;
        if (node->IsLeaf())
            mSphereFaces.insert(mSphereFaces.end(), node->Faces.begin(), node->Faces.end());
        else
            for (unsigned slot = 0; slot != 8; ++slot) mStack.push_back(node->Children[slot].get());
    }
}

void MeshOctree::CollectVerticesInSphere(const Vector3& center, float squaredRadius, HitVertex& hit) {
    const std::size_t room = mSphereFaces.size() + 500;
    hit.Candidates.clear();
    hit.Indices.clear();
    hit.Distances.clear();
    hit.Falloffs.clear();
    hit.Candidates.reserve(room);
    hit.Indices.reserve(room);
    hit.Distances.reserve(room);
    hit.Falloffs.reserve(room);

    for (const std::uint32_t t : mSphereFaces)
        for (unsigned corner = 0; corner != 3; ++corner) {
            const std::uint32_t v = mTriangles[3 * std::size_t{t} + corner];
            if (v >= mVertexSeen.size() || mVertexSeen[v] != 0) continue;
            mVertexSeen[v] = 1;
            hit.Candidates.push_back(v);
        }

    const float radius = std::sqrt(squaredRadius);
    for (const std::uint32_t v : hit.Candidates) {
        const Vector3 offset = mPoints[v] - center;
        const float d2 = glm::dot(offset, offset);
        if (!(d2 < squaredRadius)) continue;
        const float d = std::sqrt(d2);
        hit.Indices.push_back(v);
        hit.Distances.push_back(d);
        hit.Falloffs.push_back(1.0f - std::min(1.0f, d / radius));
    }

    for (const std::uint32_t v : hit.Candidates) mVertexSeen[v] = 0;
}

}  // namespace Plastivox
