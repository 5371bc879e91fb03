// RegistryTest.cpp: registration and unique names, the hierarchy walk, selection and flags,
// reparenting, deletion, references and new scenes.
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Animation/AnimationTracks.h"
#include "Animation/FrameDependentItems.h"
#include "SceneModelFixture.h"
#include "Tools/DeraroToolState.h"

namespace Plastivox {
namespace {

using SceneTest::TestItem;

// The tests call Registry's static functions on the fresh scene the fixture sets up, then read
// Registry's public sets and maps and the links between items. Items are built under the root by
// Named, which keeps the given name, or by the fixture's AddItem, which lets Registry pick a
// unique one; both register the item first and reparent it afterwards if a parent is given.
// Deletion takes two steps: ids go into PendingDelete, then DeleteItems handles them all. Where a
// test checks what one operation queues, it first calls ProcessChanges, so that ids queued by its
// own setup don't count.
class RegistryTest : public SceneTest::SceneModelTest {
protected:
    // (name, depth) of every visited item.
    static std::vector<std::pair<std::string, std::size_t>> Walk(AbstractItem* start = nullptr) {
        std::vector<std::pair<std::string, std::size_t>> visited;
        // The depth is counted from the start item, whose direct children get 1; the start item
        // itself is not visited. A null start walks the whole scene.
        Registry::ForEachItem([&](SceneItem* item, std::size_t& depth, bool&) {
            visited.emplace_back(item->Name, depth);
            // True lets the walk go down into the item's children, so no subtree is left out.
            return true;
        }, start);
        return visited;
    }

    // The true argument makes AddItem keep the name as given, even if it is a duplicate. A
    // reparented item goes to the end of its new parent's children, so the order of the Named
    // calls sets the sibling order that the tests expect.
    TestItem* Named(const std::string& name, SceneItem* parent = nullptr) {
        auto* item = new TestItem(Root(), name, &UpdateLog);
        Registry::AddItem(item, true);
        if (parent) Registry::Reparent(item, parent);
        return item;
    }
};

// A track that animates nothing.
class IdleTrack : public AbstractAnimationTrack {
public:
    // The track is bound to an attribute of a live item, so a test that puts one into
    // AnimationTracks needs it removed together with that item.
    explicit IdleTrack(Attribute& attribute) : AbstractAnimationTrack{attribute} {}
    void StoreKey(const int&) override {}
    void Evaluate(const float&) override {}
    std::unique_ptr<AbstractKeyframe> NewKeyFromAttribute() override { return nullptr; }
};

class DyingItem : public TestItem {
public:
    DyingItem(Scene* scene, std::string name, int* deaths) : TestItem(scene, std::move(name)), mDeaths{deaths} {}
    // The counter belongs to the test, so it must outlive the item.
    ~DyingItem() override { ++*mDeaths; }

private:
    int* mDeaths;
};

TEST_F(RegistryTest, UniqueNamesAlwaysCarryASuffix) {
    // The first Cube gets a suffix too, although no other item has that name. GetUniqueName called
    // by itself, as with Sphere below, returns an unused name unchanged.
    EXPECT_EQ(AddItem("Cube")->Name, "Cube (1)");
    EXPECT_EQ(AddItem("Cube")->Name, "Cube (2)");
    EXPECT_EQ(AddItem("Cube")->Name, "Cube (3)");
    TestItem* kept = Named("Cube (1)");
    EXPECT_EQ(kept->Name, "Cube (1)");  // keep name: even when another item has it
    // The smallest free suffix: after deleting Cube (2) it is free again.
    Registry::PendingDelete.insert(Registry::FindByName("Cube (2)")->Id);
    // Cube (1) exists twice by now and Cube (3) once, so 2 is the only gap below 4.
    Registry::DeleteItems();
    EXPECT_EQ(AddItem("Cube")->Name, "Cube (2)");
    // A suffix already in the name is not parsed or counted up: the whole of "Cube (1)" is the
    // base and gets its own suffix.
    EXPECT_EQ(AddItem("Cube (1)")->Name, "Cube (1) (1)");
    EXPECT_EQ(Registry::GetUniqueName("Sphere"), "Sphere");
    // An empty name is a base like any other, which leaves the space and the suffix.
    EXPECT_EQ(AddItem("")->Name, " (1)");
}

TEST_F(RegistryTest, UniqueNamesLookAtNestedItemsToo) {
    TestItem* parent = Named("Parent");
    Named("Cube (1)", parent);
    Named("Cube", parent);
    // Both names are in use only below Parent. A search of the top level alone would find neither
    // and return plain "Cube"; the nested ones push the result to 2.
    EXPECT_EQ(Registry::GetUniqueName("Cube"), "Cube (2)");
}

TEST_F(RegistryTest, AddItemSelectsOnlyTheNewItemAndTellsEveryTool) {
    SceneTest::CountingTool select{"Select"}, move{"Move"};
    // ToolMap keeps pointers to these locals, which are gone when TearDown runs. That is why the
    // fixture empties the map before it makes its new scene: no tool is left to be notified.
    ToolMap.insert({select.Id, &select});
    ToolMap.insert({move.Id, &move});
    ActiveToolId = move.Id;
    TestItem* a = AddItem("A");
    TestItem* b = AddItem("B");
    // Adding B replaces the selection that adding A had made, so one id is left, not two.
    EXPECT_EQ(Registry::Selection.size(), 1u);
    EXPECT_TRUE(Registry::Selection.contains(b->Id));
    // Lower bounds, since one AddItem may notify more than once: two items give at least two
    // calls. Select hears of them without being the active tool, while Move, which is active, is
    // reactivated.
    EXPECT_GE(select.Notifications, 2);
    EXPECT_GE(move.Reactivations, 2);
    EXPECT_TRUE(SceneChanged);
    EXPECT_EQ(Registry::Find(a->Id), a);
    // Items of a kind come back in the order they were registered. A kind without items gives an
    // empty list.
    EXPECT_EQ(Registry::GetItemsOfKind(ItemKind::Null), (std::vector<SceneItem*>{a, b}));
    EXPECT_TRUE(Registry::GetItemsOfKind(ItemKind::Camera).empty());
}

TEST_F(RegistryTest, ActiveToolThatBecomesDisabledFallsBackToTheDefault) {
    SceneTest::CountingTool select{"Select"}, move{"Move"};
    ToolMap.insert({select.Id, &select});
    ToolMap.insert({move.Id, &move});
    DefaultToolId = select.Id;
    ActiveToolId = move.Id;
    // Disabling the tool changes nothing by itself; the switch to the default comes with the item
    // and selection calls that follow.
    move.Enabled = false;
    Registry::Select(AddItem("A")->Id);
    EXPECT_EQ(ActiveToolId, select.Id);
    // AddItem and Select both change the selection, yet the switch happens once: after it the
    // active tool is Select, which is enabled.
    EXPECT_EQ(move.Deactivations, 1);
    EXPECT_EQ(select.Activations, 1);
}

TEST_F(RegistryTest, ForEachItemWalksInPreOrder) {
    TestItem* a = Named("A");
    TestItem* a1 = Named("A1", a);
    Named("A1a", a1);
    Named("A2", a);
    TestItem* b = Named("B");
    Named("B1", b);
    using Visits = std::vector<std::pair<std::string, std::size_t>>;
    // Each item comes before its children, and a subtree is finished before the next sibling: A1a
    // at depth 3 comes before A2 at depth 2. Top-level items have depth 1.
    EXPECT_EQ(Walk(), (Visits{{"A", 1}, {"A1", 2}, {"A1a", 3}, {"A2", 2}, {"B", 1}, {"B1", 2}}));
    // From an item: only its descendants, never its siblings.
    EXPECT_EQ(Walk(a), (Visits{{"A1", 1}, {"A1a", 2}, {"A2", 1}}));
    // A2 is A1's next sibling and must not show up here. The walk has to end at the start item's
    // subtree instead of following sibling links out of it.
    EXPECT_EQ(Walk(a1), (Visits{{"A1a", 1}}));
    EXPECT_TRUE(Walk(b->GetFirstChild()).empty());
}

TEST_F(RegistryTest, ForEachItemSkipsSubtreesAndStops) {
    TestItem* a = Named("A");
    Named("A1", a);
    Named("B");
    Named("C");
    std::vector<std::string> visited;
    Registry::ForEachItem([&](SceneItem* item, std::size_t&, bool&) {
        visited.push_back(item->Name);
        // False only skips the children: A1 is missing from the list, but the walk goes on to A's
        // siblings B and C.
        return item->Name != "A";  // skip A's subtree
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"A", "B", "C"}));
    visited.clear();
    Registry::ForEachItem([&](SceneItem* item, std::size_t&, bool& stop) {
        visited.push_back(item->Name);
        // Stop ends the whole walk after the current item, so B is still recorded and C is never
        // reached. The false returned below keeps A1 out as well.
        stop = item->Name == "B";
        return false;
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"A", "B"}));
}

TEST_F(RegistryTest, ReparentMovesToTheEndAndQueuesBothParents) {
    TestItem* p = Named("P");
    TestItem* q = Named("Q");
    TestItem* child = Named("Child", p);
    TestItem* other = Named("Other", q);
    // Empties the queue, so that the ids found below come from the Reparent call alone.
    Registry::ProcessChanges();
    EXPECT_TRUE(Registry::Reparent(child, q));
    EXPECT_EQ(child->GetParent(), q);
    // Q already holds Other, so Child is placed after it and Other stays first.
    EXPECT_EQ(q->GetFirstChild(), other);
    EXPECT_EQ(other->GetNextSibling(), child);
    // The old parent is queued as well as the new one, since both lists of children have changed.
    for (TestItem* item : {child, p, q}) EXPECT_TRUE(Registry::ChangeQueue.contains(item->Id)) << item->Name;
    // The same parent again is accepted (the outliner reorders with it).
    EXPECT_TRUE(Registry::Reparent(child, q));
}

TEST_F(RegistryTest, ReparentRefusedByTheItemChangesNothing) {
    TestItem* p = Named("P");
    TestItem* child = Named("Child");
    // This hook is asked by AcceptParent before a move. It is set after Named has placed the item,
    // so it affects only the call below.
    child->AcceptsParent = [](AbstractItem*, AbstractItem*) { return false; };
    EXPECT_FALSE(Registry::Reparent(child, p));
    EXPECT_EQ(child->GetParent(), Root());
}

TEST_F(RegistryTest, ReparentUnderItsOwnDescendantFails) {
    TestItem* a = Named("A");
    TestItem* b = Named("B", a);
    TestItem* c = Named("C", b);
    // With the queue empty here, the last check can show that the two failed calls queued nothing.
    Registry::ProcessChanges();
    // The chain is A, B, C. Putting A under C would close it into a loop that the root no longer
    // reaches. The next call is the shortest such loop, an item under itself.
    EXPECT_FALSE(Registry::Reparent(a, c));
    EXPECT_FALSE(Registry::Reparent(a, a));
    EXPECT_EQ(a->GetParent(), Root());
    EXPECT_EQ(c->GetParent(), b);
    EXPECT_EQ(a->AcceptCalls, 0);  // not even asked: it would note a move that never happens
    EXPECT_TRUE(Registry::ChangeQueue.empty());
}

TEST_F(RegistryTest, DeletedItemsChildrenMoveUp) {
    TestItem* grand = Named("Grand");
    TestItem* parent = Named("Parent", grand);
    TestItem* sibling = Named("Sibling", grand);
    TestItem* child = Named("Child", parent);
    const std::uint64_t childId = child->Id;
    Registry::ProcessChanges();
    // Selected on purpose, so that the empty Selection below shows that deletion also drops the id
    // from there.
    Registry::Select(parent->Id);
    Registry::PendingDelete.insert(parent->Id);
    Registry::DeleteItems();
    EXPECT_EQ(Registry::Find(childId), child);
    // Child goes to the deleted item's own parent, one level up, and not to the scene root.
    EXPECT_EQ(child->GetParent(), grand);
    EXPECT_EQ(sibling->GetNextSibling(), child);  // last in the parent's list
    EXPECT_TRUE(Registry::ChangeQueue.contains(childId));
    EXPECT_TRUE(Registry::ChangeQueue.contains(grand->Id));
    EXPECT_TRUE(Registry::Selection.empty());
    EXPECT_TRUE(Registry::PendingDelete.empty());
    EXPECT_EQ(Registry::FindByName("Parent"), nullptr);
    // Grand, Sibling and Child are left: the deleted item is out of the list of its kind too.
    EXPECT_EQ(Registry::GetItemsOfKind(ItemKind::Null).size(), 3u);
    Registry::ProcessChanges();  // the queued id of the deleted parent is skipped
}

TEST_F(RegistryTest, ChildrenThatRefuseTheNewParentGoWithTheItem) {
    // A mesh's deform stack refuses the scene as its parent.
    TestItem* mesh = Named("Mesh");
    TestItem* stack = Named("Stack", mesh);
    TestItem* effect = Named("Effect", stack);
    TestItem* user = Named("User");
    // A reference has two halves: the id stored in the attribute, and the record under the
    // target's id that points back to this attribute. Deleting the target uses the record to find
    // the attribute and set its id to 0.
    user->Get(TestItem::TargetKey).Get<ItemId>() = effect->Id;
    Registry::AddReference(effect->Id, &user->Get(TestItem::TargetKey));
    // Mesh sits directly under the scene, so its children would move there. Stack refuses that and
    // is deleted with Mesh, and Effect goes along as part of its subtree.
    stack->AcceptsParent = [](AbstractItem*, AbstractItem* newParent) { return !newParent->IsScene(); };
    // Copied now because both items are freed by DeleteItems, and their ids are still needed for
    // the lookups after it.
    const std::uint64_t stackId = stack->Id, effectId = effect->Id;
    // Entered by hand, to show that deletion also clears this set, which lives outside Registry.
    FrameDependentItems.insert(effectId);
    Registry::PendingDelete.insert(mesh->Id);
    Registry::DeleteItems();
    EXPECT_EQ(Registry::Find(stackId), nullptr);
    EXPECT_EQ(Registry::Find(effectId), nullptr);
    EXPECT_EQ(Registry::GetItemsOfKind(ItemKind::Null), (std::vector<SceneItem*>{user}));
    // Effect was never in PendingDelete. An item deleted as part of a subtree must get the same
    // clean-up as one deleted by request: its references, its frame-dependent entry and the ids
    // that point to it.
    EXPECT_FALSE(Registry::References.contains(effectId));
    EXPECT_FALSE(FrameDependentItems.contains(effectId));
    EXPECT_EQ(user->Get(TestItem::TargetKey).Get<ItemId>(), 0u);
    EXPECT_EQ(Root()->GetFirstChild(), user);
}

TEST_F(RegistryTest, UndeletableItemsInARefusedSubtreeMoveToTheScene) {
    // A camera parented below a deform stack: deleting the mesh takes the stack, never the camera.
    TestItem* mesh = Named("Mesh");
    TestItem* stack = Named("Stack", mesh);
    TestItem* effect = Named("Effect", stack);
    TestItem* camera = Named("Camera", effect);
    TestItem* cameraChild = Named("Child", camera);
    TestItem* direct = Named("Direct", stack);
    stack->AcceptsParent = [](AbstractItem*, AbstractItem* newParent) { return !newParent->IsScene(); };
    // Direct refuses the scene just as Stack does, but it can't be deleted either. The two rules
    // conflict here, and the test settles which one wins.
    direct->AcceptsParent = stack->AcceptsParent;
    // Camera refuses deletion but accepts the scene as its parent, so it can be taken out of the
    // subtree before Effect and Stack are freed.
    camera->Deletable = false;
    direct->Deletable = false;
    const std::uint64_t stackId = stack->Id, directId = direct->Id;
    Registry::PendingDelete.insert(mesh->Id);
    Registry::DeleteItems();
    EXPECT_EQ(Registry::Find(stackId), nullptr);
    ASSERT_EQ(Registry::Find(camera->Id), camera);
    // Camera moves up past Effect, Stack and Mesh at once, since all three are deleted.
    EXPECT_EQ(camera->GetParent(), Root());
    EXPECT_EQ(cameraChild->GetParent(), camera);  // its subtree moves with it
    // One that refuses the scene as well goes with the subtree, as any refused child.
    EXPECT_EQ(Registry::Find(directId), nullptr);
}

TEST_F(RegistryTest, DeletingATargetClearsEveryRecordStillBoundToIt) {
    TestItem* material = Named("Material");
    TestItem* other = Named("Other");
    TestItem* meshA = Named("MeshA");
    TestItem* meshB = Named("MeshB");
    TestItem* meshC = Named("MeshC");
    // Three attributes are recorded under the one Material id, so deletion has to go through all
    // its records and not stop at the first.
    for (TestItem* mesh : {meshA, meshB, meshC}) {
        mesh->Get(TestItem::TargetKey).Get<ItemId>() = material->Id;
        Registry::AddReference(material->Id, &mesh->Get(TestItem::TargetKey));
    }
    // C is given another material meanwhile: it keeps that one.
    meshC->Get(TestItem::TargetKey).Get<ItemId>() = other->Id;
    // C is now recorded under Other, after an earlier record under Material. When Material is
    // deleted, the id the attribute holds at that time decides: it is Other's, so it must not be
    // cleared.
    Registry::AddReference(other->Id, &meshC->Get(TestItem::TargetKey));
    // Empties the queue, so that the checks at the end tell which meshes the deletion itself has
    // queued.
    Registry::ProcessChanges();
    Registry::PendingDelete.insert(material->Id);
    Registry::DeleteItems();
    EXPECT_EQ(meshA->Get(TestItem::TargetKey).Get<ItemId>(), 0u);
    EXPECT_EQ(meshB->Get(TestItem::TargetKey).Get<ItemId>(), 0u);
    EXPECT_EQ(meshC->Get(TestItem::TargetKey).Get<ItemId>(), other->Id);
    // A cleared id counts as a change of the attribute, and its owner is queued so that it updates
    // without the target. C lost nothing and stays out of the queue.
    EXPECT_TRUE(meshA->Get(TestItem::TargetKey).Changed);
    EXPECT_TRUE(Registry::ChangeQueue.contains(meshA->Id));
    EXPECT_TRUE(Registry::ChangeQueue.contains(meshB->Id));
    EXPECT_FALSE(Registry::ChangeQueue.contains(meshC->Id));
}

TEST_F(RegistryTest, DeletingAReferrerThenMovingOrDeletingItsTargetIsSafe) {
    // An effect refers to its reference null; the effect goes first.
    TestItem* null = Named("Ref");
    TestItem* effect = Named("Effect");
    effect->Get(TestItem::TargetKey).Get<ItemId>() = null->Id;
    // The record points into Effect's attributes. It has to go when Effect is freed, or a later
    // change to the null would follow it into freed memory.
    Registry::AddReference(null->Id, &effect->Get(TestItem::TargetKey));
    Registry::ProcessChanges();
    Registry::PendingDelete.insert(effect->Id);
    Registry::DeleteItems();
    EXPECT_FALSE(Registry::References.contains(null->Id));  // swept with the effect's records
    // Adds a null attribute under the same id, so the change and the deletion below also have to
    // cope with an entry that leads to no item.
    Registry::AddReference(null->Id, nullptr);
    null->Get(SceneItem::PositionXKey).Set<Float>(3.0f);
    Registry::ProcessChanges();  // no referrer to queue, nothing freed is read
    Registry::PendingDelete.insert(null->Id);
    Registry::DeleteItems();
    // The scene root is not counted among the Items, so the map is empty once both items are gone.
    EXPECT_TRUE(Registry::Items.empty());
}

TEST_F(RegistryTest, ItemsThatRefuseDeletionStay) {
    TestItem* camera = Named("Camera");
    camera->Deletable = false;
    Registry::Select(camera->Id);
    Registry::PendingDelete.insert(camera->Id);
    Registry::DeleteItems();
    EXPECT_EQ(Registry::Find(camera->Id), camera);
    // The refused item stays in the scene but still loses its selection. Its id leaves
    // PendingDelete as well, so a later DeleteItems won't try it again.
    EXPECT_TRUE(Registry::Selection.empty());
    EXPECT_TRUE(Registry::PendingDelete.empty());
}

TEST_F(RegistryTest, NewSceneFreesTheOldItemsAndEmptiesEverything) {
    int deaths = 0;
    auto* camera = new DyingItem(Root(), "Camera", &deaths);
    camera->Deletable = false;  // refuses deletion, so it goes with the old root
    Registry::AddItem(camera, false);
    auto* mesh = new DyingItem(Root(), "Mesh", &deaths);
    Registry::AddItem(mesh, false);
    // This and the next three steps put entries into Hidden, Expanded, AnimationTracks and
    // DeraroLayerByMesh. Without them the checks for empty containers would pass even if NewScene
    // cleared nothing.
    Registry::ToggleHidden(mesh->Id);
    Registry::ToggleExpanded(mesh->Id);
    AnimationTracks.emplace(TrackKey{mesh->Id, 1}, std::make_unique<IdleTrack>(mesh->Attributes().Get(SceneItem::PositionXKey)));
    DeraroLayerByMesh[mesh->Id] = 7;
    Scene* first = Registry::NewScene("First");
    Scene* second = Registry::NewScene("Second");
    EXPECT_NE(first, nullptr);
    // Both items die with the first NewScene, Camera included, although it refuses deletion. The
    // second call starts from an empty scene and must not raise the count.
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(Registry::SceneRoot, second);
    EXPECT_EQ(second->Name, "Second");
    EXPECT_FALSE(second->HasChildren());
    EXPECT_TRUE(Registry::Items.empty());
    EXPECT_TRUE(Registry::ItemsByKind.empty());
    EXPECT_TRUE(Registry::References.empty());
    for (const IdSet* set : {&Registry::Selection, &Registry::Expanded, &Registry::Disabled, &Registry::Hidden,
                             &Registry::Locked, &Registry::ChangeQueue, &Registry::QueuedThisRound, &Registry::PendingDelete})
        EXPECT_TRUE(set->empty());
    EXPECT_TRUE(AnimationTracks.empty());
    EXPECT_TRUE(DeraroLayerByMesh.empty());
}

TEST_F(RegistryTest, TogglesAndHierarchyFlags) {
    TestItem* a = Named("A");
    TestItem* a1 = Named("A1", a);
    Registry::ProcessChanges();
    // The setup has set this flag, so it is cleared to let the checks below see which toggles set
    // it.
    SceneChanged = false;
    Registry::ToggleExpanded(a->Id);
    // The second toggle takes the id out again, so Expanded ends up empty.
    Registry::ToggleExpanded(a->Id);
    EXPECT_TRUE(Registry::Expanded.empty());
    EXPECT_FALSE(SceneChanged);  // the outliner's own business
    Registry::ToggleDisabled(a->Id);
    EXPECT_TRUE(Registry::Disabled.contains(a->Id));
    // Disabling affects the item itself, so it is queued for an update and marks the scene as
    // changed, unlike expanding.
    EXPECT_TRUE(Registry::ChangeQueue.contains(a->Id));
    EXPECT_TRUE(SceneChanged);
    Registry::ToggleLocked(12345);  // a bare id is simply added
    EXPECT_TRUE(Registry::Locked.contains(12345));
    Registry::ExpandHierarchy(a->Id);
    EXPECT_TRUE(Registry::Expanded.contains(a1->Id));
    Registry::CollapseHierarchy(a->Id);
    EXPECT_TRUE(Registry::Expanded.empty());
    // Each Named call selects its new item, which leaves A1 selected. Clearing makes sure that
    // both ids found below come from SelectHierarchy.
    Registry::Selection.clear();
    Registry::SelectHierarchy(a->Id);
    // The item itself is selected along with its descendants, and iteration gives it first.
    EXPECT_EQ(std::vector<std::uint64_t>(Registry::Selection.begin(), Registry::Selection.end()),
              (std::vector<std::uint64_t>{a->Id, a1->Id}));
    Registry::SelectHierarchy(99);  // unknown: nothing
    // An unknown id also leaves the existing selection alone: A and A1 stay selected.
    EXPECT_EQ(Registry::Selection.size(), 2u);
    Registry::Deselect(a->Id);
    EXPECT_FALSE(Registry::Selection.contains(a->Id));
}

TEST_F(RegistryTest, FindByName) {
    TestItem* a = Named("A");
    EXPECT_EQ(Registry::FindByName("A"), a);
    // The comparison is case-sensitive, and a miss gives null.
    EXPECT_EQ(Registry::FindByName("a"), nullptr);
    // The constructor links the item under the root, which will free it, but AddItem is never
    // called. FindByName therefore covers registered items only, not everything in the tree.
    new TestItem(Root(), "Unregistered");
    EXPECT_EQ(Registry::FindByName("Unregistered"), nullptr);
}

}  // namespace
}  // namespace Plastivox
