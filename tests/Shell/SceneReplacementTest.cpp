// SceneReplacementTest.cpp: New and Open run after the frame's interface, build a new viewport
// and region, and a file that cannot be read changes nothing.
#include <fstream>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "HeadlessWindow.h"
#include "Items/CameraItem.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "SceneFile/SaveScene.h"
#include "UserMessages.h"
#include "Viewport.h"
#include "ViewportRegion.h"

namespace Plastivox::Test {
namespace {

using SceneReplacementTest = HeadlessWindowTest;

std::size_t NullCount() { return Registry::GetItemsOfKind(ItemKind::Null).size(); }

// Three requests in a row: New drops the null item, Open brings it back from the saved file, and
// Open of a missing path leaves viewport, root and items as they were. Each step takes its own
// viewport pointer beforehand and uses it only for an address comparison.
TEST_F(SceneReplacementTest, NewAndOpenReplaceAfterTheFrame) {
    auto* null = new NullItem(Registry::SceneRoot, "Null", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(null, false);
    // 3 is the value to recognise after the round trip: finding it again below shows that the
    // attribute came from the file and not from a freshly made item.
    null->Attributes().Get(SceneItem::PositionXKey).Set<Float>(3.0f);
    Frame();
    QTemporaryDir folder;
    const std::string path = (folder.path() + "/scene.plastivox").toStdString();
    ASSERT_EQ(SaveScene(path), "");

    Viewport* viewport = Window->CurrentViewport();
    Window->RequestNewScene();
    EXPECT_EQ(Window->CurrentViewport(), viewport) << "nothing happens before the frame";
    Frame();
    EXPECT_NE(Window->CurrentViewport(), viewport);
    EXPECT_EQ(NullCount(), 0u);
    EXPECT_EQ(MainViewport, Window->CurrentViewport());

    viewport = Window->CurrentViewport();
    Window->RequestOpenScene(path);
    Frame();
    EXPECT_NE(Window->CurrentViewport(), viewport);
    // An ASSERT, because the next line calls front(), which is undefined on an empty list.
    ASSERT_EQ(NullCount(), 1u);
    const SceneItem* loaded = Registry::GetItemsOfKind(ItemKind::Null).front();
    EXPECT_FLOAT_EQ(loaded->Attributes().Get(SceneItem::PositionXKey).Get<Float>(), 3.0f);
    EXPECT_EQ(MainViewport->mCamera, Registry::GetItemsOfKind(ItemKind::Camera).front());
    EXPECT_EQ(MainViewportRegion, Window->CurrentViewportRegion());

    viewport = Window->CurrentViewport();
    Scene* root = Registry::SceneRoot;
    // Emptied before the failing request, so that a message found afterwards can only come from
    // that request.
    UserMessages::Clear();
    Window->RequestOpenScene(folder.path().toStdString() + "/missing.plastivox");
    Frame();
    EXPECT_EQ(Window->CurrentViewport(), viewport);
    EXPECT_EQ(Registry::SceneRoot, root);
    EXPECT_EQ(NullCount(), 1u);
    EXPECT_FALSE(UserMessages::Pending().empty()) << "the failure is shown";
    UserMessages::Clear();
}

// The file holds only an ItemProperties block, with no items to build, so opening it must keep the
// root, the viewport and the camera object. That is why the camera pointer taken at the start may
// still be read after the frame.
TEST_F(SceneReplacementTest, AFileOfItemValuesOnlyEditsTheSceneInPlace) {
    Frame();
    SceneItem* camera = Registry::GetItemsOfKind(ItemKind::Camera).front();
    QTemporaryDir folder;
    const std::string path = (folder.path() + "/edit.plastivox").toStdString();
    {
        // The inner scope closes the stream, which writes out its buffer before the window is
        // asked to read the file.
        std::ofstream file(path);
        // The name is taken from the live camera, since the block finds its item by name and the
        // default items' names can carry a suffix.
        file << "PlastivoxScene 1\n\nItemProperties\n{\n    Item\n    {\n        Name \"" << camera->Name
             << "\"\n        Attribute\n        {\n            Name \"PositionX\"\n            Float 5\n        }\n    }\n}\n";
    }
    Viewport* viewport = Window->CurrentViewport();
    Scene* root = Registry::SceneRoot;
    Window->RequestOpenScene(path);
    Frame();
    // Comparing with an empty list, and not just testing empty(), makes a failure print the
    // messages themselves.
    EXPECT_EQ(UserMessages::Pending(), std::vector<std::string>{});
    EXPECT_EQ(Registry::SceneRoot, root);
    EXPECT_EQ(Window->CurrentViewport(), viewport) << "the view is kept";
    EXPECT_FLOAT_EQ(camera->Attributes().Get(SceneItem::PositionXKey).Get<Float>(), 5.0f);
    UserMessages::Clear();
}

TEST_F(SceneReplacementTest, ASceneWithoutACameraGetsOne) {
    // The callback leaves a bare scene without the default items, and true reports that the
    // replacement succeeded. The camera found after the frame must therefore have been added by
    // the window.
    Window->ReplaceScene([] {
        Registry::NewScene("Empty");
        return true;
    });
    Frame();
    ASSERT_EQ(Registry::GetItemsOfKind(ItemKind::Camera).size(), 1u);
    EXPECT_EQ(Window->CurrentViewport()->mCamera, Registry::GetItemsOfKind(ItemKind::Camera).front());
}

}  // namespace
}  // namespace Plastivox::Test
