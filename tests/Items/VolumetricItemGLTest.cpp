// VolumetricItemGLTest.cpp: the volume's ray march drawn by the viewport into its transparency
// targets, read back and composited over white: nothing where there is no medium, one march per
// pixel, a camera inside the box, unusable step sizes, and the GL state put back.
#include "Items/VolumetricItem.h"

#include <cmath>
#include <filesystem>

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <openvdb/io/File.h>

#include "Items/MeshItem.h"
#include "Items/NoiseGeneratorItem.h"
#include "SphereVolume.h"
#include "Support/TestFiles.h"
#include "Viewport/ViewportGLFixture.h"

namespace Plastivox::ViewportGLTest {
namespace {

class VolumetricItemGLTest : public ViewportGLTest {
protected:
    // The composite over a white background: white where the revealage stays 1.
    Image<Vector3> CompositeOverWhite() {
        const Image<Vector4> accum = ReadRGBA(View->mAccumTexture);
        const Image<float> revealage = ReadRed(View->mAlphaTexture);
        Image<Vector3> out{Vector2i{Size}, {}};
        for (int y = 0; y != Size; ++y)
            for (int x = 0; x != Size; ++x) {
                const Vector4 a = accum.At(x, y);
                const float r = revealage.At(x, y);
                const Vector3 average = Vector3{a} / std::max(a.a, 1e-5f);
                out.Pixels.push_back(Vector3{1.0f} * r + average * (1.0f - r));
            }
        return out;
    }
    Image<float> Revealage() { return ReadRed(View->mAlphaTexture); }

    static bool AllWhite(const Image<Vector3>& image) {
        for (const Vector3& p : image.Pixels)
            if (!(std::abs(p.r - 1.0f) < 1e-3f && std::abs(p.g - 1.0f) < 1e-3f && std::abs(p.b - 1.0f) < 1e-3f)) return false;
        return true;
    }

    // A volume loaded from a file holding a uniform fog of density 1 over 20^3 voxels of 0.1:
    // the box -1..1 around the item's origin.
    VolumetricItem* AddUniformBox() {
        const std::filesystem::path path = Plastivox::Test::ScratchDirectory() / "uniform.vdb";
        openvdb::FloatGrid::Ptr grid = openvdb::FloatGrid::create(0.0f);
        grid->setTransform(openvdb::math::Transform::createLinearTransform(0.1));
        grid->denseFill(openvdb::CoordBBox{openvdb::Coord{0}, openvdb::Coord{19}}, 1.0f, true);
        grid->setName("density");
        openvdb::io::File{path.string()}.write({grid});
        auto* volume = new VolumetricItem(Registry::SceneRoot, "Box", path.string());
        EXPECT_TRUE(volume->ImportError().empty()) << volume->ImportError();
        Registry::AddItem(volume, false);
        Registry::ProcessChanges();
        return volume;
    }
};

TEST_F(VolumetricItemGLTest, NothingToDrawLeavesWhite) {
    auto* empty = new VolumetricItem(Registry::SceneRoot, "Empty");
    Registry::AddItem(empty, false);
    Frame();
    EXPECT_TRUE(AllWhite(CompositeOverWhite()));
    Registry::PendingDelete.insert(empty->Id);
    Registry::DeleteItems();

    // Zero densities: a volume noise whose remap is 0 everywhere.
    LookFrom(Vector3{0.0f, 0.0f, 3.0f});
    VolumetricItem* volume = VolumeTest::AddSphereVolume();
    auto* noise = new NoiseGeneratorItem(Registry::SceneRoot, "Noise");
    Registry::AddItem(noise, false);
    noise->Attributes().Get(NoiseGeneratorItem::MinKey).Set<Float>(5.0f);
    noise->Attributes().Get(NoiseGeneratorItem::MaxKey).Set<Float>(6.0f);
    Registry::ProcessChanges();
    volume->Attributes().Get(VolumetricItem::VolumeNoiseKey).Set<ItemId>(noise->Id);
    Frame();
    ASSERT_NE(volume->mFogVolume, nullptr);
    EXPECT_TRUE(AllWhite(CompositeOverWhite()));

    // "Density" 0 with the densities back.
    volume->Attributes().Get(VolumetricItem::VolumeNoiseKey).Set<ItemId>(0);
    volume->Attributes().Get(VolumetricItem::DensityKey).Set<Float>(0.0f);
    Frame();
    EXPECT_TRUE(AllWhite(CompositeOverWhite()));

    // A "Density" that is not a number skips the draw instead of spreading NaN.
    volume->Attributes().Get(VolumetricItem::DensityKey).Set<Float>(std::nanf(""));
    Frame();
    EXPECT_TRUE(AllWhite(CompositeOverWhite()));
}

TEST_F(VolumetricItemGLTest, DenseSphereDarkensACentredDisc) {
    LookFrom(Vector3{0.0f, 0.0f, 3.0f});
    VolumetricItem* volume = VolumeTest::AddSphereVolume();
    volume->Attributes().Get(VolumetricItem::LightAmplitudeKey).Set<Float>(0.0f);  // no scattered light: black medium
    Frame();
    const Image<Vector3> image = CompositeOverWhite();
    EXPECT_LT(image.At(Size / 2, Size / 2).r, 0.1f);
    EXPECT_LT(image.At(Size / 2 + 4, Size / 2 - 3).r, 0.5f);
    for (const Vector2i& corner : {Vector2i{0, 0}, Vector2i{Size - 1, 0}, Vector2i{0, Size - 1}, Vector2i{Size - 1, Size - 1}})
        EXPECT_NEAR(image.At(corner.x, corner.y).r, 1.0f, 1e-3f);
    // Round: the disc reaches as far left as right.
    int left = 0, right = 0;
    for (int x = 0; x != Size / 2; ++x) left += image.At(x, Size / 2).r < 0.5f;
    for (int x = Size / 2; x != Size; ++x) right += image.At(x, Size / 2).r < 0.5f;
    EXPECT_GT(left, 4);
    EXPECT_LE(std::abs(left - right), 2);
}

TEST_F(VolumetricItemGLTest, UniformBoxIsMarchedOncePerPixel) {
    LookFrom(Vector3{0.0f, 0.0f, 5.0f});
    VolumetricItem* box = AddUniformBox();
    ASSERT_NE(box->mFogVolume, nullptr);
    // Through the centre the ray crosses 2 box units of the file's density 1, scaled by "Density".
    for (const float density : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(density);
        box->Attributes().Get(VolumetricItem::DensityKey).Set<Float>(density);
        Frame();
        const float expected = std::exp(-2.0f * density);
        EXPECT_NEAR(Revealage().At(Size / 2, Size / 2), expected, 0.04f * expected);
    }

    // From inside the box the march starts at the camera: 1.5 units to the far face.
    box->Attributes().Get(VolumetricItem::DensityKey).Set<Float>(1.0f);
    LookFrom(Vector3{0.0f, 0.0f, 0.5f});
    Frame();
    EXPECT_NEAR(Revealage().At(Size / 2, Size / 2), std::exp(-1.5f), 0.04f * std::exp(-1.5f));
    // Every pixel sees the medium from inside.
    for (const float r : Revealage().Pixels) EXPECT_LT(r, 0.9f);
}

TEST_F(VolumetricItemGLTest, TinyAndUnusableStepSizesStillCrossTheBox) {
    LookFrom(Vector3{0.0f, 0.0f, 5.0f});
    VolumetricItem* box = AddUniformBox();
    box->Attributes().Get(VolumetricItem::DensityKey).Set<Float>(1.0f);
    // Each finishes, and none ends the march inside the medium (as a loop budget running out
    // would): the revealage is still that of the whole path.
    for (const float step : {0.0f, -1.0f, std::nanf(""), 1e-9f, 0.001f, 0.005f}) {
        SCOPED_TRACE(step);
        box->Attributes().Get(VolumetricItem::StepSizeKey).Set<Float>(step);
        Frame();
        const float centre = Revealage().At(Size / 2, Size / 2);
        EXPECT_NEAR(centre, std::exp(-2.0f), 0.04f * std::exp(-2.0f));
    }
}

TEST_F(VolumetricItemGLTest, DrawPutsTheGLStateBack) {
    VolumetricItem* box = AddUniformBox();
    Viewport view{NoCreate, Camera, Range2D{Vector2{0.0f}, Vector2{float(Size)}}};
    view.ViewportPass = 1;
    const Matrix4 projection = Math::PerspectiveProjection(Deg{90.0f}, 1.0f, 0.1f, 100.0f);
    const Matrix4 camera = Math::Inverted(Math::Translation({0.0f, 0.0f, 5.0f}));
    for (const bool culling : {false, true}) {
        SCOPED_TRACE(culling);
        if (culling) {
            glEnable(GL_CULL_FACE);
        } else {
            glDisable(GL_CULL_FACE);
        }
        glCullFace(GL_FRONT_AND_BACK);
        glActiveTexture(GL_TEXTURE3);
        box->Render(view, projection, camera);
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), culling ? GL_TRUE : GL_FALSE);
        GLint mode = 0, active = 0, bound = -1, program = -1;
        glGetIntegerv(GL_CULL_FACE_MODE, &mode);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glActiveTexture(GL_TEXTURE1);
        glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound);
        EXPECT_EQ(mode, GL_FRONT_AND_BACK);
        EXPECT_EQ(active, GL_TEXTURE3);
        EXPECT_EQ(bound, 0);
        EXPECT_EQ(program, 0);
    }
    glCullFace(GL_BACK);
    glActiveTexture(GL_TEXTURE0);
    // The opaque pass draws nothing and touches nothing.
    view.ViewportPass = 0;
    box->Render(view, projection, camera);
}

}  // namespace
}  // namespace Plastivox::ViewportGLTest
