// ViewportRegionTest.cpp: the region's hover, Alt, press, drag and release logic, frame by frame,
// without ImGui or GL.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SceneFixture.h"

namespace Plastivox::Test {
namespace {

// Logs every signal as "<name><button>"; takes presses when told to.
class Recorder : public SignalReceiver {
public:
    void Wheel(MouseInfo&& info) { mLog("wheel", info); }
    void Move(MouseInfo&& info) { mLog("move", info); }
    // When presses are not taken, handled keeps the value the region passed in, which is how the
    // tests let a press fall through to navigation.
    void Press(MouseInfo&& info, bool& handled) {
        mLog("press", info);
        if (TakePresses) handled = true;
    }
    void Drag(MouseInfo&& info) {
        mLog("drag", info);
        LastDrag = info;
    }
    void Release(MouseInfo&& info) { mLog("release", info); }

    void ConnectTo(ViewportRegion& region) {
        region.MouseWheel.Connect(this, &Recorder::Wheel);
        region.MouseMove.Connect(this, &Recorder::Move);
        region.MousePress.Connect(this, &Recorder::Press);
        region.MouseDrag.Connect(this, &Recorder::Drag);
        region.MouseRelease.Connect(this, &Recorder::Release);
    }

    bool TakePresses = false;
    std::string Log;
    MouseInfo LastDrag;

private:
    // Entries are separated by one space, so a press and a drag of the left button read "press1
    // drag1". Signals without a button log 0, as in "move0".
    void mLog(const char* name, const MouseInfo& info) {
        if (!Log.empty()) Log += ' ';
        Log += name + std::to_string(info.Button);
    }
};

// One frame of input over a 100 x 100 image at (10, 20).
ViewportRegionInput Frame(Vector2 mouse, Vector2 delta = Vector2{0.0f}) {
    ViewportRegionInput input;
    input.Origin = Vector2{10.0f, 20.0f};
    input.MousePosition = mouse;
    input.MouseDelta = delta;
    // The range is half open: x = 10 is inside the image and x = 110 is already outside.
    input.Hovered = mouse.x >= 10.0f && mouse.x < 110.0f && mouse.y >= 20.0f && mouse.y < 120.0f;
    return input;
}
ViewportRegionInput Click(int button, Vector2 mouse) {
    ViewportRegionInput input = Frame(mouse);
    input.Clicked = button;
    // Buttons count from 1 and 0 means none, while the arrays start at 0, hence button - 1.
    input.ClickPosition[button - 1] = mouse;
    return input;
}
ViewportRegionInput Drag(int button, Vector2 from, Vector2 mouse, Vector2 delta) {
    ViewportRegionInput input = Frame(mouse, delta);
    input.Dragging = button;
    input.ClickPosition[button - 1] = from;
    // DragDelta is the whole way since the press, while delta is this frame's motion alone. From
    // (50, 60) to (70, 65) it is (20, 5).
    input.DragDelta[button - 1] = mouse - from;
    return input;
}
ViewportRegionInput Release(int button, Vector2 mouse) {
    ViewportRegionInput input = Frame(mouse);
    input.Released = button;
    return input;
}
ViewportRegionInput Wheel(float steps, Vector2 mouse) {
    ViewportRegionInput input = Frame(mouse);
    input.Wheel = steps;
    return input;
}
// Takes a finished input and adds the key state, so AltPress(Click(1, a)) puts Alt and the click
// into the same frame.
ViewportRegionInput AltPress(ViewportRegionInput input) {
    input.KeyPressStored = true;
    input.KeyPressAlt = true;
    return input;
}
ViewportRegionInput KeyRelease(ViewportRegionInput input) {
    input.KeyReleaseStored = true;
    return input;
}

// One row of the table: the frames are dispatched in order to a fresh region, then the complete
// log and whether the camera moved are compared.
struct RegionCase {
    const char* Name;
    bool ToolTakesPresses;
    std::vector<ViewportRegionInput> Frames;
    const char* ExpectedLog;
    bool CameraMoves;
};

class ViewportRegionTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Region = std::make_unique<ViewportRegion>(View.get());
        // Tool is a member that outlives each region. The Cases test calls SetUp once per row, so
        // the previous row's log has to go.
        Tool.Log.clear();
        Tool.ConnectTo(*Region);
    }
    void TearDown() override {
        // The region was built on View, which the base class destroys, so it must go before that.
        Region.reset();
        SceneFixture::TearDown();
    }
    std::unique_ptr<ViewportRegion> Region;
    Recorder Tool;
};

// Each row sets up and tears down its own scene, view and region, so no press, Alt state or camera
// position leaks into the next. The framework's own TearDown afterwards meets pointers that are
// already empty, and resetting those does nothing.
TEST_F(ViewportRegionTest, Cases) {
    const Vector2 a{50.0f, 60.0f}, b{70.0f, 65.0f}, outside{300.0f, 300.0f};
    // The release of a taken press is followed by a "move0" in the same frame, even though that
    // frame's delta is zero. This is why the last row expects two moves: one from the release
    // frame and one from the hover frame after it. A declined press logs neither drag nor release,
    // since the camera takes the rest of the gesture.
    const RegionCase cases[] = {
        {"HoverMove", false, {Frame(a, {2.0f, 0.0f})}, "move0", false},
        {"TinyMoveIsNoMove", false, {Frame(a, {0.001f, 0.0f})}, "", false},
        {"WheelOverTheImageZooms", false, {Wheel(1.0f, a)}, "wheel0", true},
        {"WheelOutsideDoesNothing", false, {Wheel(1.0f, outside)}, "", false},
        {"HandledPressDragRelease", true, {Click(1, a), Drag(1, a, b, {20.0f, 5.0f}), Release(1, b)},
         "press1 drag1 release1 move0", false},
        {"DeclinedPressNavigatesAndReleasesSilently", false,
         {Click(1, a), Drag(1, a, b, {20.0f, 5.0f}), Release(1, b)}, "press1", true},
        {"RightDragZoomsMiddleDragPans", false,
         {Click(2, a), Drag(2, a, b, {0.0f, 5.0f}), Release(2, b), Click(3, a), Drag(3, a, b, {20.0f, 5.0f}),
          Release(3, b)},
         "press2 press3", true},
        {"AltKeepsThePressFromTheTool", true, {AltPress(Click(1, a)), Drag(1, a, b, {20.0f, 5.0f}), Release(1, b)}, "",
         true},
        {"AKeyReleaseEndsAlt", true,
         {AltPress(Frame(a)), KeyRelease(Frame(a)), Click(1, a), Drag(1, a, b, {20.0f, 5.0f}), Release(1, b)},
         "press1 drag1 release1 move0", false},
        {"BelowTheDragThresholdNothingMoves", false, {Click(1, a), Frame(b, {20.0f, 5.0f}), Release(1, b)}, "press1",
         false},
        {"WheelWhilePressedDoesNothing", true, {Click(1, a), Wheel(1.0f, a)}, "press1", false},
        {"NoHoverEventsWhilePressed", true, {Click(1, a), Frame(b, {5.0f, 0.0f})}, "press1", false},
        {"AReleaseOutsideEndsThePress", true, {Click(1, a), Release(1, outside), Frame(a, {2.0f, 0.0f})},
         "press1 release1 move0 move0", false},
    };
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Tool.TakePresses = c.ToolTakesPresses;
        // Read after SetUp, because that call has just replaced the camera.
        const Vector3 before = CameraPosition();
        const float rotation = Get(SceneItem::RotationHKey);
        for (const ViewportRegionInput& frame : c.Frames) {
            Region->Dispatch(frame);
            Process();
        }
        EXPECT_EQ(Tool.Log, c.ExpectedLog);
        // The comparison is exact, so the smallest change counts as a move. Zooming and panning
        // show in the position, and the heading is checked as well for turns.
        const bool moved = CameraPosition() != before || Get(SceneItem::RotationHKey) != rotation;
        EXPECT_EQ(moved, c.CameraMoves);
        // Holds for each row: a declined press is followed by its release, and the rows that end
        // with the button still down had their press taken by the tool.
        EXPECT_FALSE(View->mNavigating);
        TearDown();
    }
}

TEST_F(ViewportRegionTest, DragCarriesClickPositionAndDragDeltaRelativeToTheImage) {
    Tool.TakePresses = true;
    Region->Dispatch(Click(1, Vector2{50.0f, 60.0f}));
    Region->Dispatch(Drag(1, Vector2{50.0f, 60.0f}, Vector2{70.0f, 65.0f}, Vector2{20.0f, 5.0f}));
    // The image origin (10, 20) is subtracted from both positions: (70, 65) becomes (60, 45) and
    // the click at (50, 60) becomes (40, 40). The two deltas are differences, so the origin drops
    // out of them.
    EXPECT_EQ(Tool.LastDrag.Position, (Vector2{60.0f, 45.0f}));
    EXPECT_EQ(Tool.LastDrag.ClickPosition, (Vector2{40.0f, 40.0f}));
    EXPECT_EQ(Tool.LastDrag.DragDelta, (Vector2{20.0f, 5.0f}));
    EXPECT_EQ(Tool.LastDrag.Delta, (Vector2{20.0f, 5.0f}));
    // SetUp left the flag false and no Process ran in between, so the dispatched input must have
    // set it.
    EXPECT_TRUE(SceneChanged);
}

TEST_F(ViewportRegionTest, AWheelStepShrinksTheOrbitDistanceByTenPercent) {
    Region->Dispatch(Wheel(1.0f, Vector2{50.0f, 60.0f}));
    // The expected start is 12.5, so one step gives 11.25.
    EXPECT_FLOAT_EQ(View->mOrbitDistance, 12.5f * 0.9f);
}

TEST_F(ViewportRegionTest, ADeclinedPressPicksThePivotAtTheOriginsDepth) {
    // A camera at the world origin has no depth for it: the last one stays.
    Region->Dispatch(Click(1, Vector2{60.0f, 70.0f}));
    EXPECT_FLOAT_EQ(View->mLastDepth, 0.0f);
    // Ends the first press, so that the second click starts a new one and the depth is taken
    // again.
    Region->Dispatch(Release(1, Vector2{60.0f, 70.0f}));
    Set(*Camera, SceneItem::PositionZKey, 10.0f);
    Process();
    Region->Dispatch(Click(1, Vector2{60.0f, 70.0f}));
    EXPECT_TRUE(View->mNavigating);
    // Computes the expected depth independently: the world origin is projected, divided by w, and
    // its z moved from the range -1 to 1 into 0 to 1. A z of 0.5 after the division would give a
    // depth of 0.75.
    const Vector4 clip =
        Math::Multiply(Camera->ProjectionMatrix() * Camera->CameraMatrix(), Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(View->mLastDepth, (clip.z / clip.w + 1.0f) / 2.0f, 1e-6f);
}

TEST_F(ViewportRegionTest, ResizeFollowsTheAvailableSizeAndNothingHappensUnderAPixel) {
    EXPECT_TRUE(Region->UpdateSize(Vector2{200.0f, 100.0f}));
    EXPECT_EQ(View->mViewportRect.Max, (Vector2{200.0f, 100.0f}));
    EXPECT_LE(Region->mImageScale.x, 1.0f);
    EXPECT_LE(Region->mImageScale.y, 1.0f);
    // Covers a width below one pixel, a zero height and both at zero. Each must return false and
    // keep the 200 x 100 size set above.
    for (const Vector2& tiny : {Vector2{0.5f, 100.0f}, Vector2{100.0f, 0.0f}, Vector2{0.0f, 0.0f}}) {
        EXPECT_FALSE(Region->UpdateSize(tiny));
        EXPECT_EQ(View->mViewportRect.Max, (Vector2{200.0f, 100.0f}));
    }
}

}  // namespace
}  // namespace Plastivox::Test
