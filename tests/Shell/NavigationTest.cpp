// NavigationTest.cpp: unprojection, orbit, pan, zoom and framing of a GL-free viewport.
#include <cmath>

#include <gtest/gtest.h>

#include "SceneFixture.h"

namespace Plastivox::Test {
namespace {

using NavigationTest = SceneFixture;

// Checks how the viewport turns pixels and drags into camera movement, using numbers that can be
// worked out by hand. A test sets attributes, calls Process so that the matrices follow them,
// calls one of the view's methods and compares the camera's position, its rotation or the orbit
// distance. That distance starts at 12.5, and framing, zoom and orbit are all judged by it.
TEST_F(NavigationTest, UnprojectTopLeftPixelOfAHundredSquare) {
    const Vector3 p = View->Unproject(Vector2{0.0f, 0.0f}, 0.5f);
    const Vector4 clip = Math::Multiply(Camera->ProjectionMatrix(), Vector4{p, 1.0f});
    EXPECT_NEAR(clip.x / clip.w, -1.0f, 1e-5f);
    // Rows count downwards, so row 0 of 100 becomes 99 from below, and 99 / 50 - 1 = 0.98. Depth
    // 0.5 lands at 2 * 0.5 - 1 = 0.
    EXPECT_NEAR(clip.y / clip.w, 0.98f, 1e-5f);
    EXPECT_NEAR(clip.z / clip.w, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(View->mLastDepth, 0.5f);
}

TEST_F(NavigationTest, OrbitClampsPitchReversesHeadingAndKeepsTheDistance) {
    struct Case {
        const char* Name;
        float Pitch;
        Vector2 Delta;
        float ExpectedHeading;
        float ExpectedPitch;
    };
    // At -0.2 degrees per pixel, 10 pixels give -2, or +2 once the pitch is beyond 90. A drag of
    // -100 would take 170 to 190, which is cut to 180.
    const Case cases[] = {
        {"Upright", 0.0f, {10.0f, 0.0f}, -2.0f, 0.0f},
        {"UpsideDownTurnsTheOtherWay", 120.0f, {10.0f, 0.0f}, 2.0f, 120.0f},
        {"ClampedAt180", 170.0f, {0.0f, -100.0f}, 0.0f, 180.0f},
        {"ClampedAtMinus180", -170.0f, {0.0f, 100.0f}, 0.0f, -180.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Set(*Camera, SceneItem::RotationHKey, 0.0f);
        Set(*Camera, SceneItem::RotationPKey, c.Pitch);
        Process();
        const Vector3 before = CameraPosition();
        // The camera looks along its negative z axis, so the orbit centre lies the orbit distance
        // behind its third matrix column.
        const Vector3 centre = before - View->mOrbitDistance * Vector3{Camera->Transformation()[2]};
        View->Orbit(c.Delta);
        EXPECT_NEAR(Get(SceneItem::RotationHKey), c.ExpectedHeading, 1e-4f);
        EXPECT_NEAR(Get(SceneItem::RotationPKey), c.ExpectedPitch, 1e-4f);
        EXPECT_NEAR(glm::length(CameraPosition() - centre), View->mOrbitDistance, 1e-3f);
        Process();
    }
}

TEST_F(NavigationTest, PanKeepsThePointUnderTheCursor) {
    const Vector2 press{30.0f, 40.0f};
    const Vector2 cursor{55.0f, 70.0f};
    View->mPivot = View->Unproject(press, 0.9f);
    // The pressed point is fixed in world space before the camera moves, so it can be found again
    // from the new position.
    const Vector3 world = Math::TransformPoint(Camera->AbsoluteTransformation(), View->mPivot);
    View->Pan(cursor);
    Process();
    const Vector3 local = Math::TransformPoint(Camera->CameraMatrix(), world);
    // No depth is passed here; the z check holds only if the 0.9 from the press is used again.
    const Vector3 underCursor = View->Unproject(cursor);
    EXPECT_NEAR(local.x, underCursor.x, 1e-3f);
    EXPECT_NEAR(local.y, underCursor.y, 1e-3f);
    EXPECT_NEAR(local.z, underCursor.z, 1e-3f);
}

TEST_F(NavigationTest, ZoomScalesTheDistanceAndClampsAtAPositiveMinimum) {
    const Vector3 start = CameraPosition();
    View->Zoom(-10.0f);
    EXPECT_FLOAT_EQ(View->mOrbitDistance, 12.5f * 0.9f);
    // 10% of 12.5 is 1.25, the way the camera has to travel.
    EXPECT_NEAR(glm::length(CameraPosition() - start), 1.25f, 1e-4f);
    // -100 would scale the distance by 0 and -1000 by -9, so both must stop at the minimum. The
    // second pass may already start there, hence less or equal.
    for (const float amount : {-100.0f, -1000.0f}) {
        SCOPED_TRACE(amount);
        Process();
        const Vector3 before = CameraPosition();
        const float distance = View->mOrbitDistance;
        View->Zoom(amount);
        EXPECT_GT(View->mOrbitDistance, 0.0f);
        EXPECT_LE(View->mOrbitDistance, distance);
        // The camera moved by exactly the clamped change of the distance.
        EXPECT_NEAR(glm::length(CameraPosition() - before), distance - View->mOrbitDistance, 1e-4f);
    }
    View->Zoom(std::nanf(""));
    EXPECT_TRUE(std::isfinite(View->mOrbitDistance));
}

TEST_F(NavigationTest, FrameANullAtSquareAndWideAspect) {
    AddNull(2.0f);
    View->FrameSelection(false);
    EXPECT_NEAR(View->mOrbitDistance, 2.2503f, 1e-3f);
    Process();
    Set(*Camera, CameraItem::AspectRatioKey, 16.0f / 9.0f);
    Process();
    View->FrameSelection(false);
    // 2.2503 * 16 / 9 = 4.0005.
    EXPECT_NEAR(View->mOrbitDistance, 4.0005f, 1e-3f);
}

TEST_F(NavigationTest, FrameARotatedNullByItsEightCorners) {
    NullItem* null = AddNull(2.0f);
    Set(*null, SceneItem::RotationHKey, 45.0f);
    Process();
    View->FrameSelection(true);
    // The box's diagonal across x and z: 2 * sqrt(2).
    EXPECT_NEAR(View->mOrbitDistance, 2.2503f * std::sqrt(2.0f), 2e-3f);
}

TEST_F(NavigationTest, HiddenItemsAreFramedAndAnEmptySelectionFramesAll) {
    NullItem* null = AddNull(2.0f);
    Registry::ToggleHidden(null->Id);
    Registry::Selection.clear();
    Process();
    View->FrameSelection(true);
    EXPECT_NEAR(View->mOrbitDistance, 2.2503f, 1e-3f);
}

TEST_F(NavigationTest, NothingToFrameMovesNothing) {
    struct Case {
        const char* Name;
        bool WithNull;
    };
    // The order matters, since the null added in the second pass stays in the scene.
    for (const Case& c : {Case{"NoBoxAtAll", false}, Case{"OnlyTheCameraSelected", true}}) {
        SCOPED_TRACE(c.Name);
        if (c.WithNull) AddNull(2.0f);
        Registry::Selection.clear();
        Registry::Selection.insert(Camera->Id);
        const Vector3 before = CameraPosition();
        // A selection holding only the camera is not empty, so it must not fall back to framing
        // the null.
        View->FrameSelection(c.WithNull);
        EXPECT_EQ(CameraPosition(), before);
        EXPECT_FLOAT_EQ(View->mOrbitDistance, 12.5f);
    }
}

TEST_F(NavigationTest, DegenerateInputsWriteNoNaN) {
    NullItem* null = AddNull(2.0f);
    const float nan = std::nanf("");
    Set(*Camera, CameraItem::FieldOfViewKey, nan);
    Process();
    View->FrameSelection(false);
    View->Orbit(Vector2{nan, 3.0f});
    View->Pan(Vector2{nan, nan});
    // 1e38 still fits a float, whose limit is about 3.4e38, but its square does not, so lengths
    // computed from it can overflow.
    Set(*null, SceneItem::ScaleXKey, 1e38f);
    Set(*null, SceneItem::PositionXKey, 1e38f);
    Process();
    View->FrameSelection(false);
    const Vector3 p = CameraPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_TRUE(std::isfinite(View->mOrbitDistance));
    for (const AttributeKey* key : {&SceneItem::RotationHKey, &SceneItem::RotationPKey, &SceneItem::RotationBKey})
        EXPECT_TRUE(std::isfinite(Get(*key)));
    // A zero-size view unprojects to the origin instead of dividing by zero.
    View->mViewportRect = Range2D{};
    EXPECT_EQ(View->Unproject(Vector2{5.0f, 5.0f}), Vector3{0.0f});
}

}  // namespace
}  // namespace Plastivox::Test
