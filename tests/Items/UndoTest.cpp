// UndoTest.cpp: undo and redo of single attribute edits, and entries that outlive their records.
#include <gtest/gtest.h>

#include "SceneModelFixture.h"

namespace Plastivox {
namespace {

using SceneTest::TestItem;

// Each test records an attribute's address with RecordUndo before changing it, then runs Undo and
// Redo and checks the value together with UndoStack and RedoStack. Undo moves an entry from the
// first stack to the second and Redo moves it back, while a new RecordUndo empties RedoStack. An
// entry is applied only while the record it was made for still exists, so deleted items, replaced
// records and discarded scenes must leave nothing to restore.
class UndoTest : public SceneTest::SceneModelTest {
protected:
    // Returns a reference into the record itself, so a test can assign through it without going
    // through Set<Float>.
    float& X(TestItem* item) { return item->FloatOf(SceneItem::PositionXKey); }
    Attribute* XRecord(TestItem* item) { return &item->Get(SceneItem::PositionXKey); }
};

TEST_F(UndoTest, UndoAndRedoOneEdit) {
    TestItem* item = AddItem("Item");
    Registry::ProcessChanges();
    // Must come before the edit: the entry keeps the value held at this moment, 0, and Undo can
    // put back only that.
    RecordUndo(XRecord(item));
    XRecord(item)->Set<Float>(5.0f);
    // Settles the edit first, so that the Changed flag and the queued id checked below come from
    // Undo and not from Set.
    Registry::ProcessChanges();
    Undo();
    EXPECT_EQ(X(item), 0.0f);
    EXPECT_TRUE(XRecord(item)->Changed);
    EXPECT_TRUE(Registry::ChangeQueue.contains(item->Id));
    EXPECT_TRUE(UndoStack.empty());
    ASSERT_EQ(RedoStack.size(), 1u);
    Registry::ProcessChanges();
    Redo();
    EXPECT_EQ(X(item), 5.0f);
    EXPECT_TRUE(Registry::ChangeQueue.contains(item->Id));
    EXPECT_EQ(UndoStack.size(), 1u);
    EXPECT_TRUE(RedoStack.empty());
}

TEST_F(UndoTest, TwoRecordsUndoInReverseOrderAndANewRecordClearsRedo) {
    TestItem* item = AddItem("Item");
    Attribute* y = &item->Get(SceneItem::PositionYKey);
    RecordUndo(XRecord(item));
    // x goes from 0 to 1 and y from 0 to 2. The first Undo must return y to 0 and leave x at 1;
    // the second returns x to 0.
    X(item) = 1.0f;
    RecordUndo(y);
    y->Get<Float>() = 2.0f;
    Undo();
    EXPECT_EQ(y->Get<Float>(), 0.0f);
    EXPECT_EQ(X(item), 1.0f);
    Undo();
    EXPECT_EQ(X(item), 0.0f);
    Undo();  // empty: nothing
    EXPECT_EQ(RedoStack.size(), 2u);
    RecordUndo(y);
    EXPECT_TRUE(RedoStack.empty());
    // With RedoStack cleared this does nothing, so x stays 0 instead of going back to 1.
    Redo();
    EXPECT_EQ(X(item), 0.0f);
}

TEST_F(UndoTest, ViewsAreNeverSavedButStillClearRedo) {
    TestItem* item = AddItem("Item");
    std::vector<Vector3> kernel(3);
    // The view only points at the three vectors owned by kernel, so it has no storage of its own
    // that an entry could keep.
    Attribute& view = item->Attributes().Add(AttributeKey{"Points"}, Attribute(MeshPropertyView3{kernel.data(), 3}));
    RecordUndo(XRecord(item));
    // Moves the x entry to RedoStack, giving the view's RecordUndo something to clear.
    Undo();
    ASSERT_EQ(RedoStack.size(), 1u);
    RecordUndo(&view);
    EXPECT_TRUE(UndoStack.empty());
    EXPECT_TRUE(RedoStack.empty());
}

TEST_F(UndoTest, ChoiceComesBackWithItsOptions) {
    TestItem* item = AddItem("Item");
    Attribute& coordinates = item->Get(SceneItem::TransformCoordinatesKey);
    RecordUndo(&coordinates);
    // Replaces the options as well as the selection, so restoring the index alone would leave
    // three options starting with "A".
    coordinates.Get<Choice>() = TChoice{2, {"A", "B", "C"}};
    Undo();
    EXPECT_EQ(coordinates.Get<Choice>().Selected, 1);
    ASSERT_EQ(coordinates.Get<Choice>().Options.size(), 2u);
    EXPECT_STREQ(coordinates.Get<Choice>().Options[0], "World");
    Redo();
    EXPECT_EQ(coordinates.Get<Choice>().Selected, 2);
}

TEST_F(UndoTest, EveryKeptKindRoundTrips) {
    TestItem* item = AddItem("Item");
    AttributeMap& map = item->Attributes();
    // These references stay in use while more attributes are added, so the map must keep its
    // records at fixed addresses as it grows.
    Attribute& flag = map.Add(AttributeKey{"Flag"}, Attribute(Boolean{false}));
    Attribute& count = map.Add(AttributeKey{"Count"}, Attribute(Integer{1}));
    Attribute& rgb = map.Add(AttributeKey{"Rgb"}, Attribute(ColorRgb{Color3{0.1f}}));
    Attribute& rgba = map.Add(AttributeKey{"Rgba"}, Attribute(ColorRgba{Color4{0.2f}}));
    Attribute& file = map.Add(AttributeKey{"File"}, Attribute(File{TFile{"a.obj", {"obj"}, "Object Files", "Object"}}));
    Attribute& target = item->Get(TestItem::TargetKey);
    Attribute& uv = map.Add(AttributeKey{"UV"}, Attribute(MeshProperty2{4}));
    for (Attribute* record : {&flag, &count, &rgb, &rgba, &file, &target, &uv}) RecordUndo(record);
    flag.Get<Boolean>() = true;
    count.Get<Integer>() = 9;
    rgb.Get<ColorRgb>() = Color3{1.0f};
    rgba.Get<ColorRgba>() = Color4{1.0f};
    file.Get<File>().Path = "b.obj";
    target.Get<ItemId>() = 1234;
    uv.Get<MeshProperty2>()[3] = Vector2{5.0f};
    // One Undo for each of the seven records listed above; adding a kind to that list means
    // raising this count too.
    for (int i = 0; i != 7; ++i) Undo();
    EXPECT_FALSE(flag.Get<Boolean>());
    EXPECT_EQ(count.Get<Integer>(), 1);
    EXPECT_EQ(rgb.Get<ColorRgb>(), Color3{0.1f});
    EXPECT_EQ(rgba.Get<ColorRgba>(), Color4{0.2f});
    EXPECT_EQ(file.Get<File>().Path, "a.obj");
    EXPECT_STREQ(file.Get<File>().Extensions.at(0), "obj");
    EXPECT_EQ(target.Get<ItemId>(), 0u);
    EXPECT_EQ(uv.Get<MeshProperty2>()[3], Vector2{0.0f});
    EXPECT_FALSE(Registry::References.contains(1234));  // an undone ItemId leaves references alone
}

TEST_F(UndoTest, MeshPropertyIsRestoredElementByElement) {
    TestItem* item = AddItem("Item");
    MeshProperty3 initial{1000};
    // Every element differs from its neighbours, so a restore that shifted, repeated or skipped
    // elements would show.
    for (std::size_t i = 0; i != 1000; ++i) initial[i] = Vector3{static_cast<float>(i)};
    Attribute& morph = item->Attributes().Add(AttributeKey{"Morph"}, Attribute(std::move(initial)));
    // Empties the queue of the new item, so the single entry expected at the end is the one Undo
    // adds.
    Registry::ProcessChanges();
    RecordUndo(&morph);
    auto& values = morph.Get<MeshProperty3>();
    for (std::size_t i = 0; i != 1000; ++i) values[i] = Vector3{-1.0f};
    Undo();
    const auto& restored = morph.Get<MeshProperty3>();
    ASSERT_EQ(restored.Size(), 1000u);
    for (std::size_t i = 0; i != 1000; ++i) ASSERT_EQ(restored[i], Vector3{static_cast<float>(i)});
    EXPECT_TRUE(morph.Changed);
    EXPECT_EQ(Registry::ChangeQueue.size(), 1u);
}

TEST_F(UndoTest, EntriesOfDeletedItemsAreDropped) {
    TestItem* survivor = AddItem("Survivor");
    TestItem* doomed = AddItem("Doomed");
    RecordUndo(XRecord(survivor));
    X(survivor) = 1.0f;
    RecordUndo(XRecord(doomed));
    Registry::PendingDelete.insert(doomed->Id);
    Registry::DeleteItems();
    // A new item may take the freed memory; the entry must still not write into it.
    TestItem* newcomer = AddItem("Newcomer");
    X(newcomer) = 7.0f;
    // The deleted item's entry lies on top of the stack. One call has to pass over it and still
    // undo the survivor's, and only the survivor's reaches RedoStack.
    Undo();  // drops the deleted item's entry and undoes the survivor's
    EXPECT_EQ(X(survivor), 0.0f);
    EXPECT_EQ(X(newcomer), 7.0f);
    EXPECT_TRUE(UndoStack.empty());
    EXPECT_EQ(RedoStack.size(), 1u);
}

TEST_F(UndoTest, EntriesOfRemovedRecordsAndOfOldScenesAreDropped) {
    TestItem* item = AddItem("Item");
    const AttributeKey morphKey{"Morph"};
    item->Attributes().Add(morphKey, Attribute(MeshProperty3{3}));
    RecordUndo(&item->Attributes().Get(morphKey));
    // Re-created for a mesh of another vertex count.
    item->Attributes().Remove(morphKey);
    // Same item and same key, but a new record with 5 elements. An entry matched by key alone
    // would bring back the old 3.
    item->Attributes().Add(morphKey, Attribute(MeshProperty3{5}));
    Undo();
    EXPECT_EQ(item->Attributes().Get(morphKey).Get<MeshProperty3>().Size(), 5u);
    EXPECT_TRUE(RedoStack.empty());

    RecordUndo(XRecord(item));
    Registry::NewScene("Next");
    Undo();
    // Undo has dropped the old scene's entry without passing it on, so Redo has nothing to apply
    // either.
    Redo();
    EXPECT_TRUE(UndoStack.empty());
    EXPECT_TRUE(RedoStack.empty());
}

}  // namespace
}  // namespace Plastivox
