// RegistryChangesTest.cpp: change propagation: the queue, the transform rebuild, the fan-out to
// parent, children and referrers, the gizmo canvases and the render hook's matrix cache.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Items/ShapeCanvas.h"
#include "SceneModelFixture.h"
#include "Viewport.h"

namespace Plastivox {
namespace {

using SceneTest::TestItem;

// Changes attributes on small linked items, runs one processing pass, and checks which items were
// updated, how often and with what result. Test items write their id to a shared log as they
// update, and that log is cleared before each pass made through the helper, so counts cover that
// pass alone. New items start with everything marked changed, so many tests process once before
// making the change they study. The later tests look at what an update leaves behind: gizmo
// shapes, the highlight corners and the matrices cached for drawing.
class RegistryChangesTest : public SceneTest::SceneModelTest {
protected:
    int UpdatesOf(const SceneItem* item) const {
        return static_cast<int>(std::count(UpdateLog.begin(), UpdateLog.end(), item->Id));
    }
    void Process() {
        UpdateLog.clear();
        Registry::ProcessChanges();
    }
};

// Rotations go through sines and cosines, so results are compared within 1e-5 rather than exactly.
void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST_F(RegistryChangesTest, TransformFromTheNineAttributes) {
    struct Case {
        const char* Name;
        float PositionX, RotationH, RotationP, RotationB, ScaleX;
        Vector3 Point, Expected;
    };
    // The first row fixes the order scale, turn, move: (1,0,0) doubles to (2,0,0), heading 90
    // turns it to (0,0,-2), and moving by 1 gives (1,0,-2). Scaling X after the turn would leave Z
    // at -1. The other two rows fix the axis and sign of pitch and bank.
    const Case cases[] = {
        {"MoveTurnScale", 1, 90, 0, 0, 2, {1, 0, 0}, {1, 0, -2}},
        {"PitchAboutX", 0, 0, 90, 0, 1, {0, 1, 0}, {0, 0, 1}},
        {"BankAboutZ", 0, 0, 0, 90, 1, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestItem* item = AddItem(c.Name);
        // Nothing has to be marked by hand: the item is new, so its first update treats all
        // attributes as changed and builds the matrix from these values.
        item->FloatOf(SceneItem::PositionXKey) = c.PositionX;
        item->FloatOf(SceneItem::RotationHKey) = c.RotationH;
        item->FloatOf(SceneItem::RotationPKey) = c.RotationP;
        item->FloatOf(SceneItem::RotationBKey) = c.RotationB;
        item->FloatOf(SceneItem::ScaleXKey) = c.ScaleX;
        Process();
        ExpectNear(Math::TransformPoint(item->Transformation(), c.Point), c.Expected);
    }
}

TEST_F(RegistryChangesTest, TransformIsRebuiltOnlyWhenATransformAttributeChanged) {
    TestItem* item = AddItem("Item");
    // Uses up the new-item state. Without this pass all attributes would still count as changed,
    // and the next one would overwrite the manual matrix.
    Process();
    Matrix4 manual{1.0f};
    manual[3] = Vector4{5, 0, 0, 1};
    item->SetTransformation(manual);
    // Brings about an update without touching position, rotation or scale, so the manual matrix
    // must survive it.
    item->Get(SceneItem::TransformCoordinatesKey).MarkChanged();
    Process();
    EXPECT_EQ(item->Transformation(), manual);
    // Writing the value it already has still counts as a change. The rebuild uses only the
    // attributes, all at their defaults here, so the manual move by 5 is lost and the identity
    // returns.
    item->Get(SceneItem::ScaleYKey).Set<Float>(1.0f);
    Process();
    EXPECT_EQ(item->Transformation(), Matrix4{1.0f});
}

TEST_F(RegistryChangesTest, FlagsAreLoweredAfterTheUpdate) {
    TestItem* item = AddItem("Item");
    EXPECT_TRUE(item->Changed);
    bool sawChanged = false;
    // The flag is sampled inside the update because it is already lowered by the time processing
    // returns.
    item->OnUpdate = [&](TestItem& self) { sawChanged = self.Get(SceneItem::PositionXKey).Changed; };
    Process();
    EXPECT_TRUE(sawChanged);  // a new item sees every attribute as changed
    EXPECT_FALSE(item->Changed);
    for (const Attribute& record : item->Attributes()) EXPECT_FALSE(record.Changed) << record.Name;
    EXPECT_TRUE(Registry::ChangeQueue.empty());
    EXPECT_TRUE(Registry::QueuedThisRound.empty());
}

TEST_F(RegistryChangesTest, OneUpdatePerItemWithParentChildrenAndReferrerFanOut) {
    TestItem* parent = AddItem("Parent");
    TestItem* a = AddItem("A", parent);
    TestItem* b = AddItem("B", parent);
    TestItem* grandchild = AddItem("Grandchild", a);
    TestItem* referrer = AddItem("Referrer");
    TestItem* unrelated = AddItem("Unrelated");
    // The id is stored in the attribute and the link is then registered with the registry, which
    // is how a change to A reaches the referrer.
    referrer->Get(TestItem::TargetKey).Get<ItemId>() = a->Id;
    Registry::AddReference(a->Id, &referrer->Get(TestItem::TargetKey));
    Process();

    // Two attributes of one item change, yet the item must be updated once.
    a->Get(SceneItem::PositionXKey).Set<Float>(1.0f);
    a->Get(SceneItem::PositionYKey).Set<Float>(1.0f);
    Process();
    // B has no direct link to A: it is reached through Parent, which A's change queues and whose
    // children follow.
    for (const TestItem* item : {a, parent, b, grandchild, referrer}) EXPECT_EQ(UpdatesOf(item), 1) << item->Name;
    EXPECT_EQ(UpdatesOf(unrelated), 0);
    EXPECT_EQ(UpdateLog.front(), a->Id);
}

TEST_F(RegistryChangesTest, ReboundReferrerIsNotQueuedAnyMore) {
    TestItem* oldTarget = AddItem("Old");
    TestItem* newTarget = AddItem("New");
    TestItem* referrer = AddItem("Referrer");
    Attribute& target = referrer->Get(TestItem::TargetKey);
    target.Get<ItemId>() = oldTarget->Id;
    Registry::AddReference(oldTarget->Id, &target);
    target.Get<ItemId>() = newTarget->Id;
    // No call removes the old link. Registering the same attribute under the new target must be
    // enough to stop the old target from reaching the referrer.
    Registry::AddReference(newTarget->Id, &target);
    Process();
    oldTarget->Get(SceneItem::PositionXKey).Set<Float>(2.0f);
    Process();
    EXPECT_EQ(UpdatesOf(referrer), 0);
    newTarget->Get(SceneItem::PositionXKey).Set<Float>(2.0f);
    Process();
    EXPECT_EQ(UpdatesOf(referrer), 1);
}

TEST_F(RegistryChangesTest, WritingItsOwnAttributeInUpdateDoesNotQueueAgain) {
    TestItem* item = AddItem("Item");
    Process();
    // Installed after the first pass. The write happens during the item's own update; if it queued
    // the item again, each update would call for another.
    item->OnUpdate = [](TestItem& self) { self.Get(SceneItem::PositionZKey).Set<Float>(4.0f); };
    item->Get(SceneItem::PositionXKey).Set<Float>(1.0f);
    Process();
    EXPECT_EQ(UpdatesOf(item), 1);
    EXPECT_TRUE(Registry::ChangeQueue.empty());
}

TEST_F(RegistryChangesTest, EmptyQueueReturnsAtOnce) {
    // An arbitrary id serves as a marker. A full round ends with this set empty, so finding the
    // marker afterwards shows that processing returned before touching it.
    Registry::QueuedThisRound.insert(77);
    Registry::ProcessChanges();
    EXPECT_TRUE(Registry::QueuedThisRound.contains(77));
    // The set is static registry state, so the marker is taken out by hand.
    Registry::QueuedThisRound.clear();
}

TEST_F(RegistryChangesTest, SetDirtyBeforeRegistrationDoesNotBlockTheFirstUpdate) {
    auto* item = new TestItem(Root(), "Late", &UpdateLog);
    Registry::SetDirty(item->Id);  // not registered yet: ignored, and leaves no trace
    EXPECT_TRUE(Registry::ChangeQueue.empty());
    Registry::AddItem(item, false);
    Process();
    EXPECT_EQ(UpdatesOf(item), 1);
}

TEST_F(RegistryChangesTest, ItemChangedAfterItsUpdateIsUpdatedAgain) {
    // A mesh updates first; its stack then asks it to re-deform.
    TestItem* mesh = AddItem("Mesh");
    TestItem* stack = AddItem("Stack", mesh);
    Process();
    int deformsSeen = 0;
    // The first update sees only PositionX changed and adds nothing. The stack, queued as a child,
    // then writes ScaleX, and the mesh's second update counts it, giving 1.
    mesh->OnUpdate = [&](TestItem& self) { deformsSeen += self.Get(SceneItem::ScaleXKey).Changed ? 1 : 0; };
    stack->OnUpdate = [&](TestItem&) { mesh->Get(SceneItem::ScaleXKey).Set<Float>(2.0f); };
    mesh->Get(SceneItem::PositionXKey).Set<Float>(1.0f);
    Process();
    EXPECT_EQ(UpdatesOf(mesh), 2);
    // The mesh's second update must not queue the stack again, or the two would keep feeding each
    // other.
    EXPECT_EQ(UpdatesOf(stack), 1);
    EXPECT_EQ(deformsSeen, 1);
    EXPECT_FALSE(mesh->Get(SceneItem::ScaleXKey).Changed);
    // The matrix holds both changes: 1 scaled by 2, plus the move of 1, is 3.
    EXPECT_EQ(Math::TransformPoint(mesh->Transformation(), Vector3{1, 0, 0}), Vector3(3, 0, 0));
    EXPECT_TRUE(Registry::ChangeQueue.empty());
}

// Why each item of a fan-out was queued, as its own update sees it: only a child of an updated
// item is "queued only by its parent"; one also asked for, or queued as a parent or a referrer,
// is not; outside processing nothing is.
TEST_F(RegistryChangesTest, OnlyAChildOfAnUpdatedItemIsQueuedOnlyByItsParent) {
    TestItem* parent = AddItem("Parent");
    TestItem* child = AddItem("Child", parent);
    TestItem* askedChild = AddItem("Asked Child", parent);
    TestItem* grandchild = AddItem("Grandchild", child);
    TestItem* referrer = AddItem("Referrer");
    TestItem* referringChild = AddItem("Referring Child", parent);
    // Referring Child gets two reasons to be queued, as a child and as a referrer, and the second
    // one must outweigh the first.
    for (TestItem* item : {referrer, referringChild}) {
        item->Get(TestItem::TargetKey).Get<ItemId>() = parent->Id;
        Registry::AddReference(parent->Id, &item->Get(TestItem::TargetKey));
    }
    Process();
    std::map<const SceneItem*, bool> seen;
    for (TestItem* item : {parent, child, askedChild, grandchild, referrer, referringChild})
        item->OnUpdate = [&](TestItem& self) { seen[&self] = Registry::QueuedOnlyByParent(self.Id); };
    // Replaces the callback the loop gave the parent. It records the same answer, then asks for
    // one child explicitly while the round is running, so that child no longer depends on its
    // parent alone.
    parent->OnUpdate = [&](TestItem& self) {
        seen[&self] = Registry::QueuedOnlyByParent(self.Id);
        Registry::SetDirty(askedChild->Id);
    };
    parent->Get(SceneItem::PositionXKey).Set<Float>(1.0f);
    Process();
    const std::pair<const TestItem*, bool> expected[] = {{parent, false},    {child, true},     {askedChild, false},
                                                         {grandchild, true}, {referrer, false}, {referringChild, false}};
    for (const auto& [item, byParent] : expected) {
        // Checked first because indexing the map would insert false for an item that was never
        // updated, and that would pass as a correct answer.
        ASSERT_TRUE(seen.contains(item)) << item->Name;
        EXPECT_EQ(seen[item], byParent) << item->Name;
    }
    EXPECT_FALSE(Registry::QueuedOnlyByParent(child->Id));
}

TEST_F(RegistryChangesTest, ItemsFeedingEachOtherDoNotLoopForever) {
    TestItem* mesh = AddItem("Mesh");
    TestItem* stack = AddItem("Stack", mesh);
    Process();
    // A growing counter makes each write a new value, so the cycle cannot end just because nothing
    // differs any more.
    float counter = 0.0f;
    mesh->OnUpdate = [&](TestItem&) { stack->Get(SceneItem::PositionXKey).Set<Float>(counter += 1.0f); };
    stack->OnUpdate = [&](TestItem&) { mesh->Get(SceneItem::PositionXKey).Set<Float>(counter += 1.0f); };
    mesh->Get(SceneItem::PositionYKey).Set<Float>(1.0f);
    Process();
    // The limit for the two items together is four updates in one pass.
    EXPECT_LE(UpdateLog.size(), 4u);
    // What is left over waits for the next processing rather than being lost.
    EXPECT_FALSE(Registry::ChangeQueue.empty());
    EXPECT_TRUE(SceneChanged);
    // Removing the callbacks breaks the cycle, so the remaining work can drain and the queue can
    // become empty.
    mesh->OnUpdate = nullptr;
    stack->OnUpdate = nullptr;
    Process();
    Process();
    EXPECT_TRUE(Registry::ChangeQueue.empty());
}

TEST_F(RegistryChangesTest, TransformCanvasHasTheAxesWithCapsuleHandles) {
    TestItem* item = AddItem("Item");
    item->FloatOf(SceneItem::RotationHKey) = 90.0f;
    item->FloatOf(SceneItem::PositionXKey) = 3.0f;
    Process();
    const ShapeCanvas& canvas = item->GetTransformCanvas();
    std::vector<std::string> names;
    for (const auto& [name, shape] : canvas.Shapes()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"XAxis", "XAxisArrow", "YAxis", "YAxisArrow", "ZAxis", "ZAxisArrow"}));
    const CanvasShape* xAxis = canvas.FindShape("XAxis");
    ASSERT_NE(xAxis, nullptr);
    EXPECT_EQ(xAxis->Handle.Kind, HandleKind::Capsule);
    // The handle is given in the shape's own space, so it stays on +X although the item is turned;
    // the placement carries the turn.
    EXPECT_EQ(xAxis->Handle.CapsuleEnd, Vector3(1, 0, 0));
    EXPECT_FLOAT_EQ(xAxis->Handle.CapsuleRadius, 0.1f);
    EXPECT_FALSE(canvas.IsOpen());
    EXPECT_EQ(canvas.StackDepth(), 0u);
    // "Local": the axes turn with the item.
    ExpectNear(Math::TransformVector(xAxis->Style.Placement, Vector3{1, 0, 0}), Vector3{0, 0, -1});
    const CanvasShape* xArrow = canvas.FindShape("XAxisArrow");
    // The arrow's first point is its tip, one unit along the axis. Heading 90 takes +X to -Z, and
    // adding the position gives (3,0,-1).
    ExpectNear(Math::TransformPoint(xArrow->Style.Placement, xArrow->Points.at(0)), Vector3{3, 0, -1});

    // Only "TransformCoordinates" changes: same transformation, axes redrawn world-aligned.
    const Matrix4 before = item->Transformation();
    // Choice 0 aligns the axes with the world. The selection is written in place, so the attribute
    // has to be marked changed separately.
    item->Get(SceneItem::TransformCoordinatesKey).Get<Choice>().Selected = 0;
    item->Get(SceneItem::TransformCoordinatesKey).MarkChanged();
    Process();
    EXPECT_EQ(item->Transformation(), before);
    // Looked up again because the redraw may have replaced the shape the earlier pointer referred
    // to.
    xAxis = canvas.FindShape("XAxis");
    ExpectNear(Math::TransformVector(xAxis->Style.Placement, Vector3{1, 0, 0}), Vector3{1, 0, 0});
    // Only the turn is dropped; the axes still sit at the item's position.
    ExpectNear(Math::TranslationPart(xAxis->Style.Placement), Vector3{3, 0, 0});
}

TEST_F(RegistryChangesTest, HighlightBoxNeedsARealBox) {
    TestItem* item = AddItem("Item");
    Process();
    EXPECT_EQ(item->GetHighlightCanvas().ShapeCount(), 0u);
    item->Box = Range3D{{-1, -2, -3}, {1, 2, 3}};
    // The box is a plain member that raises no change itself, so an attribute is marked to bring
    // about the update that reads it.
    item->Get(SceneItem::PositionXKey).MarkChanged();
    Process();
    EXPECT_EQ(item->mCachedBoundingBox.Max, Vector3(1, 2, 3));
    const ShapeCanvas& canvas = item->GetHighlightCanvas();
    ASSERT_EQ(canvas.ShapeCount(), 8u);
    const CanvasShape* corner = canvas.FindShape("FrontTopRight");
    ASSERT_NE(corner, nullptr);
    // Front, top and right are the positive Z, Y and X sides, so this corner sits at the box
    // maximum and its strokes run in negative directions.
    ExpectNear(Math::TranslationPart(corner->Style.Placement), Vector3{1, 2, 3});
    ASSERT_EQ(corner->Points.size(), 6u);
    EXPECT_EQ(corner->Points[1], Vector3(-1, 0, 0));  // pointing into the box
    EXPECT_EQ(corner->Points[5], Vector3(0, 0, -1));
    EXPECT_FLOAT_EQ(corner->Style.ScreenSize, 20.0f);
    // Back to a zero box: the corners stay as they were.
    item->Box = Range3D{};
    item->Get(SceneItem::PositionXKey).MarkChanged();
    Process();
    EXPECT_EQ(canvas.ShapeCount(), 8u);
}

TEST_F(RegistryChangesTest, RenderCachesTheDrawingMatrices) {
    TestItem* item = AddItem("Item");
    // An uneven scale makes the normal matrix differ from the model matrix, which an identity or
    // uniform turn would not show.
    item->FloatOf(SceneItem::ScaleXKey) = 2.0f;
    Process();
    Viewport viewport{NoCreate};
    viewport.ViewportPass = 0;  // the opaque pass draws no canvases, so no GL is needed
    Matrix4 camera{1.0f};
    camera[3] = Vector4{0, 0, -5, 1};
    item->Render(viewport, Matrix4{1.0f}, camera);
    EXPECT_EQ(item->mCachedAbsoluteMatrix, item->AbsoluteTransformation());
    // The item's matrix applies first and the camera second; swapping them would scale the
    // camera's offset too.
    EXPECT_EQ(item->mModelViewMatrix, camera * item->AbsoluteTransformation());
    // Built from the absolute matrix alone, so the camera has no part in it.
    EXPECT_EQ(item->mNormalMatrix, Math::NormalMatrix(item->AbsoluteTransformation()));
    // Each cofactor is the product of the other two scales: 1*1 = 1 for X and 2*1 = 2 for Y. That
    // is the inverse transpose (0.5, 1, 1) times the determinant 2, so directions are right but
    // lengths are not normalised.
    EXPECT_FLOAT_EQ(item->mNormalMatrix[0][0], 1.0f);  // cofactor of diag(2, 1, 1)
    EXPECT_FLOAT_EQ(item->mNormalMatrix[1][1], 2.0f);
}

}  // namespace
}  // namespace Plastivox
