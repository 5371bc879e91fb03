// DeraroStrokeGLTest.cpp: deraroing in the running window: a sphere, S for the deraro tool, a
// stroke drawn with Qt mouse events and one with tablet events at half pressure, one undo entry
// per stroke undone with Ctrl+Z, and the brush circle and the X mirror plane in the grabbed
// framebuffer.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "Effects/VertexMorphEffect.h"
#include "InputState.h"
#include "Items/CameraItem.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Items/Undo.h"
#include "SceneWindow.h"
#include "Tools/DeraroTool.h"
#include "Tools/DeraroToolState.h"
#include "Tools/ToolManager.h"
#include "Viewport.h"

namespace Plastivox::Test {
namespace {

class DeraroStrokeTest : public SceneWindowTest {
protected:
    void SetUp() override {
        SceneWindowTest::SetUp();
        ASSERT_TRUE(Frames(3));
        LookAlongMinusZ();
        // A sphere of radius 1 with its own matcap material, as the starter objects come.
        Sphere = new MeshItem(Registry::SceneRoot, "Sphere");
        Registry::AddMatCapMaterial(Sphere);
        TFile file = Sphere->Attributes().Get(MeshItem::ObjectKey).Get<File>();
        file.Path = "/IcoSphere";
        Sphere->Attributes().Get(MeshItem::ObjectKey).Set<File>(file);
        Registry::Selection.clear();
        Registry::Select(Sphere->Id);
        ASSERT_TRUE(Frames(2));
        ASSERT_GT(Sphere->VertexCount(), 100u);

        for (const auto& [id, tool] : ToolMap)
            if (auto* deraro = dynamic_cast<DeraroTool*>(tool)) Tool = deraro;
        ASSERT_NE(Tool, nullptr);
        // S chooses the deraro tool, which makes the sphere's layer.
        ASSERT_NO_FATAL_FAILURE(Key(Qt::Key_S, Qt::NoModifier, "s"));
        ASSERT_EQ(GetActiveTool(), Tool);
        Layer = Tool->Layer();
        ASSERT_NE(Layer, nullptr);
        ASSERT_EQ(Tool->LayerMesh(), Sphere);
        // ImGui reports no motion for the first position it is given: give it one off the sphere.
        Mouse(QEvent::MouseMove, WindowPointOf(Vector3{0.0f, 2.4f, 0.0f}), Qt::NoButton);
        ASSERT_TRUE(Frames(1));
    }
    void TearDown() override {
        PenInProximity = PenDown = false;
        PenPressure = 0.0f;
        UndoStack.clear();
        RedoStack.clear();
        StrokeState = DeraroStrokeState{};
        SceneWindowTest::TearDown();
    }

    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButtons held,
               Qt::MouseEventSource source = Qt::MouseEventNotSynthesized) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event{type, at, at, at, button, held, Qt::NoModifier, source};
        Send(event);
    }
    // A left stroke: move there, press, `steps` moves of `step`, release; a frame after each.
    void MouseStroke(QPointF from, QPointF step, int steps) {
        Mouse(QEvent::MouseMove, from, Qt::NoButton);
        ASSERT_TRUE(Frames(1));
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        ASSERT_TRUE(Frames(1));
        for (int i = 1; i <= steps; ++i) {
            Mouse(QEvent::MouseMove, from + i * step, Qt::LeftButton);
            ASSERT_TRUE(Frames(1));
        }
        Mouse(QEvent::MouseButtonRelease, from + steps * step, Qt::NoButton);
        ASSERT_TRUE(Frames(2));
    }
    // A tablet event as the platform delivers it: the window sees it first, leaves it unaccepted,
    // and Qt then makes the mouse event from it (marked as made by Qt).
    void Pen(QEvent::Type type, QPointF at, double pressure) {
        const bool lifted = type == QEvent::TabletRelease;
        const Qt::MouseButtons held = lifted ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
        QTabletEvent tablet{type, at, at, QTabletEvent::Stylus, QTabletEvent::Pen, pressure, 0, 0, 0.0, 0.0, 0,
                            Qt::NoModifier, 1, button, held};
        Send(tablet);
        EXPECT_FALSE(tablet.isAccepted()) << "the window leaves the mouse events to Qt";
        const QEvent::Type mouse = type == QEvent::TabletPress     ? QEvent::MouseButtonPress
                                   : type == QEvent::TabletRelease ? QEvent::MouseButtonRelease
                                                                   : QEvent::MouseMove;
        Mouse(mouse, at, held, Qt::MouseEventSynthesizedByQt);
    }
    void Proximity(QEvent::Type type) {
        QTabletEvent event{type, QPointF{}, QPointF{}, QTabletEvent::Stylus, QTabletEvent::Pen, 0.0, 0, 0, 0.0, 0.0, 0,
                           Qt::NoModifier, 1, Qt::NoButton, Qt::NoButton};
        QCoreApplication::sendEvent(Application.get(), &event);
    }
    // A key pressed and released a frame apart; the shortcuts and the toolbox act in between.
    void Key(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent press{QEvent::KeyPress, key, modifiers, text};
        Send(press);
        ASSERT_TRUE(Frames(1));
        QKeyEvent release{QEvent::KeyRelease, key, modifiers, text};
        Send(release);
        ASSERT_TRUE(Frames(2));
    }
    void CtrlZ() { Key(Qt::Key_Z, Qt::ControlModifier, "\x1a"); }
    void SetFlag(const AttributeKey& key, bool value) { Layer->Attributes().Get(key).Set<Boolean>(value); }

    std::vector<Vector3> MorphValues() const {
        const MeshProperty3& morph = *Layer->GetMorph();
        return {morph.Data.Data(), morph.Data.Data() + morph.Size()};
    }
    std::vector<Vector3> Positions() const {
        const std::span<const Vector3> points = Sphere->DeformedPositions();
        return {points.begin(), points.end()};
    }
    MeshItem* Sphere = nullptr;
    DeraroTool* Tool = nullptr;
    VertexMorphEffect* Layer = nullptr;
};

TEST_F(DeraroStrokeTest, MouseAndPenStrokesMoveTheSphereAndCtrlZUndoesEachWhole) {
    const std::vector<Vector3> rest = Positions();
    const std::vector<Vector3> zero = MorphValues();
    ASSERT_EQ(zero.size(), rest.size());
    const std::size_t undoBefore = UndoStack.size();

    // Hovering the sphere's front puts the brush on it: the mapping to the region is right.
    const QPointF front = WindowPointOf(Vector3{0.0f, 0.0f, 1.0f});
    Mouse(QEvent::MouseMove, front, Qt::NoButton);
    ASSERT_TRUE(Frames(2));
    ASSERT_TRUE(Tool->OverMesh());
    EXPECT_LT(glm::length(BrushPosition - Vector3{0.0f, 0.0f, 1.0f}), 0.02f);

    // A mouse stroke across the front, left to right.
    const QPointF left = WindowPointOf(Vector3{-0.5f, 0.1f, 0.86f});
    const QPointF right = WindowPointOf(Vector3{0.5f, 0.1f, 0.86f});
    const int steps = 10;
    const QPointF step = (right - left) / steps;
    const std::int32_t dabsBefore = Tool->DabCount();
    MouseStroke(left, step, steps);
    EXPECT_GT(Tool->DabCount() - dabsBefore, steps / 2);
    EXPECT_EQ(UndoStack.size(), undoBefore + 1) << "one entry for the stroke";
    const std::vector<Vector3> afterMouse = MorphValues();
    const std::vector<Vector3> movedByMouse = Positions();
    std::size_t moved = 0;
    for (std::size_t i = 0; i != rest.size(); ++i)
        if (movedByMouse[i] != rest[i]) {
            ++moved;
            // Push/Pull moves the front outwards, towards the camera.
            EXPECT_GT(movedByMouse[i].z, rest[i].z - 1e-6f) << i;
        }
    EXPECT_GT(moved, 20u);
    for (std::size_t i = 0; i != rest.size(); ++i)
        if (rest[i].z < -0.5f) {
            EXPECT_EQ(movedByMouse[i], rest[i]) << "the back stays " << i;
        }

    // The same path with the pen at half pressure under "RadiusPressure": half the radius.
    SetFlag(VertexMorphEffect::RadiusPressureKey, true);
    ASSERT_TRUE(Frames(1));
    Proximity(QEvent::TabletEnterProximity);
    ASSERT_TRUE(PenInProximity);
    const QPointF lower = left + QPointF{0.0, 40.0};
    Mouse(QEvent::MouseMove, lower, Qt::NoButton);
    ASSERT_TRUE(Frames(2));
    ASSERT_TRUE(Tool->OverMesh());
    const float hoverRadius = BrushWorldRadius;
    Pen(QEvent::TabletPress, lower, 0.5);
    ASSERT_TRUE(Frames(1));
    EXPECT_FLOAT_EQ(PenPressure, 0.5f);
    EXPECT_NEAR(BrushWorldRadius, 0.5f * hoverRadius, 1e-5f * hoverRadius) << "the press's dab at half the radius";
    for (int i = 1; i <= steps; ++i) {
        Pen(QEvent::TabletMove, lower + i * step, 0.5);
        ASSERT_TRUE(Frames(1));
    }
    EXPECT_LT(BrushWorldRadius, 0.6f * hoverRadius);
    Pen(QEvent::TabletRelease, lower + steps * step, 0.0);
    ASSERT_TRUE(Frames(2));
    Proximity(QEvent::TabletLeaveProximity);
    EXPECT_EQ(UndoStack.size(), undoBefore + 2) << "one entry per stroke";
    EXPECT_NE(MorphValues(), afterMouse);

    // Ctrl+Z takes back the pen stroke, then the mouse stroke, bit for bit.
    CtrlZ();
    EXPECT_EQ(MorphValues(), afterMouse);
    EXPECT_EQ(Positions(), movedByMouse);
    CtrlZ();
    EXPECT_EQ(MorphValues(), zero);
    EXPECT_EQ(Positions(), rest);
    EXPECT_EQ(UndoStack.size(), undoBefore);
}

TEST_F(DeraroStrokeTest, TheGrabShowsTheBrushCircleAndTheXMirrorPlane) {
    // Turned half-way towards the camera, the sphere's plane x = 0 is seen at an angle.
    Sphere->Attributes().Get(SceneItem::RotationHKey).Set<Float>(45.0f);
    ASSERT_TRUE(Frames(2));
    const Matrix4 meshMatrix = Sphere->AbsoluteTransformation();
    const auto world = [&](const Vector3& local) { return Vector3{meshMatrix * Vector4{local, 1.0f}}; };

    // Off the sphere there is no circle; over it, a ring of the strength's colour (0.5, 0, 0.5)
    // around the cursor.
    const QPointF off = WindowPointOf(world(Vector3{0.0f, 2.4f, 0.0f}));
    Mouse(QEvent::MouseMove, off, Qt::NoButton);
    ASSERT_TRUE(Frames(2));
    ASSERT_FALSE(Tool->OverMesh());
    const QImage without = Grab();
    const QPointF cursor = WindowPointOf(Vector3{-0.45f, 0.0f, 0.89f});
    Mouse(QEvent::MouseMove, cursor, Qt::NoButton);
    ASSERT_TRUE(Frames(2));
    ASSERT_TRUE(Tool->OverMesh());
    ASSERT_FLOAT_EQ(BrushStrength, 0.5f);
    const QImage with = Grab();
    if (qEnvironmentVariableIsSet("PLASTIVOX_SAVE_GRAB")) with.save(qEnvironmentVariable("PLASTIVOX_SAVE_GRAB"));
    int ring = 0;
    float bestSaturation = 0.0f;
    QColor best;
    for (int dy = -90; dy <= 90; ++dy)
        for (int dx = -90; dx <= 90; ++dx) {
            const QPointF at = cursor + QPointF{double(dx), double(dy)};
            const QColor before = At(without, *Window, at), after = At(with, *Window, at);
            if (before == after) continue;
            const float saturation = float(after.hsvSaturationF());
            const float hue = float(after.hsvHueF()) * 360.0f;
            if (saturation > 0.3f && hue > 285.0f && hue < 315.0f) ++ring;
            if (saturation > bestSaturation) {
                bestSaturation = saturation;
                best = after;
            }
        }
    EXPECT_GT(ring, 60) << "pixels of the circle's hue";
    EXPECT_NEAR(best.hsvHueF() * 360.0, 300.0, 12.0) << best.name().toStdString();
    EXPECT_LT(best.green(), best.red() / 3);
    EXPECT_NEAR(best.red(), best.blue(), 24);

    // "SymmetryX": the red plane tints what lies behind it, here a point of the plane outside
    // the sphere, far from the circle.
    const QPointF onPlane = WindowPointOf(world(Vector3{0.0f, 0.5f, 1.3f}));
    const auto patch = [&](const QImage& image) {
        int sum[3] = {0, 0, 0};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QColor c = At(image, *Window, onPlane + QPointF{double(dx), double(dy)});
                sum[0] += c.red(), sum[1] += c.green(), sum[2] += c.blue();
            }
        return std::array<int, 3>{sum[0] / 9, sum[1] / 9, sum[2] / 9};
    };
    const std::array<int, 3> plain = patch(with);
    SetFlag(VertexMorphEffect::SymmetryXKey, true);
    const std::array<int, 3> tinted = patch(Grab());
    SetFlag(VertexMorphEffect::SymmetryXKey, false);
    EXPECT_GE(tinted[0], plain[0] + 3) << "redder";
    EXPECT_LT(tinted[1], plain[1]);
    EXPECT_LT(tinted[2], plain[2]);
    EXPECT_EQ(patch(Grab()), plain) << "gone with the flag";
}

}  // namespace
}  // namespace Plastivox::Test
