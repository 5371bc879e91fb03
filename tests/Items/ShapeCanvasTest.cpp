// ShapeCanvasTest.cpp: the CPU side of ShapeCanvas: shapes, points, styles, the matrix stack,
// handles, primitives, constant-screen-size correction and the open/closed discipline.
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Math.h"
#include "Items/ShapeCanvas.h"

namespace Plastivox {
namespace {

// Shapes are built between BeginShape and EndShape and read back from the canvas; nothing is
// drawn, so no GL context is needed. A style setter acts on the open shape or, when none is open,
// on the current style, which BeginShape copies into a shape along with the accumulated matrix.
// PrimitiveOf and ScreenCorrectionOf are static and are tested with styles made by hand. Calls in
// the wrong order end the process, which the death tests at the end check. These assertions keep
// canvases and handles movable but not copyable.
static_assert(!std::is_copy_constructible_v<ShapeCanvas>);
// A move that can't throw matters for types without a copy: a growing std::vector can then move
// its elements and still keep its old contents if the allocation fails.
static_assert(std::is_nothrow_move_constructible_v<ShapeCanvas>);
static_assert(!std::is_copy_constructible_v<CanvasHandle>);
static_assert(std::is_nothrow_move_constructible_v<CanvasHandle>);

// A single NaN or infinite element out of the 16 is enough to fail.
bool IsFinite(const Matrix4& m) {
    for (int c = 0; c != 4; ++c)
        for (int r = 0; r != 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

// The names come in the order the canvas stores its shapes, so comparing the list also checks the
// order.
std::vector<std::string> ShapeNames(const ShapeCanvas& canvas) {
    std::vector<std::string> names;
    for (const auto& [name, shape] : canvas.Shapes()) names.push_back(name);
    return names;
}

// Used where sines and cosines are involved, since their rounding rules out exact comparison.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1.0e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(ShapeCanvasTest, NewCanvasDrawsWhiteStripsOnTopDoubleSided) {
    const ShapeCanvas canvas;
    const ShapeStyle& style = canvas.CurrentStyle();
    EXPECT_EQ(style.DrawFlags, ShapeStyle::NoDepthTest | ShapeStyle::DoubleSided);
    EXPECT_EQ(style.LineMode, ShapeStyle::Lines);
    EXPECT_EQ(style.Color, Color4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(style.PointSize, 2.0f);
    EXPECT_EQ(style.LineWidth, 2.0f);
    EXPECT_EQ(style.ScreenSize, 20.0f);
    EXPECT_EQ(style.Placement, Matrix4{1.0f});
    EXPECT_EQ(style.ScreenCorrection, Matrix4{1.0f});
    EXPECT_FALSE(canvas.IsOpen());
    EXPECT_EQ(canvas.ShapeCount(), 0u);
    // Line mode is on without Loop or Segments, which gives a strip. The second argument is only a
    // fallback and must not come back here.
    EXPECT_EQ(ShapeCanvas::PrimitiveOf(style, MeshPrimitive::Triangles), MeshPrimitive::LineStrip);
}

TEST(ShapeCanvasTest, ReopeningKeepsPlaceAndHandleAndOptionallyPoints) {
    ShapeCanvas canvas;
    canvas.BeginShape("A").AddLine({0, 0, 0}, {1, 0, 0}).SetHandle(CanvasHandle::MakeBox({0, 0, 0}, {1, 1, 1})).EndShape();
    canvas.BeginShape("B").AddLine({0, 0, 0}, {0, 1, 0}).EndShape();

    // Reopened without the keep argument, A loses its points at once, even though none are added.
    // Its handle and its place before B stay.
    canvas.BeginShape("A").EndShape();
    EXPECT_EQ(ShapeNames(canvas), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(canvas.FindShape("A")->Points.empty());
    EXPECT_EQ(canvas.FindShape("A")->Handle.Kind, HandleKind::Box);

    // True keeps the two old points, and the new line is appended to them, which gives four.
    canvas.BeginShape("B", true).AddLine({0, 0, 0}, {0, 0, 1}).EndShape();
    const std::vector<Vector3> expected{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}};
    EXPECT_EQ(canvas.FindShape("B")->Points, expected);
}

TEST(ShapeCanvasTest, RemovingShapes) {
    ShapeCanvas canvas;
    for (const char* name : {"A", "B", "C"}) canvas.BeginShape(name).AddCross(1.0f, {0, 0, 0}).EndShape();

    // An unknown name is ignored and needs no check by the caller.
    canvas.RemoveShape("missing");
    EXPECT_EQ(ShapeNames(canvas), (std::vector<std::string>{"A", "B", "C"}));

    canvas.RemoveShape("A");
    EXPECT_EQ(ShapeNames(canvas), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(canvas.FindShape("A"), nullptr);
}

TEST(ShapeCanvasTest, ClearKeepsStyleAndMatrixStack) {
    ShapeCanvas canvas;
    const Matrix4 move = Math::Translation({1, 2, 3});
    canvas.SetColor({1, 0, 0, 1}).PushMatrix(move);
    canvas.BeginShape("A").AddLine({0, 0, 0}, {1, 0, 0}).EndShape();
    canvas.Clear();
    EXPECT_EQ(canvas.ShapeCount(), 0u);
    EXPECT_EQ(canvas.CurrentStyle().Color, Color4(1, 0, 0, 1));
    // The pushed matrix is still in effect: shapes added after Clear are placed by it, and its
    // PopMatrix is still due.
    EXPECT_EQ(canvas.AccumulatedMatrix(), move);
    EXPECT_EQ(canvas.StackDepth(), 1u);
}

TEST(ShapeCanvasTest, PointGenerators) {
    ShapeCanvas canvas;
    // Four segments give points at 0, 90, 180 and 270 degrees in the XY plane. The first point is
    // not repeated at the end, so drawing a closed circle takes a loop mode.
    canvas.BeginShape("Circle").AddCircle({0, 0, 0}, 1.0f, 4).EndShape();
    const std::vector<Vector3>& circle = canvas.FindShape("Circle")->Points;
    ASSERT_EQ(circle.size(), 4u);
    ExpectNear(circle[0], {1, 0, 0});
    ExpectNear(circle[1], {0, 1, 0});
    ExpectNear(circle[2], {-1, 0, 0});
    ExpectNear(circle[3], {0, -1, 0});

    // The second circle has zero segments and adds nothing, so 8 points remain. Point 2 of 8 lies
    // at 90 degrees: the centre (1, 2, 3) plus the radius 2 along Y gives (1, 4, 3).
    canvas.BeginShape("Offset").AddCircle({1, 2, 3}, 2.0f, 8).AddCircle({0, 0, 0}, 1.0f, 0).EndShape();
    const std::vector<Vector3>& offset = canvas.FindShape("Offset")->Points;
    ASSERT_EQ(offset.size(), 8u);
    ExpectNear(offset[0], {3, 2, 3});
    ExpectNear(offset[2], {1, 4, 3}, 1.0e-5f);

    // The size is the reach to each side of the centre: 0.5 around x = 1 gives 0.5 and 1.5. Each
    // axis adds its own pair of points, meant to be drawn as separate segments.
    canvas.BeginShape("Cross").AddCross(0.5f, {1, 2, 3}).EndShape();
    const std::vector<Vector3> cross{{0.5f, 2, 3}, {1.5f, 2, 3}, {1, 1.5f, 3}, {1, 2.5f, 3}, {1, 2, 2.5f}, {1, 2, 3.5f}};
    EXPECT_EQ(canvas.FindShape("Cross")->Points, cross);

    // The tip comes first, at 0.75 + 0.25 = 1 on Y, then the four base corners at distance 0.05.
    // The first corner is repeated at the end, so that a triangle fan closes.
    canvas.BeginShape("Pyramid").AddPyramid(0.05f, 0.25f, {0, 0.75f, 0}).EndShape();
    const std::vector<Vector3> pyramid{{0, 1, 0},     {0.05f, 0.75f, 0}, {0, 0.75f, 0.05f},
                                       {-0.05f, 0.75f, 0}, {0, 0.75f, -0.05f}, {0.05f, 0.75f, 0}};
    EXPECT_EQ(canvas.FindShape("Pyramid")->Points, pyramid);

    const Vector3 quad[]{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // A quad adds its four corners in the given order, not six points of two triangles. A count of
    // zero is accepted with a null pointer, which must not be read.
    canvas.BeginShape("Quad").AddQuad(quad[0], quad[1], quad[2], quad[3]).AddPoints(0, nullptr).EndShape();
    EXPECT_EQ(canvas.FindShape("Quad")->Points, std::vector<Vector3>(quad, quad + 4));
}

TEST(ShapeCanvasTest, MatrixStackPlacesShapes) {
    ShapeCanvas canvas;
    const Matrix4 a = Math::Translation({1, 0, 0}) * Math::RotationZ(Deg{30.0f});
    const Matrix4 b = Math::Scaling({2, 3, 4});
    // A later push is multiplied on the right, so B acts on the points first and A places the
    // result.
    canvas.PushMatrix(a).PushMatrix(b);
    canvas.BeginShape("AB").EndShape();
    EXPECT_EQ(canvas.FindShape("AB")->Style.Placement, a * b);

    canvas.PopMatrix();
    canvas.BeginShape("A").EndShape();
    EXPECT_EQ(canvas.FindShape("A")->Style.Placement, a);
    // Popping has the same effect as undoing B by its inverse. The comparison is fuzzy because
    // computing that inverse here brings in rounding.
    EXPECT_TRUE(Math::FuzzyEqual(canvas.AccumulatedMatrix(), (a * b) * Math::Inverted(b)));

    canvas.PopMatrix().PopMatrix();  // the second pop finds an empty stack and does nothing
    EXPECT_EQ(canvas.AccumulatedMatrix(), Matrix4{1.0f});
    EXPECT_EQ(canvas.StackDepth(), 0u);
    // The current style's placement follows the stack back to identity, so shapes opened later are
    // not moved.
    EXPECT_EQ(canvas.CurrentStyle().Placement, Matrix4{1.0f});
}

// Undoing a push by the inverse of a singular matrix made the accumulated matrix NaN, and every
// shape opened afterwards vanished for good.
TEST(ShapeCanvasTest, ZeroScalePushAndPopLeavesTheMatrixFinite) {
    ShapeCanvas canvas;
    const Matrix4 base = Math::Translation({1, 2, 3});
    canvas.PushMatrix(base);
    // A scale of zero has determinant 0 and no inverse, so the pop can't be worked out from the
    // product.
    canvas.PushMatrix(Math::Scaling({0, 0, 0}));
    canvas.BeginShape("Collapsed").AddLine({0, 0, 0}, {1, 0, 0}).EndShape();
    canvas.PopMatrix();
    EXPECT_TRUE(IsFinite(canvas.AccumulatedMatrix()));
    // Exact equality, with no tolerance: the pop has to bring back the very matrix from before the
    // push.
    EXPECT_EQ(canvas.AccumulatedMatrix(), base);
    canvas.PopMatrix();
    EXPECT_EQ(canvas.AccumulatedMatrix(), Matrix4{1.0f});
}

TEST(ShapeCanvasTest, StyleGoesToTheOpenShapeOrToLaterShapes) {
    ShapeCanvas canvas;
    // The setters come after BeginShape, so they change Red alone. Plain, opened next, still gets
    // the white default.
    canvas.BeginShape("Red").SetColor({1, 0, 0, 1}).SetLineWidth(4.0f).SetPointSize(6.0f).SetScreenSize(100.0f).EndShape();
    canvas.BeginShape("Plain").EndShape();
    EXPECT_EQ(canvas.FindShape("Red")->Style.Color, Color4(1, 0, 0, 1));
    EXPECT_EQ(canvas.FindShape("Red")->Style.LineWidth, 4.0f);
    EXPECT_EQ(canvas.FindShape("Red")->Style.PointSize, 6.0f);
    EXPECT_EQ(canvas.FindShape("Red")->Style.ScreenSize, 100.0f);
    EXPECT_EQ(canvas.FindShape("Plain")->Style.Color, Color4(1, 1, 1, 1));
    // Red's width of 4 didn't leak into the current style, which keeps its default of 2.
    EXPECT_EQ(canvas.CurrentStyle().LineWidth, 2.0f);

    // With no shape open, the color goes into the current style. Shapes opened from here on take
    // it; Red, which is not reopened, keeps its own.
    canvas.SetColor({0, 0, 1, 0.5f});
    canvas.BeginShape("Later").EndShape();
    canvas.BeginShape("Plain").EndShape();  // reopening takes the current style again
    EXPECT_EQ(canvas.FindShape("Later")->Style.Color, Color4(0, 0, 1, 0.5f));
    EXPECT_EQ(canvas.FindShape("Plain")->Style.Color, Color4(0, 0, 1, 0.5f));
    EXPECT_EQ(canvas.FindShape("Red")->Style.Color, Color4(1, 0, 0, 1));
}

TEST(ShapeCanvasTest, FlagsAndLineModeAreOredIn) {
    ShapeCanvas canvas;
    // The line mode bits are added to the default Lines bit and do not replace it. The same goes
    // for the draw flags.
    canvas.SetLineMode(ShapeStyle::Segments).SetFlags(ShapeStyle::ConstantScreenSize);
    EXPECT_EQ(canvas.CurrentStyle().LineMode, ShapeStyle::Lines | ShapeStyle::Segments);
    EXPECT_EQ(canvas.CurrentStyle().DrawFlags,
              ShapeStyle::NoDepthTest | ShapeStyle::DoubleSided | ShapeStyle::ConstantScreenSize);
    // The shape starts with the current Lines and Segments bits and adds the fan to them. The fan
    // bit stays with the shape, as the last check shows.
    canvas.BeginShape("Arrow").SetLineMode(ShapeStyle::TriangleFan).EndShape();
    EXPECT_EQ(canvas.FindShape("Arrow")->Style.LineMode, ShapeStyle::TriangleFan | ShapeStyle::Lines | ShapeStyle::Segments);
    EXPECT_EQ(canvas.CurrentStyle().LineMode, ShapeStyle::Lines | ShapeStyle::Segments);
}

TEST(ShapeCanvasTest, PrimitiveOfStyle) {
    struct Case {
        const char* Name;
        std::uint8_t Flags;
        std::uint8_t LineMode;
        MeshPrimitive Expected;
    };
    // The cases fix the priority: points first, then fan, segments, loop and plain strip. Loop
    // counts only together with Lines; without it the style names no primitive, and the one passed
    // in comes back.
    const Case cases[]{
        {"Strip", 0, ShapeStyle::Lines, MeshPrimitive::LineStrip},
        {"Loop", 0, ShapeStyle::Lines | ShapeStyle::Loop, MeshPrimitive::LineLoop},
        {"SegmentsWinOverLoop", 0, ShapeStyle::Lines | ShapeStyle::Loop | ShapeStyle::Segments, MeshPrimitive::Lines},
        {"FanWinsOverLines", 0, ShapeStyle::Lines | ShapeStyle::TriangleFan, MeshPrimitive::TriangleFan},
        {"PointsWinOverAll", ShapeStyle::AsPoints, ShapeStyle::Lines | ShapeStyle::TriangleFan, MeshPrimitive::Points},
        {"LoopWithoutLinesKeepsPrevious", 0, ShapeStyle::Loop, MeshPrimitive::TriangleStrip},
        {"NothingKeepsPrevious", 0, 0, MeshPrimitive::TriangleStrip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ShapeStyle style;
        // Both fields are overwritten, since a new style already has flags and the Lines bit set,
        // which would hide the cases without them.
        style.DrawFlags = c.Flags;
        style.LineMode = c.LineMode;
        // The triangle strip passed in is no other case's result, so getting it back proves that
        // the fallback was used.
        EXPECT_EQ(ShapeCanvas::PrimitiveOf(style, MeshPrimitive::TriangleStrip), c.Expected);
    }
}

TEST(ShapeCanvasTest, SecondSetHandleMovesGeometryAndKeepsCallbacks) {
    ShapeCanvas canvas;
    int hovers = 0, presses = 0;
    CanvasHandle first = CanvasHandle::MakeCapsule({0, 0, 0}, {1, 0, 0}, 0.1f);
    first.OnHover = [&](const MouseInfo&) { ++hovers; };
    first.OnPress = [&] { ++presses; };
    // The shape has no handle yet, so this one is taken over whole, callbacks included.
    canvas.BeginShape("XAxis").SetHandle(std::move(first)).EndShape();

    CanvasHandle second = CanvasHandle::MakeCapsule({0, 0, 0}, {0, 2, 0}, 0.25f);
    // This fails the test if it is ever called, and the press further down would call it if the
    // second handle had replaced the first one's callbacks.
    second.OnPress = [] { FAIL() << "the second handle's callback must not be installed"; };
    canvas.BeginShape("XAxis").SetHandle(std::move(second)).EndShape();
    // A box for a capsule handle: only the capsule's own geometry is taken, and nothing of a box.
    canvas.BeginShape("XAxis").SetHandle(CanvasHandle::MakeBox({-1, -1, -1}, {1, 1, 1})).EndShape();

    // The pointer stays valid when the shape is reopened, so it is used again after the last
    // SetHandle below.
    CanvasShape* shape = canvas.FindShape("XAxis");
    const CanvasHandle& handle = shape->Handle;
    EXPECT_EQ(handle.Kind, HandleKind::Capsule);
    // SetHandle points the handle back to its shape; the caller never fills in Owner.
    EXPECT_EQ(handle.Owner, shape);
    EXPECT_EQ(handle.CapsuleEnd, Vector3(0, 0, 0));  // the box handle carried the default capsule
    EXPECT_EQ(handle.CapsuleRadius, 0.0f);
    EXPECT_EQ(handle.BoxMax, Vector3(0, 0, 0));
    // The counters are captured by reference, so one call each has to bring both to 1 if the first
    // handle's callbacks are still there.
    handle.OnHover(MouseInfo{});
    handle.OnPress();
    EXPECT_EQ(hovers, 1);
    EXPECT_EQ(presses, 1);
    // No handle ever set a drag callback, so the function is empty. It may be tested like this,
    // but must not be called.
    EXPECT_FALSE(handle.OnDrag);

    // This time the kinds match, and the new end point and radius are taken over.
    canvas.BeginShape("XAxis").SetHandle(CanvasHandle::MakeCapsule({0, 0, 0}, {0, 2, 0}, 0.25f)).EndShape();
    EXPECT_EQ(shape->Handle.CapsuleEnd, Vector3(0, 2, 0));
    EXPECT_EQ(shape->Handle.CapsuleRadius, 0.25f);
}

TEST(ShapeCanvasTest, MovedCanvasKeepsShapesAndHandleOwners) {
    ShapeCanvas canvas;
    canvas.BeginShape("Box").SetHandle(CanvasHandle::MakeBox({0, 0, 0}, {1, 1, 1})).EndShape();
    const CanvasShape* shape = canvas.FindShape("Box");
    // The handle's Owner is a plain pointer to its shape. Moving the canvas must therefore leave
    // the shape at its address, or Owner would point to the wrong place.
    ShapeCanvas moved{std::move(canvas)};
    EXPECT_EQ(moved.FindShape("Box"), shape);
    EXPECT_EQ(moved.FindShape("Box")->Handle.Owner, shape);
}

TEST(ShapeCanvasTest, ScreenCorrectionCoversScreenSizePixelsPerUnit) {
    // A shape 10 units in front of the camera, field of view 47.92, 1000 pixels wide, 20
    // pixels per unit: s = 10 x 2 tan(23.96 deg) x 20 / 1000.
    const Matrix4 projection = Math::PerspectiveProjection(Deg{47.92f}, 1.0f, 0.01f, 1000.0f);
    // The camera matrix is the inverse of the camera's placement: moved to z = 10 and looking
    // along -Z, it has the shape at the origin 10 units in front of it.
    const Matrix4 camera = Math::Inverted(Math::Translation({0, 0, 10}));
    ShapeStyle style;
    style.DrawFlags |= ShapeStyle::ConstantScreenSize;
    const Matrix4 correction = ShapeCanvas::ScreenCorrectionOf(style, {1000, 500}, projection, camera);
    // The tangent of 23.96 degrees is about 0.4444, so the view is 8.888 units wide at that
    // distance. Times 20 / 1000 this gives 0.1778. Only the width of 1000 enters, not the height
    // of 500.
    EXPECT_NEAR(correction[0][0], 0.1778f, 1.0e-4f);
    EXPECT_NEAR(correction[1][1], 0.1778f, 1.0e-4f);
    EXPECT_NEAR(correction[2][2], 0.1778f, 1.0e-4f);

    // A placement that scales by 2 is undone, so a unit still covers 20 pixels.
    style.Placement = Math::Scaling({2, 2, 2});
    const Matrix4 scaled = ShapeCanvas::ScreenCorrectionOf(style, {1000, 500}, projection, camera);
    // The placement already doubles every length, so the correction is half as large: about
    // 0.0889.
    EXPECT_NEAR(scaled[0][0], 0.1778f / 2.0f, 1.0e-4f);
    // Placement and correction together give the same scale as before, so the placement's own
    // scale has no effect on the size on screen.
    EXPECT_TRUE(Math::FuzzyEqual(style.Placement * scaled, correction));
}

TEST(ShapeCanvasTest, ScreenCorrectionStaysFiniteForDegenerateViews) {
    const Matrix4 projection = Math::PerspectiveProjection(Deg{47.92f}, 1.0f, 0.01f, 1000.0f);
    const Matrix4 camera = Math::Inverted(Math::Translation({0, 0, 10}));
    ShapeStyle zeroScale;
    // Zero on one axis is enough to make the placement singular: its scale on X can't be undone by
    // dividing.
    zeroScale.Placement = Math::Scaling({0, 1, 1});
    struct Case {
        const char* Name;
        ShapeStyle Style;
        Vector2 Size;
        Matrix4 Camera;
    };
    // Each case puts a zero where the size calculation would divide or invert: the viewport's
    // width, the camera matrix, or the placement's scale.
    const Case cases[]{
        {"ZeroWidthViewport", ShapeStyle{}, {0, 0}, camera},
        {"SingularCamera", ShapeStyle{}, {1000, 500}, Matrix4{0.0f}},
        {"ZeroScalePlacement", zeroScale, {1000, 500}, camera},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Only finiteness is checked, since no particular size is right for such a view. A NaN
        // would make the shape's points unusable.
        EXPECT_TRUE(IsFinite(ShapeCanvas::ScreenCorrectionOf(c.Style, c.Size, projection, c.Camera)));
    }
}

using ShapeCanvasDeathTest = ::testing::Test;

TEST_F(ShapeCanvasDeathTest, MisuseStopsWithItsMessage) {
    // EXPECT_DEATH runs its statement in a child process, so a shape opened there doesn't stay
    // open here. Each line below starts out with a canvas whose only open shape is Open.
    const auto openCanvas = [] {
        static ShapeCanvas canvas;
        if (!canvas.IsOpen()) canvas.BeginShape("Open");
        return &canvas;
    };
    // The expected text is a regular expression, so its parentheses and dots are escaped to match
    // literally.
    EXPECT_DEATH(openCanvas()->BeginShape("Second"), "'EndShape\\(\\)' is not called\\.");
    EXPECT_DEATH(openCanvas()->RemoveShape("Open"), "'EndShape\\(\\)' is not called\\.");
    EXPECT_DEATH(openCanvas()->Clear(), "'EndShape\\(\\)' is not called\\.");
    EXPECT_DEATH(openCanvas()->Draw({100, 100}, Matrix4{1.0f}, Matrix4{1.0f}), "'EndShape\\(\\)' is not called\\.");
    // The opposite mistake: a new canvas has no open shape, so there is nothing to close, to add
    // points to or to give a handle.
    EXPECT_DEATH(ShapeCanvas{}.EndShape(), "'BeginShape\\(\\)' is not called\\.");
    EXPECT_DEATH(ShapeCanvas{}.AddLine({0, 0, 0}, {1, 0, 0}), "'BeginShape\\(\\)' is not called\\.");
    EXPECT_DEATH(ShapeCanvas{}.SetHandle(CanvasHandle{}), "'BeginShape\\(\\)' is not called\\.");
    // No shape is open here, so the only fault left is the push without a pop. Draw has to notice
    // it before it does any drawing, as this test has no GL context.
    EXPECT_DEATH(ShapeCanvas{}.PushMatrix(Matrix4{1.0f}).Draw({100, 100}, Matrix4{1.0f}, Matrix4{1.0f}),
                 "There's no matching 'PopMatrix\\(\\)' for a 'PushMatrix\\(\\)'\\.");
}

}  // namespace
}  // namespace Plastivox
