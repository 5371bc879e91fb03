// ViewportTest.cpp: the viewport without GL: a NoCreate viewport records its rectangle, writes
// the camera's aspect ratio on Resize and never a non-finite one, and draws nothing.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Items/CameraItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Viewport.h"

namespace Plastivox {
namespace {

// Each test starts from a scene holding one registered camera, with the change queue drained and
// the flag cleared, so whatever a test finds there afterwards comes from the viewport it built.
class ViewportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Registry::NewScene("World");
        Camera = new CameraItem(Registry::SceneRoot, "Camera", 47.92f, 1.0f, 0.01f, 1000.0f);
        Registry::AddItem(Camera, true);
        Registry::ProcessChanges();
        // Reset last, after the scene setup above, because a test expects it to be still false
        // after Draw.
        SceneChanged = false;
    }
    // Registry state is static and outlives the fixture, so the scene is replaced for the next
    // test. The viewports are locals of the test bodies and are gone by now.
    void TearDown() override { Registry::NewScene("World"); }

    float Aspect() const { return Camera->Attributes().Get(CameraItem::AspectRatioKey).Get<Float>(); }

    CameraItem* Camera = nullptr;
};

TEST_F(ViewportTest, NoCreateHasNoGLObjectsAndLeavesTheCameraAlone) {
    Viewport viewport{NoCreate, Camera, Range2D{Vector2{0.0f}, Vector2{200.0f, 100.0f}}};
    EXPECT_EQ(viewport.mOutputTexture.Id(), 0u);
    EXPECT_EQ(viewport.mMainFramebuffer.Id(), 0u);
    EXPECT_EQ(viewport.mBackdropShader.Id(), 0u);
    EXPECT_EQ(viewport.mCamera, Camera);
    EXPECT_EQ(viewport.Size(), (Vector2{200.0f, 100.0f}));
    EXPECT_FALSE(viewport.mNavigating);
    EXPECT_EQ(viewport.mOrbitDistance, 12.5f);
    EXPECT_EQ(viewport.mLastDepth, 0.0f);
    EXPECT_EQ(viewport.mPivot, Vector3{0.0f});
    EXPECT_EQ(viewport.ViewportPass, 0);
    // Construction with a 200 x 100 rectangle must not write a ratio of 2; that is left to Resize.
    EXPECT_FALSE(Camera->Attributes().Get(CameraItem::AspectRatioKey).Changed);

    viewport.Draw();  // nothing to draw into: no GL call, no change
    EXPECT_FALSE(SceneChanged);
    EXPECT_TRUE(Registry::ChangeQueue.empty());
}

TEST_F(ViewportTest, ResizeWritesTheAspectRatio) {
    Viewport viewport{NoCreate, Camera};
    viewport.Resize(Range2D{Vector2{0.0f}, Vector2{300.0f, 150.0f}});
    EXPECT_EQ(viewport.mViewportRect.Max, (Vector2{300.0f, 150.0f}));
    EXPECT_FLOAT_EQ(Aspect(), 2.0f);
    // SetUp emptied the queue, so the id can only have been queued since then.
    EXPECT_TRUE(Registry::ChangeQueue.contains(Camera->Id));
}

TEST_F(ViewportTest, ADegenerateRectangleKeepsTheLastAspectRatio) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* Name;
        Vector2 Max;
    };
    const Case cases[] = {
        {"ZeroHeight", {100.0f, 0.0f}}, {"ZeroWidth", {0.0f, 100.0f}}, {"ZeroSize", {0.0f, 0.0f}},
        {"Negative", {-5.0f, 10.0f}},   {"Infinite", {inf, 10.0f}},    {"NaN", {nan, 10.0f}},
    };
    // A finiteness check alone would not pass: ZeroWidth gives 0 / 100 = 0 and Negative gives -5 /
    // 10 = -0.5, both finite.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Viewport viewport{NoCreate, Camera};
        // A valid size first sets 40 / 20 = 2, the value the degenerate one must leave in place.
        viewport.Resize(Range2D{Vector2{0.0f}, Vector2{40.0f, 20.0f}});
        viewport.Resize(Range2D{Vector2{0.0f}, c.Max});
        EXPECT_FLOAT_EQ(Aspect(), 2.0f);
    }
}

TEST_F(ViewportTest, AResizeSkipsAnAspectRatioThatIsNotAFloat) {
    // The rectangle below is valid and would give 2, so only the stored type can stop the write.
    Camera->Attributes().Get(CameraItem::AspectRatioKey).Value = AttributeValue{Integer{3}};
    Viewport viewport{NoCreate, Camera};
    viewport.Resize(Range2D{Vector2{0.0f}, Vector2{300.0f, 150.0f}});
    EXPECT_EQ(Camera->Attributes().Get(CameraItem::AspectRatioKey).Get<Integer>(), 3);
}

}  // namespace
}  // namespace Plastivox
