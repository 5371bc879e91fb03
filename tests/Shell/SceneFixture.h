// SceneFixture.h: a fresh "World" with its default items and a GL-free viewport on its camera,
// for the region and navigation tests.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "AppWindow.h"
#include "Items/CameraItem.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Tools/ToolManager.h"
#include "Viewport.h"
#include "ViewportRegion.h"

namespace Plastivox::Test {

// Camera and View belong together: View is built on Camera, and Camera is an item of the current
// scene. Any test that replaces the scene itself must take a new camera and build a new view
// before using either again.
class SceneFixture : public ::testing::Test {
protected:
    // The order matters: the tools go before the scene they worked on, the camera can be looked up
    // only once the default items exist, and the view needs that camera. front() relies on the
    // default items including at least one camera.
    void SetUp() override {
        DestroyTools();
        CreateDefaultItems(Registry::NewScene("World"));
        Camera = static_cast<CameraItem*>(Registry::GetItemsOfKind(ItemKind::Camera).front());
        View = std::make_unique<Viewport>(NoCreate, Camera, Range2D{Vector2{0.0f}, Vector2{100.0f, 100.0f}});
        Process();
        AltNavigation = false;
        SceneChanged = false;
    }
    void TearDown() override {
        // The view goes first because it was built on a camera of the scene that the next line
        // replaces.
        View.reset();
        Registry::NewScene("World");
        SceneChanged = false;
        AltNavigation = false;
    }

    // Clears SceneChanged after the pending changes are applied, so a test that finds it set knows
    // that something after this call set it.
    static void Process() {
        Registry::ProcessChanges();
        SceneChanged = false;
    }
    float Get(const AttributeKey& key) const { return Camera->Attributes().Get(key).Get<Float>(); }
    void Set(SceneItem& item, const AttributeKey& key, float value) { item.Attributes().Get(key).Set<Float>(value); }
    Vector3 CameraPosition() const {
        return Vector3{Get(SceneItem::PositionXKey), Get(SceneItem::PositionYKey), Get(SceneItem::PositionZKey)};
    }
    NullItem* AddNull(float size) {
        auto* null = new NullItem(Registry::SceneRoot, "Null", Color4{1.0f}, Color4{1.0f});
        Registry::AddItem(null, false);
        Set(*null, NullItem::SizeKey, size);
        Process();
        return null;
    }

    CameraItem* Camera = nullptr;
    std::unique_ptr<Viewport> View;
};

}  // namespace Plastivox::Test
