// ToolFixture.h: a fixture for tool tests driven through the viewport region's signals: a fresh
// scene with a camera, a main viewport of 800 x 600 pixels looking down -Z from (0, 0, 10), a
// region and no tools.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Animation/AnimationPlayerController.h"
#include "Animation/AnimationTracks.h"
#include "Animation/Keyframing.h"
#include "Items/CameraItem.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Items/Undo.h"
#include "Tools/DeraroTool.h"
#include "Tools/DeraroToolState.h"
#include "Tools/ToolManager.h"
#include "Viewport.h"
#include "ViewportRegion.h"

namespace Plastivox::ToolTest {

class ToolFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's icons come with its data; the tests bring their own group.
        DeraroTool::IconGroup = "test-icons";
        mReset();
        Camera = new CameraItem(Registry::SceneRoot, "Camera", 60.0f, 800.0f / 600.0f, 0.1f, 1000.0f);
        Registry::AddItem(Camera, true);
        Camera->Attributes().Get(SceneItem::PositionZKey).Set<Float>(10.0f);
        Registry::ProcessChanges();
        View = std::make_unique<Viewport>(NoCreate, Camera, Range2D{Vector2{0.0f}, Vector2{800.0f, 600.0f}});
        MainViewport = View.get();
        Region = std::make_unique<ViewportRegion>(View.get());
        MainViewportRegion = Region.get();
        Registry::Selection.clear();
    }

    void TearDown() override {
        mReset();
        MainViewportRegion = nullptr;
        MainViewport = nullptr;
        Region.reset();
        View.reset();
    }

    // A registered null of "Size" 1 (a box of +-0.5) at a position, processed.
    NullItem* AddNull(const std::string& name, const Vector3& position, SceneItem* parent = nullptr) {
        auto* null = new NullItem(Registry::SceneRoot, name, Color4{1.0f}, Color4{1.0f});
        Registry::AddItem(null, true);
        if (parent) Registry::Reparent(null, parent);
        SetPosition(*null, position);
        return null;
    }

    static void SetPosition(SceneItem& item, const Vector3& p) {
        item.Attributes().Get(SceneItem::PositionXKey).Set<Float>(p.x);
        item.Attributes().Get(SceneItem::PositionYKey).Set<Float>(p.y);
        item.Attributes().Get(SceneItem::PositionZKey).Set<Float>(p.z);
        Registry::ProcessChanges();
    }

    static float FloatOf(SceneItem& item, const AttributeKey& key) { return item.Attributes().Get(key).Get<Float>(); }

    // The pixel where a world point shows in the 800 x 600 image.
    Vector2 PixelOf(const Vector3& world) const {
        const Vector4 clip = Camera->ProjectionMatrix() * Camera->CameraMatrix() * Vector4{world, 1.0f};
        const Vector2 ndc{clip.x / clip.w, clip.y / clip.w};
        return {(ndc.x * 0.5f + 0.5f) * 800.0f, (0.5f - ndc.y * 0.5f) * 600.0f};
    }

    static MouseInfo At(const Vector2& position, int button = 1) {
        MouseInfo info;
        info.Button = button;
        info.Position = position;
        return info;
    }

    bool Press(const MouseInfo& info) {
        bool handled = false;
        Region->MousePress.Emit(MouseInfo{info}, handled);
        return handled;
    }
    void Drag(const MouseInfo& info) { Region->MouseDrag.Emit(MouseInfo{info}); }
    void Release(const MouseInfo& info) { Region->MouseRelease.Emit(MouseInfo{info}); }
    void Move(const MouseInfo& info) { Region->MouseMove.Emit(MouseInfo{info}); }

    CameraItem* Camera = nullptr;
    std::unique_ptr<Viewport> View;
    std::unique_ptr<ViewportRegion> Region;

private:
    void mReset() {
        DestroyTools();
        DeraroModeActive = false;
        UndoStack.clear();
        RedoStack.clear();
        AutoKey = true;
        Registry::NewScene("World");
        Registry::ProcessChanges();
        SceneChanged = false;
        GetAnimationPlayerController().SetCurrentFrame(0);
    }
};

}  // namespace Plastivox::ToolTest
