// The environment item seen through the real viewport: the default panorama behind the scene,
// the flat colour, the item's rotation, which turns the view without a bake, and the lighting it
// gives a mirror.
#include <algorithm>

#include <gtest/gtest.h>

#include "Items/BakeQuality.h"
#include "Items/EnvironmentItem.h"
#include "ViewportGLFixture.h"

namespace Plastivox::ViewportGLTest {
namespace {

class EnvironmentBackdropGLTest : public ViewportGLTest {
protected:
    void SetUp() override {
        ViewportGLTest::SetUp();
        if (HasFatalFailure()) return;
        BakeQuality::Override({.EnvironmentSize = 64, .IrradianceSize = 4, .IrradianceSteps = 16, .IrradianceDimension = 256,
                               .PrefilterSize = 8, .PrefilterLevels = 4, .PrefilterSamples = 4, .PrefilterResolution = 256,
                               .BrdfSize = 8, .BrdfSamples = 8});
        Environment = new EnvironmentItem(Registry::SceneRoot, "Environment");
        Registry::AddItem(Environment, false);
    }
    void TearDown() override {
        BakeQuality::ResetOverride();
        ViewportGLTest::TearDown();
    }

    // The camera turned by pitch degrees (90 looks straight up), one frame drawn, the centre read.
    Vector3 CentreLookingAt(float pitch) {
        Camera->Attributes().Get(SceneItem::RotationPKey).Set<Float>(pitch);
        Registry::ProcessChanges();
        View->Draw();
        const Image<Vector4> image = ReadRGBA(View->mOutputTexture);
        return Vector3{image.At(Size / 2, Size / 2)};
    }

    EnvironmentItem* Environment = nullptr;
};

TEST_F(EnvironmentBackdropGLTest, DefaultPanoramaShowsSkyAboveAndGroundBelow) {
    // The brightest sky row (252/255) after the tone curve and gamma, and the ground row.
    const Vector3 up = CentreLookingAt(90.0f);
    EXPECT_NEAR(up.x, 0.805f, 0.01f);
    EXPECT_NEAR(up.y, 0.805f, 0.01f);
    EXPECT_NEAR(up.z, 0.805f, 0.01f);
    const Vector3 down = CentreLookingAt(-90.0f);
    EXPECT_NEAR(down.x, 0.391f, 0.01f);
    EXPECT_NEAR(down.y, 0.411f, 0.01f);
    EXPECT_NEAR(down.z, 0.446f, 0.01f);
}

TEST_F(EnvironmentBackdropGLTest, WithoutTheEnvironmentTheBackdropIsTheColour) {
    Environment->Attributes().Get(EnvironmentItem::UseEnvironmentKey).Set<Boolean>(false);
    const Vector3 shown = CentreLookingAt(90.0f);
    EXPECT_NEAR(shown.x, 0.768f, 0.01f);
    EXPECT_NEAR(shown.z, 0.768f, 0.01f);
}

TEST_F(EnvironmentBackdropGLTest, RotationTurnsTheEnvironmentWithoutABake) {
    CentreLookingAt(90.0f);
    const std::size_t bakes = Environment->BakeCount();
    Environment->Attributes().Get(SceneItem::RotationPKey).Set<Float>(180.0f);
    const Vector3 up = CentreLookingAt(90.0f);
    EXPECT_NEAR(up.x, 0.391f, 0.02f);
    EXPECT_NEAR(up.z, 0.446f, 0.02f);
    EXPECT_EQ(Environment->BakeCount(), bakes);
}

TEST_F(EnvironmentBackdropGLTest, AMirrorSphereIsBrighterAtItsTopThanAtItsBottom) {
    // Roughness-0 metal shows what it reflects: the sky near its top, the ground near its bottom.
    PBRMaterialItem* material = AddMaterial(Color3{1.0f});
    material->Attributes().Get(PBRMaterialItem::MetallicKey).Set<Float>(1.0f);
    material->Attributes().Get(PBRMaterialItem::RoughnessKey).Set<Float>(0.0f);
    Assign(AddMesh("/UVSphere"), material);
    LookFrom(Vector3{0.0f, 0.0f, 2.5f});
    Registry::ProcessChanges();
    View->Draw();
    const Image<float> depth = ReadRed(View->mDepthTexture);
    int top = -1, bottom = Size;
    for (int y = 0; y != Size; ++y)
        if (depth.At(Size / 2, y) < 100.0f) {
            top = std::max(top, y);
            bottom = std::min(bottom, y);
        }
    ASSERT_GT(top - bottom, 16) << "the sphere should cover the middle of the view";
    const int inset = (top - bottom) / 8;
    const Image<Vector4> shown = ReadRGBA(View->mOutputTexture);
    const Vector4 high = shown.At(Size / 2, top - inset), low = shown.At(Size / 2, bottom + inset);
    const float highLuma = (high.r + high.g + high.b) / 3.0f, lowLuma = (low.r + low.g + low.b) / 3.0f;
    // Sky 0.805 and ground about 0.41 as shown behind it; a white mirror keeps nearly all the gap.
    EXPECT_GT(highLuma, lowLuma + 0.3f) << "top " << highLuma << ", bottom " << lowLuma;
}

}  // namespace
}  // namespace Plastivox::ViewportGLTest
