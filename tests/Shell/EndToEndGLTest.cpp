// EndToEndGLTest.cpp: the running window driven by synthetic Qt events and read back with
// grabFramebuffer: the panels' first layout, the region's image, framing, mouse navigation and
// resizing.
#include <epoxy/gl.h>

#include <cmath>
#include <vector>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "Items/CameraItem.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "ShellWindow.h"
#include "Viewport.h"
#include "ViewportRegion.h"

namespace Plastivox::Test {
namespace {

// Drives the running window with Qt events and judges the outcome from three sides: ImGui's own
// window list, the camera's attributes, and pixels read back from the framebuffer. An event handed
// to the window takes effect in a later frame, so a test sends input, runs frames and only then
// looks. Mouse and DragWith run those frames themselves, while Key only delivers its event and
// leaves the frames to the test. SetUp has already run three frames, so the panels and the region
// have their places before a test body begins.
class EndToEndTest : public ShellWindowTest {
protected:
    void SetUp() override {
        ShellWindowTest::SetUp();
        ASSERT_TRUE(Frames(3));
    }
    CameraItem& Camera() { return *Window->CurrentViewport()->mCamera; }
    float Get(const AttributeKey& key) { return Camera().Attributes().Get(key).Get<Float>(); }
    Viewport& View() { return *Window->CurrentViewport(); }

    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        // The one point serves as local, window and screen position. No modifier is passed, so Alt
        // navigation has to come from an Alt key press sent earlier.
        QMouseEvent event{type, at, at, at, button, held, Qt::NoModifier};
        Send(event);
        // A frame per event keeps a press, a move and a release from falling together. A failed
        // assertion leaves only this helper; DragWith would still send its remaining events.
        ASSERT_TRUE(Frames(1));
    }
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event{type, key, modifiers};
        Send(event);
    }
    // A press, two 10-pixel steps along `step` and a release of `button`, a frame each.
    void DragWith(Qt::MouseButton button, QPointF at, QPointF step) {
        // The cursor arrives without a button first, so a frame has seen it at this spot before
        // the press.
        Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, at, button, button);
        // Qt names no button as the cause of a move; the dragged one appears only among the held
        // buttons.
        Mouse(QEvent::MouseMove, at + step, Qt::NoButton, button);
        Mouse(QEvent::MouseMove, at + 2 * step, Qt::NoButton, button);
        Mouse(QEvent::MouseButtonRelease, at + 2 * step, button, Qt::NoButton);
    }
    QImage Grab() {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
        EXPECT_TRUE(Frames(1));
        return Window->grabFramebuffer();
    }
    // Somewhere over the region that no panel of the first layout covers.
    QPointF FreeSpot() const { return QPointF{Window->width() * 0.5, Window->height() * 0.45}; }
};

TEST_F(EndToEndTest, PanelsAtTheirFirstLayoutAndTheRegionImageUpright) {
    // The window lookups below search ImGui's current context.
    ImGui::SetCurrentContext(Window->Integration().Context());
    // The drawn size is the visible corner of the output texture, whose allocation may be larger.
    // The upload must fill the allocation, the samples must stay inside the drawn part.
    const Vector2 drawn = View().mViewportRect.Size();
    const Vector2 allocation = View().mTextureRect.Size();
    ASSERT_GT(drawn.x, 100.0f);
    // Red everywhere, green in the top-left quarter of the drawn corner (rows go bottom-up).
    const int w = int(allocation.x), h = int(allocation.y);
    std::vector<float> pixels(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With 800 by 600 drawn, green fills columns 0 to 399 and rows 300 to 599, the upper
            // half in GL's row order. An image shown upside down would put red where green is
            // expected.
            const bool topLeft = x < int(drawn.x / 2) && y >= int(drawn.y / 2) && y < int(drawn.y);
            float* p = &pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            p[0] = topLeft ? 0.0f : 1.0f;
            p[1] = topLeft ? 1.0f : 0.0f;
            p[2] = 0.0f;
            p[3] = 1.0f;
        }
    // Outside the window's own painting its GL context need not be current, and the upload needs
    // it.
    Window->makeCurrent();
    // The pixels go straight into the texture without touching the scene; the test counts on the
    // next frame showing them as they are.
    glTextureSubImage2D(View().mOutputTexture.Id(), 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, pixels.data());
    const QImage image = Grab();
    // The variable's value is the path the grabbed image is written to, for looking at a failure.
    if (qEnvironmentVariableIsSet("PLASTIVOX_SAVE_GRAB")) image.save(qEnvironmentVariable("PLASTIVOX_SAVE_GRAB"));
    // The grab is in device pixels, ImGui's positions in logical ones. A 2560 pixel image of a
    // 1280 wide window gives 2, so point (100, 50) reads pixel (200, 100).
    const float scale = float(image.width()) / float(Window->width());
    const auto at = [&](float x, float y) { return QColor{image.pixel(int(x * scale), int(y * scale))}; };

    // The drawn corner begins at the child's content origin; sample well inside the quarters.
    const ImGuiWindow* main = ImGui::FindWindowByName("Main Viewport");
    ASSERT_NE(main, nullptr);
    const float left = main->Pos.x + 8.0f, top = main->Pos.y + 8.0f;
    const QColor topLeft = at(left + drawn.x * 0.35f, top + drawn.y * 0.35f);
    const QColor bottomRight = at(left + drawn.x * 0.6f, top + drawn.y * 0.6f);
    EXPECT_GT(topLeft.green(), 200) << "top-left quarter is green";
    EXPECT_LT(topLeft.red(), 60);
    EXPECT_GT(bottomRight.red(), 200) << "bottom-right is red";
    EXPECT_LT(bottomRight.green(), 60);

    for (const char* name : {"Outliner", "Command Panel", "Attribute Editor", "Toolbox", "Animation Editor",
                             "Animation Playback Control"}) {
        SCOPED_TRACE(name);
        const ImGuiWindow* panel = ImGui::FindWindowByName(name);
        ASSERT_NE(panel, nullptr);
        EXPECT_GE(panel->Pos.x, 0.0f);
        EXPECT_GE(panel->Pos.y, 0.0f);
        EXPECT_LE(panel->Pos.x + panel->Size.x, float(Window->width()));
        EXPECT_LE(panel->Pos.y + panel->Size.y, float(Window->height()));
        // The title bar's grey (0.27 or 0.15 at 94%) over the region's red or green.
        // Right of the title text, in the middle of the bar.
        const QColor title = at(panel->Pos.x + panel->Size.x - 16.0f, panel->Pos.y + panel->TitleBarHeight() * 0.5f);
        // A bar of 0.27 at 94% over full red gives 0.27 * 0.94 + 0.06 = 0.31, about 80 of 255, and
        // its blue is about 65. With 0.15 the two are about 51 and 36. A missing or transparent
        // bar would leave blue at 0.
        EXPECT_LT(title.red(), 90);
        EXPECT_LT(title.green(), 90);
        EXPECT_GE(title.blue(), 30);
        EXPECT_LE(title.blue(), 70);
    }
}

TEST_F(EndToEndTest, AFramedNullShowsItsLinesAtTheCentre) {
    const ImGuiWindow* main = ImGui::FindWindowByName("Main Viewport");
    ASSERT_NE(main, nullptr);
    const Vector2 drawn = View().mViewportRect.Size();
    const QPointF centre{main->Pos.x + 8.0f + drawn.x * 0.5f, main->Pos.y + 8.0f + drawn.y * 0.5f};
    // Counts differing pixels in a square of 81 by 81 points around the centre. Seven rows are
    // skipped, which leaves 74 * 81 = 5994 samples.
    const auto changedNearCentre = [&](const QImage& a, const QImage& b) {
        const float scale = float(a.width()) / float(Window->width());
        int changed = 0;
        for (int dy = -40; dy <= 40; ++dy)
            for (int dx = -40; dx <= 40; ++dx) {
                if (std::abs(dy) < 4) continue;  // the grid's horizon
                const int x = int((centre.x() + dx) * scale), y = int((centre.y() + dy) * scale);
                if (a.pixel(x, y) != b.pixel(x, y)) ++changed;
            }
        return changed;
    };
    // Both grabs follow an F and three frames, so what differs between them comes from the null
    // and the view framed on it.
    Key(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier);
    ASSERT_TRUE(Frames(3));
    const QImage before = Grab();
    // The test never deletes the item and goes on writing through the pointer after handing it to
    // the registry.
    auto* null = new NullItem(Registry::SceneRoot, "Null", Color4{1.0f, 1.0f, 0.0f, 1.0f}, Color4{1.0f});
    Registry::AddItem(null, false);
    null->Attributes().Get(NullItem::SizeKey).Set<Float>(2.0f);
    Key(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier);
    ASSERT_TRUE(Frames(3));
    const QImage after = Grab();
    EXPECT_GT(changedNearCentre(before, after), 20);
}

TEST_F(EndToEndTest, MouseNavigationFollowsTheFormulas) {
    const QPointF spot = FreeSpot();
    // Alt held: a left drag orbits by -0.2 degrees per pixel.
    Key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(Frames(1));
    const float heading = Get(SceneItem::RotationHKey);
    DragWith(Qt::LeftButton, spot, QPointF{10, 0});
    // Two steps of 10 pixels make 20, and 20 * -0.2 = -4 degrees.
    EXPECT_NEAR(Get(SceneItem::RotationHKey), heading - 4.0f, 1e-3f);
    // Alt has to be up before the next drags, which are meant to zoom and pan without it.
    Key(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    ASSERT_TRUE(Frames(1));
    EXPECT_FALSE(AltNavigation);

    // A right drag the select tool declines zooms by 1% per pixel.
    const float distance = View().mOrbitDistance;
    DragWith(Qt::RightButton, spot, QPointF{0, 10});
    // Each step scales the distance left by the one before: 12.5 would become 13.75 and then
    // 15.125, so the factor is 1.21 and not 1.2.
    EXPECT_NEAR(View().mOrbitDistance, distance * 1.1f * 1.1f, 1e-3f);

    // A middle drag pans: the camera moves, its rotation stays.
    const float x = Get(SceneItem::PositionXKey);
    const float pitch = Get(SceneItem::RotationPKey);
    DragWith(Qt::MiddleButton, spot, QPointF{10, 0});
    EXPECT_NE(Get(SceneItem::PositionXKey), x);
    EXPECT_EQ(Get(SceneItem::RotationPKey), pitch);

    // One wheel notch: 10% closer.
    const float beforeWheel = View().mOrbitDistance;
    // Qt counts 120 units of angle delta for one notch of a common wheel.
    QWheelEvent notch{spot, spot, QPoint{}, QPoint{0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false};
    Send(notch);
    ASSERT_TRUE(Frames(2));
    EXPECT_NEAR(View().mOrbitDistance, beforeWheel * 0.9f, 1e-4f);

    // F frames everything, Shift+F the selection: the null of size 2, wide view.
    auto* null = new NullItem(Registry::SceneRoot, "Null", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(null, false);
    null->Attributes().Get(NullItem::SizeKey).Set<Float>(2.0f);
    ASSERT_TRUE(Frames(1));
    const float aspect = Get(CameraItem::AspectRatioKey);
    // The expected distance below grows with the aspect ratio, which holds for a view wider than
    // high.
    ASSERT_GT(aspect, 1.0f);
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ShiftModifier}}) {
        // Put back before each key, or the second pass would succeed on the distance the first one
        // left behind.
        View().mOrbitDistance = 12.5f;
        Key(QEvent::KeyPress, Qt::Key_F, modifiers);
        ASSERT_TRUE(Frames(2));
        // 2.2503 is the distance for this null in a square view; at 16:9 it becomes about 4.0005.
        EXPECT_NEAR(View().mOrbitDistance, 2.2503f * aspect, 1e-3f);
    }
}

TEST_F(EndToEndTest, AResizeSetsTheAspectRatioInTheSameFrame) {
    Window->resize(1000, 600);
    // The window system may apply a resize later, so the new size is awaited, and then ImGui's
    // display size, before anything is measured.
    ASSERT_TRUE(WaitUntil([&] { return Window->width() == 1000 && Window->height() == 600; }));
    ASSERT_TRUE(WaitUntil([&] { return IO().DisplaySize.x == 1000.0f && IO().DisplaySize.y == 600.0f; }));
    ASSERT_TRUE(Frames(2));
    const Vector2 drawn = View().mViewportRect.Size();
    EXPECT_FLOAT_EQ(IO().DisplaySize.x, 1000.0f);
    // The region spans nearly the full width of 1000; the extra half pixel above it allows for
    // rounding.
    EXPECT_GT(drawn.x, 950.0f);
    EXPECT_LT(drawn.x, 1000.5f);
    EXPECT_FLOAT_EQ(Get(CameraItem::AspectRatioKey), drawn.x / drawn.y);
    EXPECT_FALSE(SceneChanged) << "processed in the frame that resized";
}

}  // namespace
}  // namespace Plastivox::Test
