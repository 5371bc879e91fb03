// SceneWindow.h: a shown window looking at the scene from a known camera, with the helpers that
// map world points to window positions and read the drawn picture back.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <imgui.h>
#include <imgui_internal.h>

#include "Items/CameraItem.h"
#include "ShellWindow.h"
#include "Viewport.h"

namespace Plastivox::Test {

class SceneWindowTest : public ShellWindowTest {
protected:
    // The camera on +Z looking at the origin from 6 units away.
    void LookAlongMinusZ() {
        CameraItem& camera = *Window->CurrentViewport()->mCamera;
        const float placement[] = {0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f};
        const AttributeKey* keys[] = {&SceneItem::PositionXKey, &SceneItem::PositionYKey, &SceneItem::PositionZKey,
                                      &SceneItem::RotationHKey, &SceneItem::RotationPKey, &SceneItem::RotationBKey};
        for (int i = 0; i != 6; ++i) camera.Attributes().Get(*keys[i]).Set<Float>(placement[i]);
    }

    // The window position of a world point: the camera's projection over the drawn region,
    // offset by where the region's child window begins.
    QPointF WindowPointOf(const Vector3& world) {
        Viewport& view = *Window->CurrentViewport();
        const Vector4 clip = view.mCamera->ProjectionMatrix() * view.mCamera->CameraMatrix() * Vector4{world, 1.0f};
        const Vector2 size = view.mViewportRect.Size();
        const Vector2 pixel{(clip.x / clip.w * 0.5f + 0.5f) * size.x, (0.5f - clip.y / clip.w * 0.5f) * size.y};
        ImGui::SetCurrentContext(Window->Integration().Context());
        const ImGuiWindow* host = ImGui::FindWindowByName("Main Viewport");
        EXPECT_TRUE(host && !host->DC.ChildWindows.empty());
        if (!host || host->DC.ChildWindows.empty()) return {};
        const ImVec2 origin = host->DC.ChildWindows[0]->DC.CursorStartPos;
        return QPointF{origin.x + pixel.x, origin.y + pixel.y};
    }

    QImage Grab() {
        EXPECT_TRUE(Frames(2));
        return Window->grabFramebuffer();
    }
    // The grab's pixel at a window position.
    static QColor At(const QImage& image, const QWindow& window, QPointF at) {
        const double scale = double(image.width()) / double(window.width());
        return QColor{image.pixel(int(at.x() * scale), int(at.y() * scale))};
    }
};

}  // namespace Plastivox::Test
