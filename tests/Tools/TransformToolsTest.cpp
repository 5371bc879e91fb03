// Tests of the select, move, rotate and scale tools, driven through the region's signals.
#include <cmath>
#include <string>
#include <vector>

#include <imgui.h>

#include "Animation/AnimationTrack.h"
#include "Items/CanvasShape.h"
#include "Items/ShapeCanvas.h"
#include "ToolFixture.h"
#include "Tools/AbstractTool.h"
#include "Tools/MoveTool.h"
#include "Tools/RotateTool.h"
#include "Tools/ScaleTool.h"
#include "Tools/SelectTool.h"

using namespace Plastivox;
using namespace Plastivox::ToolTest;

namespace {

// Creates the real tools but leaves the choice of the active one to each test, through Use. The
// ImGui context exists only in tests that call HoldShift.
class TransformToolsTest : public ToolFixture {
protected:
    void SetUp() override {
        ToolFixture::SetUp();
        CreateTools();
    }
    void TearDown() override {
        if (mContext) ImGui::DestroyContext(mContext);
        ToolFixture::TearDown();
    }

    // Looks the tool up by name because ids are generated. A name that matches no tool leaves the
    // active tool as it was.
    void Use(const std::string& name) {
        for (const auto& [id, tool] : ToolMap)
            if (tool->Name == name) SetActiveTool(id);
    }
    // ImGui::GetIO needs a current context, and CreateContext makes the new one current when there
    // is none. The key stays held until a call with false.
    void HoldShift(bool held) {
        if (!mContext) mContext = ImGui::CreateContext();
        ImGui::GetIO().KeyShift = held;
    }
    static std::vector<std::uint64_t> Selected() { return {Registry::Selection.begin(), Registry::Selection.end()}; }

    // Position and delta are set independently: the rotate, scale and right-button move drags are
    // tested through the delta, whatever position comes with it.
    static MouseInfo DragBy(const Vector2& at, const Vector2& delta, int button = 1) {
        MouseInfo info = At(at, button);
        info.Delta = delta;
        return info;
    }

private:
    ImGuiContext* mContext = nullptr;
};

}  // namespace

TEST_F(TransformToolsTest, SelectPicksTheFirstItemInHierarchyOrder) {
    NullItem* parent = AddNull("Parent", {0, 0, 0});
    // Nearer to the camera, under the parent: the parent still wins, coming first in the walk.
    NullItem* child = AddNull("Child", {0, 0, 2}, parent);
    NullItem* other = AddNull("Other", {3, 0, 0});
    // Starts from an empty selection, so that the single entry found below can only come from the
    // press.
    Registry::Selection.clear();
    Use("Select");
    // The camera looks along -Z from (0, 0, 10), so parent and child lie on its axis and project
    // to the same pixel.
    EXPECT_TRUE(Press(At(PixelOf({0, 0, 0}))));
    ASSERT_EQ(Selected().size(), 1u);
    EXPECT_EQ(Registry::FindSceneItem(Selected()[0])->Name, "Parent");

    HoldShift(true);
    EXPECT_TRUE(Press(At(PixelOf({3, 0, 0}))));
    // The item added with Shift comes after the one already selected; the comparison covers order
    // as well as content.
    EXPECT_EQ(Selected(), (std::vector<std::uint64_t>{parent->Id, other->Id}));
    EXPECT_TRUE(Press(At(PixelOf({3, 0, 0}))));
    EXPECT_EQ(Selected(), std::vector<std::uint64_t>{parent->Id}) << "Shift toggles";
    HoldShift(false);

    EXPECT_FALSE(Press(At({5, 5}))) << "a miss is left to the camera";
    EXPECT_EQ(Selected(), std::vector<std::uint64_t>{parent->Id});
    EXPECT_FALSE(Press(At(PixelOf({0, 0, 0}), 2))) << "right presses are the camera's";
    (void)child;
}

TEST_F(TransformToolsTest, SelectSkipsItemsScaledToZero) {
    NullItem* flat = AddNull("Flat", {0, 0, 0});
    // One zero axis is enough: the item's matrix then has no inverse.
    flat->Attributes().Get(SceneItem::ScaleXKey).Set<Float>(0.0f);
    Registry::ProcessChanges();
    Registry::Selection.clear();
    Use("Select");
    EXPECT_FALSE(Press(At(PixelOf({0, 0, 0}))));
    EXPECT_TRUE(Registry::Selection.empty());
}

TEST_F(TransformToolsTest, MoveRightDragRaisesAndUndoesInThreeSteps) {
    NullItem* a = AddNull("A", {0, 0, 0});
    Registry::Select(a->Id);
    Use("Move");
    // The coordinates choice is shown while the move tool is active and hidden again once another
    // tool takes over, as the end of the test checks.
    EXPECT_FALSE(a->Attributes().Get(SceneItem::TransformCoordinatesKey).Hidden);
    ASSERT_TRUE(Press(At({100, 100}, 2)));
    // The press itself records one undo step per position axis, before a drag has changed
    // anything. The ten drags that follow add none that the undo calls below would have to take
    // back.
    EXPECT_EQ(UndoStack.size(), 3u);
    // Ten drags of 10 pixels upwards make 100 pixels and raise the item by 1, so one pixel is
    // worth 0.01 units. Screen y grows downwards, hence the negative delta.
    for (int i = 0; i != 10; ++i) Drag(DragBy({100, 100}, {0, -10}, 2));
    Release(At({100, 0}, 2));
    Registry::ProcessChanges();
    EXPECT_NEAR(FloatOf(*a, SceneItem::PositionYKey), 1.0f, 1e-5f);

    Undo();
    EXPECT_EQ(FloatOf(*a, SceneItem::PositionYKey), 1.0f) << "PositionZ comes back first";
    Undo();
    EXPECT_EQ(FloatOf(*a, SceneItem::PositionYKey), 0.0f);
    Undo();
    EXPECT_TRUE(UndoStack.empty());

    Use("Select");
    EXPECT_TRUE(a->Attributes().Get(SceneItem::TransformCoordinatesKey).Hidden);
}

TEST_F(TransformToolsTest, FreeDragMovesItemsUnderARotatedParentAlike) {
    NullItem* parent = AddNull("Parent", {0, 0, -5});
    // With the parent turned by 90 degrees about Y, a world step along X is a step along Z in the
    // parent's space. Written to the child's position unconverted, the drag would send the child
    // in the wrong direction.
    parent->Attributes().Get(SceneItem::RotationHKey).Set<Float>(90.0f);
    Registry::ProcessChanges();
    NullItem* child = AddNull("Child", {0, 0, 0}, parent);
    NullItem* plain = AddNull("Plain", {2, 0, 0});
    Registry::Selection.clear();
    Registry::Select(child->Id);
    Registry::Select(plain->Id);
    Use("Move");
    const Vector3 childBefore = Math::TranslationPart(child->AbsoluteTransformation());
    const Vector3 plainBefore = Math::TranslationPart(plain->AbsoluteTransformation());
    ASSERT_TRUE(Press(At(PixelOf(plainBefore))));
    // The target is the pixel of a point (1, 0.5, 0) away from the plain item, so that world
    // offset is what both items must show.
    Drag(At(PixelOf(plainBefore + Vector3{1, 0.5f, 0})));
    Registry::ProcessChanges();
    const Vector3 childMoved = Math::TranslationPart(child->AbsoluteTransformation()) - childBefore;
    const Vector3 plainMoved = Math::TranslationPart(plain->AbsoluteTransformation()) - plainBefore;
    EXPECT_NEAR(plainMoved.x, 1.0f, 1e-3f);
    EXPECT_NEAR(plainMoved.y, 0.5f, 1e-3f);
    // The child is held to the plain item's actual movement, with a tighter tolerance than the one
    // allowed between cursor and item.
    EXPECT_NEAR(childMoved.x, plainMoved.x, 1e-4f);
    EXPECT_NEAR(childMoved.y, plainMoved.y, 1e-4f);
    EXPECT_NEAR(childMoved.z, plainMoved.z, 1e-4f);
}

TEST_F(TransformToolsTest, AxisHandleMovesAlongWorldOrLocalAxis) {
    for (const int coordinates : {0, 1}) {
        SCOPED_TRACE(coordinates == 0 ? "World" : "Local");
        NullItem* a = AddNull("A", {0, 0, 0});
        // The roll separates the local X axis from the world's, so the two passes expect different
        // directions.
        a->Attributes().Get(SceneItem::RotationBKey).Set<Float>(30.0f);
        // The choice is read, changed and written back whole, which keeps the rest of its value.
        TChoice choice = a->Attributes().Get(SceneItem::TransformCoordinatesKey).Get<Choice>();
        choice.Selected = coordinates;
        a->Attributes().Get(SceneItem::TransformCoordinatesKey).Set<Choice>(choice);
        Registry::ProcessChanges();
        Registry::Selection.clear();
        Registry::Select(a->Id);
        Use("Move");
        const Matrix4 absolute = a->AbsoluteTransformation();
        // The first column of the matrix is the item's X axis in world space. It is normalized
        // because the projection below needs a unit vector.
        const Vector3 axis = coordinates == 1 ? glm::normalize(Vector3{absolute[0]}) : Vector3{1, 0, 0};
        // The handle is drawn at constant screen size: hover half-way along it in the image.
        const CanvasShape* shape = a->GetTransformCanvas().FindShape("XAxis");
        ASSERT_NE(shape, nullptr);
        const Matrix4 shown = shape->Style.Placement * shape->Style.ScreenCorrection;
        const Vector3 onHandle = Math::TransformPoint(shown, Vector3{0.5f, 0, 0});
        // Hovering comes before the press: the handle under the cursor decides whether the drag is
        // bound to an axis.
        Move(At(PixelOf(onHandle), 0));
        auto* move = static_cast<MoveTool*>(GetActiveTool());
        ASSERT_NE(move->Hovered(), nullptr);
        // The renderer draws the active tool every frame; that measures the view against the handle.
        move->Draw(*View, Camera->ProjectionMatrix(), Camera->CameraMatrix());
        ASSERT_TRUE(Press(At(PixelOf(onHandle))));
        // The cursor also strays 0.3 upwards, which a free drag would follow. An axis drag must
        // keep only the part along the axis.
        Drag(At(PixelOf(onHandle + 0.7f * axis + Vector3{0, 0.3f, 0})));
        Release(At(PixelOf(onHandle + 0.7f * axis)));
        Registry::ProcessChanges();
        const Vector3 moved = Math::TranslationPart(a->AbsoluteTransformation());
        const float along = glm::dot(moved, axis);
        EXPECT_GT(along, 0.2f);
        // Subtracting the part along the axis leaves the sideways movement, which must vanish.
        EXPECT_NEAR(glm::length(moved - along * axis), 0.0f, 1e-4f) << "only along the axis";
        // Removes this pass's item, so that the next one does not find it under the cursor at the
        // same place.
        Registry::PendingDelete.insert(a->Id);
        Registry::DeleteItems();
        Registry::ProcessChanges();
    }
}

TEST_F(TransformToolsTest, RotateAndScaleDeltas) {
    NullItem* a = AddNull("A", {0, 0, 0});
    Registry::Select(a->Id);
    Use("Rotate");
    ASSERT_TRUE(Press(At({10, 10})));
    Drag(DragBy({110, 60}, {100, 50}));
    // 100 pixels right turn H by -20 and 50 pixels down turn P by -10, so both use -0.2 degrees
    // per pixel.
    EXPECT_FLOAT_EQ(FloatOf(*a, SceneItem::RotationHKey), -20.0f);
    EXPECT_FLOAT_EQ(FloatOf(*a, SceneItem::RotationPKey), -10.0f);
    ASSERT_TRUE(Press(At({10, 10}, 2)));
    Drag(DragBy({110, 10}, {100, 30}, 2));
    // The right button turns B from the horizontal delta alone: 100 pixels give -20, and the 30
    // pixels down do not enter. H keeps its value from the left drag.
    EXPECT_FLOAT_EQ(FloatOf(*a, SceneItem::RotationBKey), -20.0f);
    EXPECT_FLOAT_EQ(FloatOf(*a, SceneItem::RotationHKey), -20.0f);

    Use("Scale");
    ASSERT_TRUE(Press(At({10, 10})));
    Drag(DragBy({110, 10}, {100, 0}));
    // 100 pixels right raise the scale to 1.5. The three scale checks each read a different axis,
    // since the drag scales them together.
    EXPECT_FLOAT_EQ(FloatOf(*a, SceneItem::ScaleXKey), 1.5f);
    Drag(DragBy({110, 10}, {100, 100}));
    EXPECT_FLOAT_EQ(FloatOf(*a, SceneItem::ScaleZKey), 1.5f) << "right and down cancel";
    Drag(DragBy({110, 10}, {-300, 0}));
    // 300 pixels left bring the scale from 1.5 down to exactly 0, the collapsed state that the
    // move below starts from.
    EXPECT_FLOAT_EQ(FloatOf(*a, SceneItem::ScaleYKey), 0.0f);
    Registry::ProcessChanges();
    // Scaled to zero, the item stays finite and the move tool still works around it.
    Use("Move");
    ASSERT_TRUE(Press(At(PixelOf({0, 0, 0}))));
    Drag(At(PixelOf({0.5f, 0, 0})));
    Registry::ProcessChanges();
    // Dividing by the zero scale would leave infinity or NaN in a position, which the tolerance
    // check on X alone would not show for Y and Z.
    for (const AttributeKey& key : {SceneItem::PositionXKey, SceneItem::PositionYKey, SceneItem::PositionZKey})
        EXPECT_TRUE(std::isfinite(FloatOf(*a, key)));
    EXPECT_NEAR(FloatOf(*a, SceneItem::PositionXKey), 0.5f, 1e-3f);
}

TEST_F(TransformToolsTest, NoEligibleItemLeavesThePressToTheCamera) {
    // The tools have nothing to act on without a selection, so they must leave the press
    // unhandled.
    Registry::Selection.clear();
    for (const char* name : {"Move", "Rotate", "Scale"}) {
        Use(name);
        EXPECT_FALSE(Press(At({10, 10}))) << name;
    }
}

TEST_F(TransformToolsTest, AutoKeyReplacesKeysOfTrackedAttributesOnly) {
    NullItem* a = AddNull("A", {0, 0, 0});
    Registry::Select(a->Id);
    Attribute& x = a->Attributes().Get(SceneItem::PositionXKey);
    // Only PositionX gets a track, although the move tool works on the other two position axes as
    // well.
    CreateAnimationTrack(x);
    GetAnimationPlayerController().SetCurrentFrame(7);
    Use("Move");
    ASSERT_TRUE(Press(At(PixelOf({0, 0, 0}))));
    Drag(At(PixelOf({1, 0, 0})));
    const auto* track = dynamic_cast<AnimationTrack<Float>*>(AnimationTracks.at(TrackKey{a->Id, x.Id}).get());
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->mKeys.size(), 1u);
    // at throws when there is no key at frame 7, so this also checks that the key was placed at
    // the current frame.
    const auto& key = static_cast<const Keyframe<Float>&>(*track->mKeys.at(7));
    EXPECT_EQ(key.mValue->Data, x.Get<Float>());
    Drag(At(PixelOf({1.5f, 0, 0})));
    Release(At(PixelOf({1.5f, 0, 0})));
    // The second drag happens at the same frame, so it overwrites the key instead of adding one,
    // and the key follows the attribute to its new value.
    EXPECT_EQ(track->mKeys.size(), 1u);
    EXPECT_EQ(static_cast<const Keyframe<Float>&>(*track->mKeys.at(7)).mValue->Data, x.Get<Float>());
    EXPECT_EQ(AnimationTracks.size(), 1u) << "untracked attributes get no track and no key";

    AutoKey = false;
    ASSERT_TRUE(Press(At(PixelOf({1.5f, 0, 0}))));
    Drag(At(PixelOf({2.5f, 0, 0})));
    // With AutoKey off the attribute moves on to about 2.5 while the key keeps about 1.5 from the
    // earlier drag.
    EXPECT_NE(static_cast<const Keyframe<Float>&>(*track->mKeys.at(7)).mValue->Data, x.Get<Float>());
}
