#include "Geometry/MeshOctree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <optional>

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include "Core/Parallel.h"
#include "Geometry/MeshPasses.h"
#include "Geometry/RayHit.h"

using namespace Plastivox;

namespace {

// The four arrays the octree views, with centres and boxes computed by the mesh's own pass.
struct Soup {
    std::vector<Vector3> Points;
    std::vector<std::uint32_t> Triangles;
    std::vector<std::uint32_t> Ranges;
    std::vector<Vector3> Centers;
    std::vector<Range3D> Boxes;
    MeshOctree Octree;

    std::size_t TriangleCount() const { return Triangles.size() / 3; }

    void AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c) {
        const auto first = static_cast<std::uint32_t>(Points.size());
        Points.insert(Points.end(), {a, b, c});
        Triangles.insert(Triangles.end(), {first, first + 1, first + 2});
    }

    // Recomputes every centre and box; then builds.
    void Build() {
        Refresh();
        Octree.Build(Points, Triangles, Centers, Boxes);
    }

    void Refresh() {
        Ranges.clear();
        for (std::uint32_t t = 0; t != TriangleCount(); ++t) Ranges.insert(Ranges.end(), {3u, 3 * t});
        Centers.resize(TriangleCount());
        Boxes.resize(TriangleCount());
        UpdateFaceBoxes(IndexList(TriangleCount()), Ranges, Triangles, Points, Boxes, Centers);
    }

    void Move(std::uint32_t triangle, const Vector3& offset) {
        for (unsigned k = 0; k != 3; ++k) Points[Triangles[3 * triangle + k]] += offset;
        Refresh();
    }
};

// n small triangles on a row along x, each 0.5 wide, one unit apart; odd ones at z = 0.25, so that
// no centre lies on a cell boundary, unless `flat`, which puts all of them in the z = 0 plane.
Soup Row(unsigned n, bool flat = false) {
    Soup soup;
    for (unsigned i = 0; i != n; ++i) {
        const float x = static_cast<float>(i);
        const float z = flat || i % 2 == 0 ? 0.0f : 0.25f;
        soup.AddTriangle({x, 0, z}, {x + 0.5f, 0, z}, {x, 0.5f, z});
    }
    return soup;
}

// Every triangle is in the leaf its slot says, and every ancestor's bounds hold its box.
void ExpectConsistent(const Soup& soup) {
    for (std::uint32_t t = 0; t != soup.TriangleCount(); ++t) {
        SCOPED_TRACE(t);
        const MeshOctree::Node* leaf = soup.Octree.LeafOf(t);
        ASSERT_NE(leaf, nullptr);
        EXPECT_TRUE(leaf->IsLeaf());
        EXPECT_NE(std::find(leaf->Faces.begin(), leaf->Faces.end(), t), leaf->Faces.end());
        for (const MeshOctree::Node* n = leaf; n != nullptr; n = n->Parent) EXPECT_TRUE(n->Bounds.Contains(soup.Boxes[t]));
    }
}

std::optional<RayHit> Cast(Soup& soup, const Ray& ray) {
    soup.Octree.CollectRayCandidates(ray);
    RayHit hit;
    if (!soup.Octree.IntersectRay(ray, hit.Position, hit.Distance, hit.Face, hit.Normal)) return {};
    return hit;
}

}  // namespace

TEST(MeshOctreeTest, LeafCapacitySplitsAbove100) {
    struct Case {
        const char* Name;
        unsigned Triangles;
        bool RootIsLeaf;
    };
    constexpr Case kCases[] = {{"Hundred", 100, true}, {"HundredAndOne", 101, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        Soup soup = Row(c.Triangles);
        soup.Build();
        ASSERT_NE(soup.Octree.Root(), nullptr);
        EXPECT_EQ(soup.Octree.Root()->IsLeaf(), c.RootIsLeaf);
        EXPECT_EQ(soup.Octree.Root()->Depth, 0u);
        ExpectConsistent(soup);
    }
}

TEST(MeshOctreeTest, MaxDepthStopsSplitting) {
    // 300 triangles with the same centre can never be separated: the split stops at depth 8.
    Soup soup;
    for (int i = 0; i != 300; ++i) soup.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    soup.AddTriangle({10, 10, 10}, {11, 10, 10}, {10, 11, 10});
    soup.Build();
    const MeshOctree::Node* leaf = soup.Octree.LeafOf(0);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->Depth, OctreeMaxDepth);
    EXPECT_EQ(leaf->Faces.size(), 300u);
    ExpectConsistent(soup);
}

TEST(MeshOctreeTest, FlatMeshIsPaddedOnItsFlatAxis) {
    Soup soup = Row(3, true);  // x 0 .. 2.5, y 0 .. 0.5, z 0
    soup.Build();
    const MeshOctree::Node* root = soup.Octree.Root();
    const float diagonal = std::sqrt(2.5f * 2.5f + 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(root->Bounds.Max.z - root->Bounds.Min.z, 0.4f * diagonal);
    EXPECT_FLOAT_EQ(root->Bounds.Min.x, 0.0f) << "axes with extent are not padded";
    EXPECT_EQ(root->Cell.Min.z, root->Bounds.Min.z);
    EXPECT_EQ(root->Cell.Max.z, root->Bounds.Max.z);
    EXPECT_FLOAT_EQ(root->Cell.Min.x, -0.3f * 2.5f);
    EXPECT_FLOAT_EQ(root->Cell.Max.y, 0.5f + 0.3f * 0.5f);
}

TEST(MeshOctreeTest, EmptyMeshFindsNothing) {
    Soup soup;
    soup.Build();
    ASSERT_NE(soup.Octree.Root(), nullptr);
    EXPECT_TRUE(soup.Octree.Root()->Faces.empty());
    EXPECT_FALSE(std::isnan(soup.Octree.Root()->Cell.Min.x));
    EXPECT_FALSE(Cast(soup, {{0, 0, 1}, {0, 0, -1}}));
    soup.Octree.CollectSphereCandidates({0, 0, 0}, 100.0f);
    EXPECT_TRUE(soup.Octree.SphereCandidates().empty());
    soup.Octree.Update({0, 1, 2});
}

TEST(MeshOctreeTest, RayPicksTheNearestTriangle) {
    Soup soup;
    soup.AddTriangle({-1, -1, 0}, {1, -1, 0}, {0, 1, 0});  // 0: z = 0
    soup.AddTriangle({-1, -1, 2}, {1, -1, 2}, {0, 1, 2});  // 1: z = 2, nearer to the origin below
    soup.Build();
    const auto hit = Cast(soup, {{0, 0, 5}, {0, 0, -2}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Face, 1u);
    EXPECT_FLOAT_EQ(hit->Distance, 1.5f) << "measured in multiples of the direction";
    EXPECT_EQ(hit->Position, (Vector3{0, 0, 2}));
    EXPECT_EQ(hit->Normal, (Vector3{0, 0, 1}));
}

TEST(MeshOctreeTest, RayEdgeCases) {
    Soup soup;
    soup.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});  // 0
    soup.AddTriangle({1, 0, 0}, {1, 1, 0}, {0, 1, 0});  // 1, shares the edge x + y = 1 with 0
    soup.Build();
    struct Case {
        const char* Name;
        Plastivox::Ray Probe;
        bool Hits;
        std::uint32_t Face;
    };
    const Case cases[] = {
        {"Miss", {{5, 5, 1}, {0, 0, -1}}, false, 0},
        {"ParallelToThePlane", {{-1, 0.25f, 0}, {1, 0, 0}}, false, 0},
        {"StartsOnTheTriangle", {{0.25f, 0.25f, 0}, {0, 0, -1}}, false, 0},
        {"PointsAway", {{0.25f, 0.25f, 1}, {0, 0, 1}}, false, 0},
        {"SharedEdgeGoesToTheFirstCandidate", {{0.5f, 0.5f, 1}, {0, 0, -1}}, true, 0},
        {"SecondTriangle", {{0.75f, 0.75f, -1}, {0, 0, 1}}, true, 1},
        // Zero direction components give infinite slab distances; the traversal must cope.
        {"AxisAligned", {{0.25f, 0.25f, 3}, {0, 0, -1}}, true, 0},
        {"Oblique", {{-1, -1, 1}, {1.25f, 1.25f, -1}}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto hit = Cast(soup, c.Probe);
        ASSERT_EQ(hit.has_value(), c.Hits);
        if (hit) {
            EXPECT_EQ(hit->Face, c.Face);
        }
    }
    // A ray lying exactly in the boundary plane of the bounds (0 x infinity is not a number on
    // that axis) still reaches the candidates instead of failing the slab test.
    soup.Octree.CollectRayCandidates({{0.25f, 0.25f, soup.Octree.Root()->Bounds.Min.z}, {0, 1, 0}});
    EXPECT_EQ(soup.Octree.RayCandidates().size(), 2u);
}

TEST(MeshOctreeTest, RayMissesTrianglesOutsideVisitedLeaves) {
    Soup soup = Row(400);
    soup.Build();
    soup.Octree.CollectRayCandidates({{0.1f, 0.1f, 1}, {0, 0, -1}});
    EXPECT_LT(soup.Octree.RayCandidates().size(), 400u) << "only leaves the ray meets contribute";
    RayHit hit;
    ASSERT_TRUE(soup.Octree.IntersectRay({{0.1f, 0.1f, 1}, {0, 0, -1}}, hit.Position, hit.Distance, hit.Face, hit.Normal));
    EXPECT_EQ(hit.Face, 0u);
}

TEST(MeshOctreeTest, SphereGathersEachVertexOnceWithWeights) {
    Soup soup;
    soup.Points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {0.5f, 0, 0}};
    soup.Triangles = {0, 1, 2, 1, 3, 2, 4, 1, 2};
    soup.Build();
    soup.Octree.CollectSphereCandidates({0, 0, 0}, 1.0f);
    HitVertex hit;
    soup.Octree.CollectVerticesInSphere({0, 0, 0}, 1.0f, hit);
    // Candidates in order of first discovery, each once although vertices 1 and 2 are shared.
    EXPECT_EQ(hit.Candidates, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    // Vertices 1 and 2 lie exactly on the radius and are left out; the centre weighs 1.
    EXPECT_EQ(hit.Indices, (std::vector<std::uint32_t>{0, 4}));
    EXPECT_EQ(hit.Distances, (std::vector<float>{0.0f, 0.5f}));
    EXPECT_EQ(hit.Falloffs, (std::vector<float>{1.0f, 0.5f}));

    // The seen flags are reset: the same gather again gives the same candidates.
    soup.Octree.CollectVerticesInSphere({0, 0, 0}, 1.0f, hit);
    EXPECT_EQ(hit.Candidates.size(), 5u);
}

TEST(MeshOctreeTest, CollapsedTrianglesStayInTheBounds) {
    // 200 triangles near the origin force a split; a triangle collapsed to a single point far away
    // gets a leaf of its own whose bounds are that point. A fuzzy join would drop the point box
    // as empty and the brush would never find the triangle.
    Soup soup = Row(200);
    const Vector3 far{150, 40, 30};
    soup.AddTriangle(far, far, far);
    soup.Build();
    const std::uint32_t collapsed = 200;
    const MeshOctree::Node* leaf = soup.Octree.LeafOf(collapsed);
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->Bounds.Contains(soup.Boxes[collapsed]));
    soup.Octree.CollectSphereCandidates(far + Vector3{0.01f, 0, 0}, 0.001f);
    EXPECT_NE(std::find(soup.Octree.SphereCandidates().begin(), soup.Octree.SphereCandidates().end(), collapsed),
              soup.Octree.SphereCandidates().end());
    ExpectConsistent(soup);
}

TEST(MeshOctreeTest, UpdateMovesTrianglesBetweenLeaves) {
    Soup soup = Row(400);
    soup.Build();
    const MeshOctree::Node* before = soup.Octree.LeafOf(0);
    // Move triangle 0 just above triangle 390, well inside the root's cell.
    soup.Move(0, {390, 0, 0.2f});
    soup.Octree.Update({0});
    const MeshOctree::Node* after = soup.Octree.LeafOf(0);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_TRUE(after->Cell.Contains(soup.Centers[0]));
    ExpectConsistent(soup);
    const auto hit = Cast(soup, {{390.1f, 0.1f, 1}, {0, 0, -1}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Face, 0u);
}

TEST(MeshOctreeTest, UpdateGrowsBoundsInPlace) {
    Soup soup = Row(400);
    soup.Build();
    const MeshOctree::Node* before = soup.Octree.LeafOf(5);
    // Lift a corner of triangle 5 a little: its centre stays in its cell, the bounds grow.
    soup.Points[soup.Triangles[15]].z += 0.003f;
    soup.Refresh();
    soup.Octree.Update({5, 5});
    EXPECT_EQ(soup.Octree.LeafOf(5), before);
    ExpectConsistent(soup);
}

TEST(MeshOctreeTest, UpdateOutsideTheRootRebuilds) {
    Soup soup = Row(400);
    soup.Build();
    const MeshOctree::Node* oldRoot = soup.Octree.Root();
    soup.Move(7, {0, 1000, 0});
    // Listing a triangle twice, or one out of range, must not corrupt the leaves.
    soup.Octree.Update({7, 7, 9999});
    EXPECT_NE(soup.Octree.Root(), oldRoot);
    EXPECT_TRUE(soup.Octree.Root()->Cell.Contains(soup.Boxes[7]));
    ExpectConsistent(soup);
    std::size_t total = 0;
    for (std::uint32_t t = 0; t != soup.TriangleCount(); ++t) total += soup.Octree.LeafOf(t) != nullptr;
    EXPECT_EQ(total, 400u);
}

TEST(MeshOctreeTest, RepeatedUpdateOfAMovedTriangleKeepsLeavesIntact) {
    Soup soup = Row(400);
    soup.Build();
    soup.Move(3, {200, 0.1f, 0});
    soup.Octree.Update({3, 3, 4});
    ExpectConsistent(soup);
    std::size_t stored = 0;
    std::vector<const MeshOctree::Node*> stack{soup.Octree.Root()};
    while (!stack.empty()) {
        const MeshOctree::Node* n = stack.back();
        stack.pop_back();
        stored += n->Faces.size();
        if (!n->IsLeaf())
            for (const auto& child : n->Children) stack.push_back(child.get());
    }
    EXPECT_EQ(stored, 400u) << "each triangle stored exactly once";
}

TEST(MeshOctreeTest, UpdateOfManyTrianglesAtOnceKeepsEveryLeafIntact) {
    // Every other triangle of a long row moves across the row, some listed twice, so that the
    // refit takes many triangles out of and into the same leaves in one go.
    Soup soup = Row(4000);
    soup.Build();
    const MeshOctree::Node* root = soup.Octree.Root();
    IndexList changed;
    for (std::uint32_t t = 0; t < 4000; t += 2) {
        const Vector3 offset{static_cast<float>((7 * t) % 4000) - static_cast<float>(t), 0.1f, 0.05f};
        for (unsigned k = 0; k != 3; ++k) soup.Points[soup.Triangles[3 * t + k]] += offset;
        changed.push_back(t);
        if (t % 6 == 0) changed.push_back(t);
    }
    for (std::uint32_t t = 1; t < 4000; t += 10) changed.push_back(t);  // unmoved, in place
    soup.Refresh();
    soup.Octree.Update(changed);
    ASSERT_EQ(soup.Octree.Root(), root) << "a refit, not a rebuild";
    ExpectConsistent(soup);
    std::vector<int> stored(soup.TriangleCount(), 0);
    std::vector<const MeshOctree::Node*> stack{soup.Octree.Root()};
    while (!stack.empty()) {
        const MeshOctree::Node* n = stack.back();
        stack.pop_back();
        for (std::size_t k = 0; k != n->Faces.size(); ++k) {
            ++stored[n->Faces[k]];
            EXPECT_EQ(soup.Octree.LeafOf(n->Faces[k]), n);
        }
        if (!n->IsLeaf())
            for (const auto& child : n->Children) stack.push_back(child.get());
    }
    EXPECT_EQ(std::count(stored.begin(), stored.end(), 1), 4000) << "each triangle stored exactly once";
    for (std::uint32_t t = 0; t < 4000; t += 2) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(soup.Octree.LeafOf(t)->Cell.Contains(soup.Centers[t]));
    }
}

namespace {

bool HoldsBox(const Range3D& range, const Range3D& box) {
    return glm::all(glm::lessThanEqual(range.Min, box.Min)) && glm::all(glm::lessThanEqual(box.Max, range.Max));
}

bool HoldsPoint(const Range3D& cell, const Vector3& p) {
    return glm::all(glm::lessThanEqual(cell.Min, p)) && glm::all(glm::lessThan(p, cell.Max));
}


// The refit must give the tree of taking the list in order, one entry at a time: the leaves'
// lists in the same order, and every node's bounds the same values. The model below does just
// that, on a copy of the tree's lists and bounds; the points must have moved already. The refit
// runs in an arena of `threads`, which sets how many owners share the leaves out.
// Returns how many entries moved a triangle to another leaf.
std::size_t ExpectTheTreeOfTakingTheListInOrder(Soup& soup, const IndexList& changed, int threads) {
    std::map<const MeshOctree::Node*, std::vector<std::uint32_t>> faces;
    std::map<const MeshOctree::Node*, Range3D> bounds;
    std::vector<const MeshOctree::Node*> leafOf(soup.TriangleCount(), nullptr);
    for (std::vector<const MeshOctree::Node*> stack{soup.Octree.Root()}; !stack.empty();) {
        const MeshOctree::Node* n = stack.back();
        stack.pop_back();
        bounds[n] = n->Bounds;
        faces[n] = n->Faces;
        for (const std::uint32_t t : n->Faces) leafOf[t] = n;
        if (!n->IsLeaf())
            for (const auto& child : n->Children) stack.push_back(child.get());
    }
    auto grow = [&](const MeshOctree::Node* n, const Range3D& box) {
        for (; n != nullptr && !HoldsBox(bounds[n], box); n = n->Parent) bounds[n] = Math::PlainJoin(bounds[n], box);
    };
    auto deepest = [&](const Vector3& center) -> const MeshOctree::Node* {
        const MeshOctree::Node* n = soup.Octree.Root();
        if (!HoldsPoint(n->Cell, center)) return nullptr;
        while (!n->IsLeaf()) {
            const MeshOctree::Node* next = nullptr;
            for (const auto& child : n->Children)
                if (HoldsPoint(child->Cell, center)) next = child.get();
            if (next == nullptr) break;
            n = next;
        }
        return n;
    };

    std::vector<std::uint32_t> moved;
    for (const std::uint32_t t : changed) {
        if (HoldsPoint(leafOf[t]->Cell, soup.Centers[t]))
            grow(leafOf[t], soup.Boxes[t]);
        else
            moved.push_back(t);
    }
    std::vector<const MeshOctree::Node*> previous;
    for (const std::uint32_t t : moved) {
        const MeshOctree::Node* leaf = leafOf[t];
        previous.push_back(leaf);
        if (leaf == nullptr) continue;
        std::vector<std::uint32_t>& list = faces[leaf];
        *std::find(list.begin(), list.end(), t) = list.back();
        list.pop_back();
        leafOf[t] = nullptr;
    }
    for (std::size_t i = 0; i != moved.size(); ++i) {
        if (previous[i] == nullptr) continue;
        const std::uint32_t t = moved[i];
        const MeshOctree::Node* target = deepest(soup.Centers[t]);
        if (target != nullptr) grow(target, soup.Boxes[t]);
        if (target == nullptr || !target->IsLeaf()) {
            target = previous[i];
            grow(target, soup.Boxes[t]);
        }
        faces[target].push_back(t);
        leafOf[t] = target;
    }
    EXPECT_GT(moved.size(), 500u);

    const MeshOctree::Node* root = soup.Octree.Root();
    tbb::task_arena arena(threads);
    arena.execute([&] { soup.Octree.Update(changed); });
    if (soup.Octree.Root() != root) {
        ADD_FAILURE() << "a refit, not a rebuild";
        return moved.size();
    }
    ExpectConsistent(soup);
    for (const auto& [node, list] : faces) {
        EXPECT_EQ(node->Faces, list);
        EXPECT_EQ(node->Bounds.Min, bounds[node].Min);
        EXPECT_EQ(node->Bounds.Max, bounds[node].Max);
    }
    return moved.size();
}

}  // namespace

TEST(MeshOctreeTest, UpdateGivesTheTreeOfTakingTheListInOrder) {
    Soup soup = Row(4000);
    soup.Build();
    // Many triangles of few leaves move, some listed twice, some far, some by a hair (their boxes
    // leave the leaf's bounds while their centres stay), some not at all.
    IndexList changed;
    for (std::uint32_t t = 0; t < 4000; t += 3) {
        const float along = t % 2 == 0 ? static_cast<float>((11 * t) % 4000) - static_cast<float>(t) : 0.002f;
        for (unsigned k = 0; k != 3; ++k)
            soup.Points[soup.Triangles[3 * t + k]] += Vector3{along, 0.02f * static_cast<float>(t % 5), 0.05f};
        changed.push_back(t);
        if (t % 9 == 0) changed.push_back(t);
    }
    for (std::uint32_t t = 1; t < 4000; t += 7) changed.push_back(t);
    soup.Refresh();
    ExpectTheTreeOfTakingTheListInOrder(soup, changed, 4);
}

namespace {

// A wavy unit sheet of side x side small triangles.
Soup Sheet(std::uint32_t side) {
    Soup soup;
    for (std::uint32_t y = 0; y != side; ++y)
        for (std::uint32_t x = 0; x != side; ++x) {
            const float u = static_cast<float>(x) / side, v = static_cast<float>(y) / side, d = 0.6f / side;
            const float z = 0.2f * std::sin(9.0f * u) * std::cos(7.0f * v);
            soup.AddTriangle({u, v, z}, {u + d, v, z}, {u, v + d, z + 0.1f * d});
        }
    return soup;
}

// Bends the points about the y axis, as a bend slider does.
void Bend(Soup& soup) {
    for (Vector3& p : soup.Points) {
        const float angle = 0.08f * p.x;
        p = Vector3{std::sin(angle) / 0.08f, p.y, p.z + (1.0f - std::cos(angle)) / 0.08f};
    }
    soup.Refresh();
}

}  // namespace

// A sheet bent a little, as a slider does it: tens of thousands of triangles move, most into a
// neighbouring leaf, enough for the refit to share the leaves out among its owners; over a tree of
// a few thousand nodes, the owners' blocks of leaves border each other everywhere and triangles
// cross from one owner to another.
TEST(MeshOctreeTest, UpdateAfterABendGivesTheTreeOfTakingTheListInOrder) {
    for (const int threads : {1, 2, 7, 12}) {
        SCOPED_TRACE(threads);
        Soup soup = Sheet(256);
        soup.Build();
        // Every triangle listed, some twice and in the wrong order, and the list's last entries
        // are every hundredth one again.
        IndexList changed;
        for (std::uint32_t t = 0; t != soup.TriangleCount(); ++t) {
            changed.push_back(t);
            if (t % 97 == 0) changed.insert(changed.end() - 3 * (changed.size() > 3), t);
        }
        for (std::uint32_t t = 0; t < soup.TriangleCount(); t += 100) changed.push_back(t);
        Bend(soup);
        EXPECT_GT(ExpectTheTreeOfTakingTheListInOrder(soup, changed, threads), 20'000u);
    }
}

// The rebuild inside a refit makes a new tree; the next refit must follow that tree's cells, not
// the old one's.
TEST(MeshOctreeTest, UpdateAfterARebuildFollowsTheNewTree) {
    Soup soup = Sheet(160);
    soup.Build();
    const IndexList all = AllIndices(soup.TriangleCount());
    for (Vector3& p : soup.Points) p = 4.0f * p + Vector3{3.0f, 0.0f, 0.0f};
    soup.Refresh();
    const MeshOctree::Node* oldRoot = soup.Octree.Root();
    soup.Octree.Update(all);
    ASSERT_NE(soup.Octree.Root(), oldRoot) << "the sheet left the root's cell: a rebuild";
    ExpectConsistent(soup);
    for (Vector3& p : soup.Points) p.x += 0.1f * p.y;  // a shear that stays in the new root's cell
    soup.Refresh();
    EXPECT_GT(ExpectTheTreeOfTakingTheListInOrder(soup, all, 4), 5'000u);
}
