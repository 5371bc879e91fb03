// SceneItemTest.cpp: items, the scene root and the hierarchy operations.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Items/ShapeCanvas.h"
#include "Items/Units.h"
#include "SceneModelFixture.h"

namespace Plastivox {
namespace {

using SceneTest::TestItem;

// The items here are built with new and never registered, so the tests look at the tree and the
// items alone. The constructor links an item under the root as its last child; from then on its
// parent owns it, and the fixture's next new scene frees what a test leaves behind. AddChild then
// moves an item under another parent, MoveChildBefore reorders siblings, and DeleteChild destroys
// a whole subtree. Refused moves are checked by reading the links again, which must be as they
// were.
class SceneItemTest : public SceneTest::SceneModelTest {};

// Counts destructions of the items of a subtree.
class DyingItem : public TestItem {
public:
    DyingItem(Scene* scene, std::string name, int* deaths) : TestItem(scene, std::move(name)), mDeaths{deaths} {}
    // Runs once for each item, so the shared counter shows how many items of a subtree were really
    // destroyed.
    ~DyingItem() override { ++*mDeaths; }

private:
    int* mDeaths;
};

TEST_F(SceneItemTest, NewItemHasTheTenTransformAttributesFirst) {
    auto* item = new TestItem(Root(), "Item");
    struct Expected {
        const char* Name;
        float Value;
        int Units;
    };
    // Scales are stored as factors: 1 is the full size, although the unit is Percent.
    const Expected expected[] = {{"PositionX", 0, Units::Distance}, {"PositionY", 0, Units::Distance},
                                 {"PositionZ", 0, Units::Distance}, {"RotationH", 0, Units::Degrees},
                                 {"RotationP", 0, Units::Degrees},  {"RotationB", 0, Units::Degrees},
                                 {"ScaleX", 1, Units::Percent},     {"ScaleY", 1, Units::Percent},
                                 {"ScaleZ", 1, Units::Percent}};
    // One iterator walks the records in the order they were added: the choice, the nine numbers,
    // then the subclass's own attribute.
    auto record = item->Attributes().begin();
    EXPECT_EQ(record->Name, "TransformCoordinates");
    EXPECT_TRUE(record->Hidden);
    EXPECT_EQ(record->Get<Choice>().Selected, 1);
    EXPECT_STREQ(record->Get<Choice>().Options.at(1), "Local");
    EXPECT_TRUE(*record->GetMeta<bool>("separator"));
    for (const Expected& e : expected) {
        // Advanced before the checks, so the first round skips the choice and the last one leaves
        // the iterator on ScaleZ, where the code after the loop goes on.
        ++record;
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(record->Name, e.Name);
        EXPECT_EQ(record->Get<Float>(), e.Value);
        EXPECT_EQ(*record->GetMeta<int>("units"), e.Units);
        EXPECT_FALSE(record->Hidden);
        // New attributes start out as changed, while the item's own flag, checked at the end,
        // starts as false.
        EXPECT_TRUE(record->Changed);
        // Owner is the address of the item's Id field, not a copy of the number.
        EXPECT_EQ(record->Owner, &item->Id);
        // No lower limit is stored, so a null pointer comes back instead of a value.
        EXPECT_EQ(record->GetMeta<Float>("min"), nullptr);
    }
    EXPECT_TRUE(*record->GetMeta<bool>("separator"));  // ScaleZ closes the group
    EXPECT_EQ((++record)->Name, "Target");             // the subclass's attributes follow
    EXPECT_EQ(item->TypeName, "TestItem");
    EXPECT_FALSE(item->Changed);
}

TEST_F(SceneItemTest, NewItemIsTheLastChildOfTheRoot) {
    auto* a = new TestItem(Root(), "A");
    auto* b = new TestItem(Root(), "B");
    EXPECT_EQ(Root()->GetFirstChild(), a);
    EXPECT_EQ(b->GetParent(), Root());
    EXPECT_EQ(Root()->LastChild(), b);
    EXPECT_EQ(a->GetNextSibling(), b);
}

TEST_F(SceneItemTest, CanvasesAreCreatedInOrder) {
    auto* item = new TestItem(Root(), "Item");
    std::vector<std::string> names;
    for (const auto& [name, canvas] : item->mCanvases) names.push_back(name);
    // This is the order of creation and not the alphabetical one, so the container has to keep
    // insertion order.
    EXPECT_EQ(names, (std::vector<std::string>{"HighlightBox", "Transform", "Custom"}));
    EXPECT_EQ(&item->GetCustomCanvas(), item->mCanvases.at("Custom").get());
    item->mCanvases.erase("Custom");
    EXPECT_EQ(item->GetCustomCanvas().ShapeCount(), 0u);  // inserted again when missing
}

TEST_F(SceneItemTest, ChildrenAndFirstChild) {
    auto* parent = new TestItem(Root(), "Parent");
    auto* a = new TestItem(Root(), "A");
    auto* b = new TestItem(Root(), "B");
    EXPECT_FALSE(parent->HasChildren());
    EXPECT_EQ(parent->GetFirstChild(), nullptr);
    // The items start under the root, so AddChild moves them. It returns the child it was given,
    // not the parent.
    EXPECT_EQ(parent->AddChild(a), a);
    parent->AddChild(b);
    EXPECT_TRUE(parent->HasChildren());
    EXPECT_EQ(parent->GetFirstChild(), a);
    EXPECT_EQ(a->GetParent(), parent);
}

TEST_F(SceneItemTest, AddChildRefusesCyclesAndTheCurrentParent) {
    auto* a = new TestItem(Root(), "A");
    auto* b = new TestItem(Root(), "B");
    a->AddChild(b);
    // Accepting this would make A and B each other's parent and cut both off from the root. The
    // call is ignored and both links stay.
    b->AddChild(a);  // a is b's ancestor
    EXPECT_EQ(a->GetParent(), Root());
    EXPECT_EQ(b->GetParent(), a);
    a->AddChild(a);
    EXPECT_EQ(a->GetParent(), Root());
}

TEST_F(SceneItemTest, MoveChildBefore) {
    auto* parent = new TestItem(Root(), "Parent");
    auto* a = new TestItem(Root(), "A");
    auto* b = new TestItem(Root(), "B");
    auto* c = new TestItem(Root(), "C");
    for (TestItem* child : {a, b, c}) parent->AddChild(child);
    // A null second argument means the end of the list: A, B, C becomes B, C, A.
    EXPECT_EQ(parent->MoveChildBefore(a, nullptr), parent);  // to the end
    EXPECT_EQ(parent->GetFirstChild(), b);
    EXPECT_EQ(c->GetNextSibling(), a);
    // An item placed before itself must keep its place; unlinking it first would lose the position
    // to insert at.
    parent->MoveChildBefore(c, c);  // nothing moves
    EXPECT_EQ(b->GetNextSibling(), c);
    // B, C, A becomes A, B, C again.
    parent->MoveChildBefore(a, b);
    EXPECT_EQ(parent->GetFirstChild(), a);
}

TEST_F(SceneItemTest, DestroyingAnItemDestroysItsSubtree) {
    int deaths = 0;
    auto* top = new DyingItem(Root(), "Top", &deaths);
    auto* child = new DyingItem(Root(), "Child", &deaths);
    auto* grandchild = new DyingItem(Root(), "Grandchild", &deaths);
    top->AddChild(child);
    child->AddChild(grandchild);
    auto* stranger = new TestItem(Root(), "Stranger");
    // Stranger is a child of the root, so Child has no right to destroy it.
    child->DeleteChild(stranger);  // not its child: nothing happens
    EXPECT_EQ(stranger->GetParent(), Root());
    Root()->DeleteChild(top);
    // Top, Child and Grandchild each died exactly once.
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(Root()->GetFirstChild(), stranger);
}

TEST_F(SceneItemTest, BoundingBoxesStartAtZero) {
    auto* item = new TestItem(Root(), "Item");
    // The qualified call bypasses TestItem's override, which would return its own Box instead of
    // the base class's value.
    EXPECT_EQ(item->SceneItem::GetBoundingBox().Min, Vector3(0.0f));
    EXPECT_EQ(item->SceneItem::GetBoundingBox().Max, Vector3(0.0f));
    EXPECT_EQ(item->mCachedBoundingBox.Max, Vector3(0.0f));
}

TEST_F(SceneItemTest, SceneIsTheUnmovableRoot) {
    auto* item = new TestItem(Root(), "Item");
    EXPECT_TRUE(Root()->IsScene());
    EXPECT_FALSE(item->IsScene());
    // The root refuses a parent from its own scene, which would turn the tree into a loop.
    EXPECT_FALSE(Root()->AcceptParent(nullptr, item));
    EXPECT_EQ(Root()->TypeName, "Scene");
    EXPECT_EQ(Root()->Name, "World");
    EXPECT_EQ(Root()->GetParent(), nullptr);
    // What keeps the root in place is AcceptParent; CanDelete doesn't refuse.
    EXPECT_TRUE(Root()->CanDelete());
}

}  // namespace
}  // namespace Plastivox
