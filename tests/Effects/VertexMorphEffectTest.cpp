/*
 * Checks a layer that stores one displacement per vertex and adds it, scaled by the influence, to
 * the mesh. The tests write into the morph array in place, mark the attribute as changed and
 * process changes, and then read the deformed positions. Binding decides the array's length:
 * moving to another stack or reloading the mesh keeps the entries if the vertex count is the same
 * and zeroes them otherwise. The layer also works with global tool state, letting go of the active
 * tool on deletion and rebuilding the octree only in deraro mode.
 */
#include "Effects/VertexMorphEffect.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "MeshEffectFixture.h"
#include "Support/FakeTool.h"
#include "Tools/DeraroTool.h"
#include "Tools/DeraroToolState.h"
#include "Tools/ToolManager.h"

using namespace Plastivox;
using namespace Plastivox::EffectTest;

namespace {

// A unit cube's corners: 8 vertices, 12 triangles.
const std::vector<Vector3> kCube{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Two triangles for each side, wound so that normals point outwards: 0, 2, 1 on the side z = 0
// gives a normal along -Z.
const std::vector<Face> kCubeFaces{{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                   {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {0, 4, 7}, {0, 7, 3}};
const std::vector<Vector3> kTriangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

class VertexMorphEffectTest : public MeshEffectTest {
protected:
    // ToolMap holds plain pointers to tools that live in the test body and are gone by now, so it
    // is emptied before the base class tears down the scene.
    void TearDown() override {
        DeraroModeActive = false;
        ToolMap.clear();
        ActiveToolId = 0;
        MeshEffectTest::TearDown();
    }

    // Refers to the layer's own array, so writing through it changes the layer. Fetch it again
    // after a move or a reload, which can change its length.
    static MeshProperty3& Morph(VertexMorphEffect& layer) {
        MeshProperty3* morph = layer.GetMorph();
        EXPECT_NE(morph, nullptr);
        return *morph;
    }
    // Writes morph entries as the deraro tool does: in place, then flags the layer.
    static void Write(VertexMorphEffect& layer, const std::vector<std::pair<std::uint32_t, Vector3>>& entries) {
        MeshProperty3& morph = Morph(layer);
        // Replaces the listed entries and leaves the others as they were, so displacements from
        // earlier calls stay in force.
        for (const auto& [i, d] : entries) morph[i] = d;
        // Writing through the reference bypasses the attribute's Set, so the change has to be
        // flagged by hand before it is processed.
        layer.Attributes().Get(VertexMorphEffect::MorphKey).MarkChanged();
        Registry::ProcessChanges();
    }
};

}  // namespace

TEST_F(VertexMorphEffectTest, BrushAttributesStartFromTheBrushSettings) {
    // The brush radius is a global. It is put back as soon as the layer exists, so finding 12.5
    // below shows that the layer took its own copy when it was created.
    const float radius = BrushRadius;
    BrushRadius = 12.5f;
    MeshItem* mesh = AddMesh(kCube, kCubeFaces);
    auto* layer = AddEffect<VertexMorphEffect>(AddStack(mesh), "Deraro Layer");
    BrushRadius = radius;
    EXPECT_EQ(layer->TypeName, "VertexMorphEffect");
    EXPECT_EQ(layer->Name, "Deraro Layer (1)");
    const Attribute& r = layer->Attributes().Get(VertexMorphEffect::RadiusKey);
    EXPECT_EQ(r.Get<Float>(), 12.5f);
    EXPECT_EQ(r.Default.Get<Float>().Data, 12.5f);
    EXPECT_EQ(layer->Attributes().Get(VertexMorphEffect::StrengthKey).Get<Float>(), BrushStrength);
    EXPECT_EQ(layer->Attributes().Get(VertexMorphEffect::SpacingKey).GetMeta<Float>("min")->Data, 0.0001f);
    EXPECT_EQ(layer->Attributes().Get(VertexMorphEffect::BrushKey).Get<Choice>().Options.size(), 10u);

    // Radius, strength, spacing and brush are attributes of the layer but are hidden, so they must
    // not turn up in this list.
    std::vector<std::string> visible;
    for (const Attribute& record : layer->Attributes())
        if (!record.Hidden) visible.push_back(record.Name);
    EXPECT_EQ(visible, (std::vector<std::string>{"Influence", "ReferenceItem", "Morph"}));
}

TEST_F(VertexMorphEffectTest, MorphIsTheDisplacement) {
    MeshItem* mesh = AddMesh(kCube, kCubeFaces);
    auto* layer = AddEffect<VertexMorphEffect>(AddStack(mesh), "Deraro Layer");
    ASSERT_EQ(Morph(*layer).Size(), 8u);
    EXPECT_EQ(Deformed(*mesh), kCube) << "a fresh layer moves nothing";

    Write(*layer, {{2, {0, 0, 0.5f}}, {7, {-1, 2, 0}}});
    std::vector<Vector3> expected = kCube;
    expected[2] += Vector3{0, 0, 0.5f};
    expected[7] += Vector3{-1, 2, 0};
    EXPECT_EQ(Deformed(*mesh), expected);

    SetFloat(*layer, EffectItem::InfluenceKey, 0.5f);
    // Built from the cube again, because the layer displaces the rest positions and not its
    // previous result. At half influence (-1, 2, 0) becomes (-0.5, 1, 0).
    expected = kCube;
    expected[2] += Vector3{0, 0, 0.25f};
    expected[7] += Vector3{-0.5f, 1, 0};
    EXPECT_EQ(Deformed(*mesh), expected);

    // A morph entry that is not a number leaves its vertex where it is.
    Write(*layer, {{7, {std::numeric_limits<float>::quiet_NaN(), 0, 0}}});
    // An exact comparison is enough here: a NaN that reached the position would not equal
    // anything.
    EXPECT_EQ(Deformed(*mesh)[7], kCube[7]);
}

TEST_F(VertexMorphEffectTest, MorphKeptForTheSameCountAndZeroedForAnother) {
    MeshItem* first = AddMesh(kCube, kCubeFaces, "First");
    MeshItem* second = AddMesh(kCube, kCubeFaces, "Second");
    MeshItem* third = AddMesh(kTriangle, {{0, 1, 2}}, "Third");
    DeformStack* secondStack = AddStack(second);
    DeformStack* thirdStack = AddStack(third);
    auto* layer = AddEffect<VertexMorphEffect>(AddStack(first), "Deraro Layer");
    Write(*layer, {{1, {0, 3, 0}}});

    // Another mesh of 8 vertices: the morph goes along unchanged.
    ASSERT_TRUE(Registry::Reparent(layer, secondStack));
    Registry::ProcessChanges();
    ASSERT_EQ(Morph(*layer).Size(), 8u);
    EXPECT_EQ(Morph(*layer)[1], (Vector3{0, 3, 0}));
    EXPECT_EQ(Deformed(*second)[1], (kCube[1] + Vector3{0, 3, 0}));
    EXPECT_EQ(Deformed(*first), kCube) << "the first mesh lost its layer";

    // A mesh of 3 vertices: zeros of the new length, now last in the attribute order.
    ASSERT_TRUE(Registry::Reparent(layer, thirdStack));
    Registry::ProcessChanges();
    ASSERT_EQ(Morph(*layer).Size(), 3u);
    for (std::size_t i = 0; i != 3; ++i) EXPECT_EQ(Morph(*layer)[i], Vector3{0.0f});
    EXPECT_EQ(Deformed(*third), kTriangle);
    EXPECT_EQ(layer->Attributes().Entries.back().first, VertexMorphEffect::MorphKey.Id);

    // The mesh itself reloaded: the same count keeps the morph, another count zeroes it.
    Write(*layer, {{0, {1, 1, 1}}});
    // Vertices 1 and 2 move but the count stays 3. Entries go by index, so a changed shape alone
    // doesn't clear them.
    Load(*third, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
    ASSERT_EQ(Morph(*layer).Size(), 3u);
    EXPECT_EQ(Morph(*layer)[0], (Vector3{1, 1, 1}));
    Load(*third, kCube, kCubeFaces);
    ASSERT_EQ(Morph(*layer).Size(), 8u);
    for (std::size_t i = 0; i != 8; ++i) EXPECT_EQ(Morph(*layer)[i], Vector3{0.0f});
    EXPECT_EQ(Deformed(*third), kCube);
}

TEST_F(VertexMorphEffectTest, RefusesAnythingButABoundStack) {
    MeshItem* mesh = AddMesh(kCube, kCubeFaces);
    auto* layer = new VertexMorphEffect(Registry::SceneRoot, "Deraro Layer");
    Registry::AddItem(layer, false);
    // A stack under the scene root belongs to no mesh, so there is no vertex count to size a morph
    // by.
    auto* unbound = new DeformStack(Registry::SceneRoot, "Deform Stack");
    Registry::AddItem(unbound, false);
    EXPECT_FALSE(Registry::Reparent(layer, unbound));
    // Directly under a mesh is refused too, even though the mesh has vertices: the parent must be
    // a stack.
    EXPECT_FALSE(Registry::Reparent(layer, mesh));
    EXPECT_EQ(layer->GetMorph(), nullptr) << "nothing changes on a refused move";
    // The move onto the current parent before any stack accepted it changes nothing either.
    EXPECT_TRUE(layer->AcceptParent(Registry::SceneRoot, Registry::SceneRoot));
    EXPECT_EQ(layer->GetMorph(), nullptr);
}

// Once bound, a move onto the same stack keeps the morph and flags it again for the deraro
// tool, which rebuilds the mesh's octree from it.
TEST_F(VertexMorphEffectTest, MoveOntoTheSameStackKeepsAndFlagsTheMorph) {
    MeshItem* mesh = AddMesh(kCube, kCubeFaces);
    DeformStack* stack = AddStack(mesh);
    auto* layer = AddEffect<VertexMorphEffect>(stack, "Deraro Layer");
    Write(*layer, {{2, {0, 0, 1}}});
    Registry::ProcessChanges();
    // The flag must be down first, or the check after the move could pass on what Write left
    // behind.
    ASSERT_FALSE(layer->Attributes().Get(VertexMorphEffect::MorphKey).Changed);
    // Called directly with no ProcessChanges after it, so the flag it raises is still there to
    // read.
    EXPECT_TRUE(layer->AcceptParent(stack, stack));
    EXPECT_TRUE(layer->Attributes().Get(VertexMorphEffect::MorphKey).Changed);
    ASSERT_EQ(Morph(*layer).Size(), 8u);
    EXPECT_EQ(Morph(*layer)[2], (Vector3{0, 0, 1}));
}

TEST_F(VertexMorphEffectTest, DeletingALayerLetsGoOfTheDeraroTool) {
    MeshItem* mesh = AddMesh(kCube, kCubeFaces);
    auto* layer = AddEffect<VertexMorphEffect>(AddStack(mesh), "Deraro Layer");
    DeraroTool deraro;
    FakeTool move{"Move"};
    ToolMap.insert({move.Id, &move});
    ToolMap.insert({deraro.Id, &deraro});

    // CanDelete does more than answer. With the deraro tool active it also resets ActiveToolId to
    // 0, while any other tool, such as this one, is left alone.
    SetActiveTool(move.Id);
    EXPECT_TRUE(layer->CanDelete());
    EXPECT_EQ(ActiveToolId, move.Id) << "another tool stays active";

    SetActiveTool(deraro.Id);
    EXPECT_TRUE(layer->CanDelete());
    EXPECT_EQ(ActiveToolId, 0u);
}

TEST_F(VertexMorphEffectTest, OctreeRebuiltOnlyWhileDeraroing) {
    MeshItem* mesh = AddMesh(kCube, kCubeFaces);
    auto* layer = AddEffect<VertexMorphEffect>(AddStack(mesh), "Deraro Layer");
    // The root's address serves as the mark of one build of the octree. Only the address is
    // compared later; the node itself is not read after a rebuild.
    const MeshOctree::Node* root = mesh->Octree().Root();
    ASSERT_NE(root, nullptr);
    Write(*layer, {{0, {0, 0, 0.1f}}});
    EXPECT_EQ(mesh->Octree().Root(), root) << "deraro mode off: no rebuild";
    DeraroModeActive = true;
    Write(*layer, {{0, {0, 0, 0.2f}}});
    EXPECT_NE(mesh->Octree().Root(), root);
    // The ray goes down the middle of the cube and meets the side z = 1, whose corners the morph
    // left alone.
    EXPECT_NE(mesh->IntersectRay(Ray{{0.5f, 0.5f, 5.0f}, {0, 0, -1}}), std::nullopt) << "the new index answers";
}
