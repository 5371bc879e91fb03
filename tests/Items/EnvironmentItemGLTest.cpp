// The environment item in a scene: what triggers a bake (and what does not), its attributes and
// rules, the mended failure cases, and the BRDF table shared between environments.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <vector>

#include <epoxy/gl.h>

#include <QOpenGLContext>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "Items/Attribute.h"
#include "Items/BakeQuality.h"
#include "Items/BrdfTable.h"
#include "Items/EnvironmentItem.h"
#include "Items/ImageItem.h"
#include "Items/ItemKind.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Support/GLFixture.h"
#include "Support/TestFiles.h"

namespace Plastivox {
namespace {

// SetUp installs these values as the override before the first bake. The tests look at bake
// counts, panorama sizes and panorama texels, not at the filtered light, so coarse maps are
// enough. Four prefilter levels use up an edge of 8: 8, 4, 2, 1.
BakeQuality TinyQuality() {
    return {.EnvironmentSize = 16, .IrradianceSize = 4, .IrradianceSteps = 16, .IrradianceDimension = 16,
            .PrefilterSize = 8, .PrefilterLevels = 4, .PrefilterSamples = 4, .PrefilterResolution = 16,
            .BrdfSize = 8, .BrdfSamples = 8};
}

class EnvironmentItemGLTest : public Test::GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the scene would be built on a failed setup.
        if (HasFatalFailure()) return;
        // The override has to be in place before ProcessChanges below, which does the
        // environment's first bake. Tests therefore start with a bake count of 1.
        BakeQuality::Override(TinyQuality());
        Registry::NewScene("World");
        Environment = new EnvironmentItem(Registry::SceneRoot, "Environment");
        Registry::AddItem(Environment, false);
        Registry::ProcessChanges();
    }
    void TearDown() override {
        // SetUp undone in reverse: the scene with its GL textures goes first and the base fixture
        // last.
        Registry::NewScene("World");
        BakeQuality::ResetOverride();
        GLFixture::TearDown();
    }

    // Without a parent given, the image goes under Environment. The picture is not loaded until
    // the next ProcessChanges, so a test can still change attributes and have everything handled
    // in one pass.
    ImageItem* AddImage(const std::string& path, SceneItem* parent = nullptr) {
        auto* image = new ImageItem(Registry::SceneRoot, "Image");
        Registry::AddItem(image, false);
        Registry::Reparent(image, parent ? parent : Environment);
        SetFile(*image, path);
        return image;
    }
    static void SetFile(ImageItem& image, const std::string& path) {
        image.Attributes().Get(ImageItem::ImageFileKey).Get<File>().Path = path;
        // The path is written through a reference, which the attribute cannot notice, so the
        // change has to be announced. Edits made through Set in the tests below need no such call.
        image.Attributes().Get(ImageItem::ImageFileKey).MarkChanged();
    }
    // Bakes done by one change processing.
    std::size_t BakesOf(const std::function<void()>& edit) {
        // The count only grows, so the difference belongs to this edit. The edit must leave
        // Environment alive, as it is read again afterwards.
        const std::size_t before = Environment->BakeCount();
        edit();
        Registry::ProcessChanges();
        return Environment->BakeCount() - before;
    }

    // Not deleted by the fixture. A test that calls Registry::NewScene has to point this at the
    // new scene's environment before using it or BakesOf.
    EnvironmentItem* Environment = nullptr;
};

TEST_F(EnvironmentItemGLTest, IsKindFiveUnmovableUndeletableWithItsAttributes) {
    EXPECT_EQ(Environment->Kind(), ItemKind::Environment);
    EXPECT_EQ(static_cast<int>(Environment->Kind()), 5);
    EXPECT_EQ(Environment->TypeName, "EnvironmentItem");
    EXPECT_FALSE(Environment->CanDelete());
    EXPECT_FALSE(Environment->AcceptParent(Registry::SceneRoot, Registry::SceneRoot));
    auto* null = new NullItem(Registry::SceneRoot, "Null", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(null, false);
    // The refusal is checked twice, by the return value and by the parent being unchanged
    // afterwards.
    EXPECT_FALSE(Registry::Reparent(Environment, null));
    EXPECT_EQ(Environment->GetParent(), Registry::SceneRoot);

    const AttributeMap& attributes = Environment->Attributes();
    EXPECT_TRUE(attributes.Get(EnvironmentItem::UseEnvironmentKey).Get<Boolean>());
    EXPECT_EQ(attributes.Get(EnvironmentItem::ColorKey).Get<ColorRgb>(), Color3{0.8543058f});
    for (const AttributeKey& key : {SceneItem::PositionXKey, SceneItem::PositionYKey, SceneItem::PositionZKey,
                                    SceneItem::ScaleXKey, SceneItem::ScaleYKey, SceneItem::ScaleZKey})
        EXPECT_TRUE(attributes.Get(key).Hidden) << key.Name;
    for (const AttributeKey& key : {SceneItem::RotationHKey, SceneItem::RotationPKey, SceneItem::RotationBKey})
        EXPECT_FALSE(attributes.Get(key).Hidden) << key.Name;
}

TEST_F(EnvironmentItemGLTest, BakesOnceAtCreationFromTheDefaultPanorama) {
    // The bake counted here is the one SetUp caused; the test itself changes nothing.
    EXPECT_EQ(Environment->BakeCount(), 1u);
    EXPECT_FALSE(Environment->BakeNeeded());
    EXPECT_EQ(Environment->Bake().PanoramaSize(), (Vector2i{16, 16}));
    EXPECT_NE(Environment->mEnvironmentMap.Id(), 0u);
}

TEST_F(EnvironmentItemGLTest, WithoutAContextTheBakeStaysPending) {
    // SetUp's environment is already baked, so a fresh one is needed to have a bake outstanding.
    Registry::NewScene("World");
    Environment = new EnvironmentItem(Registry::SceneRoot, "Environment");
    Registry::AddItem(Environment, false);
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // The surface is fetched while the context is current, because doneCurrent leaves the context
    // without one and makeCurrent needs it back. Up to that call the checks are EXPECTs, which do
    // not return early and so cannot leave later tests without a context.
    QSurface* surface = context->surface();
    context->doneCurrent();
    Registry::ProcessChanges();
    EXPECT_TRUE(Environment->BakeNeeded());
    EXPECT_EQ(Environment->BakeCount(), 0u);
    ASSERT_TRUE(context->makeCurrent(surface));
    // Marks the environment for another visit by ProcessChanges, where the outstanding bake is
    // made up.
    Registry::SetDirty(Environment->Id);
    Registry::ProcessChanges();
    EXPECT_FALSE(Environment->BakeNeeded());
    EXPECT_EQ(Environment->BakeCount(), 1u);
}

TEST_F(EnvironmentItemGLTest, ImageChangesBakeOnceAndLoadAtMostOnceInTheSameProcessing) {
    ImageItem* image = nullptr;
    // One after the other, each in its own change processing.
    struct Change {
        const char* What;
        std::function<void()> Edit;
        std::uint64_t Loads;
        Vector2i PanoramaSize;
    };
    // The order matters: each entry starts from what the one before left, and the first sets the
    // image that the others use. Opacity and moves expect no load because the pixels are already
    // in memory, yet they change the composite and so need a bake. Deletion comes last, as the
    // pointer is of no use after it.
    const std::vector<Change> changes{
        {"a new child", [&] { image = AddImage(Plastivox::Test::DataFile("ImageRGBA3x2.png")); }, 1, {3, 2}},
        {"ImageFile", [&] { SetFile(*image, Plastivox::Test::DataFile("ImageGrey2x2.png")); }, 1, {2, 2}},
        // The environment changed first, so it is visited first and loads the child itself.
        {"ImageFile after the environment's own change",
         [&] {
             Environment->Attributes().Get(EnvironmentItem::ColorKey).Set<ColorRgb>(Color3{0.5f});
             SetFile(*image, Plastivox::Test::DataFile("ImageRGBA3x2.png"));
         },
         1, {3, 2}},
        {"Opacity", [&] { image->Attributes().Get(ImageItem::OpacityKey).Set<Float>(0.5f); }, 0, {3, 2}},
        {"moved out", [&] { ASSERT_TRUE(Registry::Reparent(image, Registry::SceneRoot)); }, 0, {16, 16}},
        {"moved in", [&] { ASSERT_TRUE(Registry::Reparent(image, Environment)); }, 0, {3, 2}},
        // The lighting must not keep the deleted picture.
        {"deleted",
         [&] {
             Registry::PendingDelete.insert(image->Id);
             Registry::DeleteItems();
         },
         0, {16, 16}},
    };
    for (const Change& change : changes) {
        // LoadCount is shared by all image items, so only its growth across one change says
        // anything.
        const std::uint64_t loadsBefore = ImageItem::LoadCount();
        EXPECT_EQ(BakesOf(change.Edit), 1u) << change.What;
        EXPECT_EQ(ImageItem::LoadCount() - loadsBefore, change.Loads) << change.What;
        EXPECT_EQ(Environment->Bake().PanoramaSize(), change.PanoramaSize) << change.What;
    }
}

TEST_F(EnvironmentItemGLTest, ItsOwnAttributesAndRotationNeverBake) {
    // The composite is made from the children's pictures and opacities. The switch, the colour and
    // the rotation are not part of it, so the maps stay valid when these change.
    EXPECT_EQ(BakesOf([&] { Environment->Attributes().Get(EnvironmentItem::UseEnvironmentKey).Set<Boolean>(false); }), 0u);
    EXPECT_EQ(BakesOf([&] { Environment->Attributes().Get(EnvironmentItem::ColorKey).Set<ColorRgb>(Color3{0.1f}); }), 0u);
    EXPECT_EQ(BakesOf([&] { Environment->Attributes().Get(SceneItem::RotationHKey).Set<Float>(45.0f); }), 0u);
}

TEST_F(EnvironmentItemGLTest, AChildThatFailsToLoadIsSkipped) {
    ::testing::internal::CaptureStderr();
    // Two ways to fail in one processing: a file that exists but cannot be decoded, and a path
    // that does not exist.
    AddImage(Plastivox::Test::DataFile("ImageDamaged.png"));
    AddImage("/nonexistent/missing.png");
    Registry::ProcessChanges();
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("missing.png"), std::string::npos) << messages;
    // Nothing usable: the default panorama, never a 0 x 0 one.
    EXPECT_EQ(Environment->Bake().PanoramaSize(), (Vector2i{16, 16}));
    // The failed children stay in the scene, so this also shows that they do not keep a good
    // sibling from being used.
    AddImage(Plastivox::Test::DataFile("ImageRGBA3x2.png"));
    Registry::ProcessChanges();
    EXPECT_EQ(Environment->Bake().PanoramaSize(), (Vector2i{3, 2}));
}

TEST_F(EnvironmentItemGLTest, AChildWiderThanTheTextureLimitIsDownscaledNamingTheFile) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const std::filesystem::path path = Plastivox::Test::ScratchDirectory() / "wide.png";
    // One row of RGB texels, one texel wider than the limit. It is written to disk because an
    // image item takes its picture from a path.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(maxSize + 1) * 3, 200);
    ASSERT_TRUE(stbi_write_png(path.string().c_str(), maxSize + 1, 1, 3, row.data(), (maxSize + 1) * 3));
    ::testing::internal::CaptureStderr();
    AddImage(path.string());
    Registry::ProcessChanges();
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("wide.png"), std::string::npos) << messages;
    EXPECT_EQ(Environment->Bake().PanoramaSize(), (Vector2i{maxSize, 1}));
}

TEST_F(EnvironmentItemGLTest, OpacityAboveOneCompositesAsOne) {
    ImageItem* image = AddImage(Plastivox::Test::DataFile("ImageRGBA3x2.png"));
    image->Attributes().Get(ImageItem::OpacityKey).Set<Float>(2.0f);
    Registry::ProcessChanges();
    const std::vector<Vector4> texels = Environment->Bake().Panorama().Image<Vector4>(0, PixelFormat::RGBA, PixelType::Float);
    const Image2D& picture = *image->GetImage();
    // The 3 x 2 picture has 6 texels of 4 bytes, so t * 4 is the red byte. Without the clamp,
    // opacity 2 would double the values.
    for (int t = 0; t != 6; ++t)
        EXPECT_NEAR(texels[t].x, picture.Data()[t * 4] / 255.0f, 2e-3f) << t;
}

TEST_F(EnvironmentItemGLTest, ASecondEnvironmentReusesTheBrdfTable) {
    // Only the name is kept, since the environment it comes from goes away with its scene. The
    // table has to outlive that first user for the name to match at the end.
    const GLuint table = Environment->BrdfLut().Id();
    const std::size_t baked = BrdfTable::BakeCount();
    // As after File > New: a new scene with a new environment in the same context.
    Registry::NewScene("World");
    Environment = new EnvironmentItem(Registry::SceneRoot, "Environment");
    Registry::AddItem(Environment, false);
    Registry::ProcessChanges();
    EXPECT_EQ(Environment->BakeCount(), 1u);
    EXPECT_EQ(BrdfTable::BakeCount(), baked);
    EXPECT_EQ(Environment->BrdfLut().Id(), table);
}

}  // namespace
}  // namespace Plastivox
