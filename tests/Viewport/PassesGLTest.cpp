// PassesGLTest.cpp: the opaque and transparent passes through Viewport::Draw: a PBR cube's face
// colour and view depth, hidden parents, the weighted blended transparency composite against its
// CPU reference, order independence, the tool overlay, and a frame with nothing changed.
#include <cmath>

#include <gtest/gtest.h>

#include "ColorReference.h"
#include "Core/GLCounters.h"
#include "Items/NullItem.h"
#include "Shaders/MeshShader.h"
#include "Support/FakeTool.h"
#include "Tools/ToolManager.h"
#include "ViewportGLFixture.h"

namespace Plastivox::ViewportGLTest {
namespace {

constexpr int Centre = Size / 2;
const Color3 Grey{31.0f / 255.0f};
// Without an environment a face towards +Z is shaded by (0.707, 0.707, 0.707) . (0, 0, 1).
constexpr float FrontShade = 0.707f;

void ExpectColor(const Vector4& pixel, const Color3& expected, float tolerance = 2e-3f) {
    EXPECT_NEAR(pixel.r, expected.r, tolerance);
    EXPECT_NEAR(pixel.g, expected.g, tolerance);
    EXPECT_NEAR(pixel.b, expected.b, tolerance);
}

TEST_F(ViewportGLTest, AnOpaqueCubeShowsItsFaceColourAndDepth) {
    const Color3 albedo{0.2f, 0.4f, 0.8f};
    Assign(AddMesh("/Cube"), AddMaterial(albedo));
    Frame();

    ExpectColor(SceneColor(Centre, Centre), albedo * FrontShade);
    ExpectColor(Output(Centre, Centre), Reference::ColorCorrect(albedo * FrontShade));
    // The camera distance of the corners (the front face at z = 1, the camera at z = 5),
    // interpolated over the face: every corner is sqrt(4^2 + 1 + 1) away.
    EXPECT_NEAR(Depth(Centre, Centre), std::sqrt(18.0f), 4e-3f);
    EXPECT_EQ(Depth(2, 2), 10000.0f);
    ExpectColor(SceneColor(2, 2), Grey);
}

TEST_F(ViewportGLTest, AHiddenParentIsSkippedAndItsChildDrawn) {
    MeshItem* parent = AddMesh("/Cube");
    Place(parent, {-2.0f, 0.0f, 0.0f});
    MeshItem* child = AddMesh("/Cube", parent);
    Place(child, {4.0f, 0.0f, 0.0f});
    PBRMaterialItem* material = AddMaterial(Color3{1.0f, 0.5f, 0.25f});
    Assign(parent, material);
    Assign(child, material);
    Registry::ToggleHidden(parent->Id);
    Frame();

    // x = -2 lands on pixel 16, x = 2 on pixel 48 (the front faces are 4 away, the view 90 degrees).
    ExpectColor(SceneColor(16, Centre), Grey);
    EXPECT_EQ(Depth(16, Centre), 10000.0f);
    ExpectColor(SceneColor(48, Centre), Color3{1.0f, 0.5f, 0.25f} * FrontShade);
}

// An opaque cube (front at z = 1) behind a transparent quad at z = 2 that is larger than it.
class TransparencyTest : public ViewportGLTest {
protected:
    void Build(float transmittance) {
        Assign(AddMesh("/Cube"), AddMaterial(CubeColor));
        MeshItem* quad = AddMesh(WriteObj("Quad", QuadObj(2.0f, {0.0f, 0.0f, 1.0f})));
        Place(quad, {0.0f, 0.0f, 2.0f});
        Assign(quad, AddMaterial(QuadColor, transmittance));
        Frame();
    }
    const Color3 CubeColor{0.1f, 0.8f, 0.2f};
    const Color3 QuadColor{0.9f, 0.3f, 0.1f};
};

TEST_F(TransparencyTest, HalfTransmittanceMatchesTheCompositeReference) {
    Build(0.5f);
    const Color3 layer = QuadColor * FrontShade;
    ExpectColor(SceneColor(Centre, Centre), Reference::Composite(CubeColor * FrontShade, layer, 0.5f, 3.0f));
    ExpectColor(SceneColor(Centre + 14, Centre), Reference::Composite(Grey, layer, 0.5f, 3.0f));
    // Outside the quad the opaque image is untouched, and the depths are those of the opaque pass.
    ExpectColor(SceneColor(2, 2), Grey);
    EXPECT_NEAR(Depth(Centre, Centre), std::sqrt(18.0f), 4e-3f);
    EXPECT_EQ(Depth(Centre + 14, Centre), 10000.0f);
}

TEST_F(TransparencyTest, TransmittanceOutsideItsRangeIsClamped) {
    // Beyond 1 the opacity would go negative and the revealage above 1; clamped, the quad is as
    // good as invisible. The attribute keeps what it was given.
    Build(1.7f);
    const Color3 almostGone = Reference::Composite(Grey, QuadColor * FrontShade, 0.001f, 3.0f);
    ExpectColor(SceneColor(Centre + 14, Centre), almostGone);
    for (SceneItem* item : Registry::GetItemsOfKind(ItemKind::PBRMaterial)) {
        auto* material = static_cast<PBRMaterialItem*>(item);
        if (material->IsOpaque()) continue;
        EXPECT_EQ(material->Attributes().Get(PBRMaterialItem::TransmittanceKey).Get<Float>(), 1.7f);
        EXPECT_EQ(material->Block().mOpacity, 0.0f);
    }
}

TEST_F(TransparencyTest, NegativeTransmittanceIsOpaque) {
    Build(-0.5f);
    ExpectColor(SceneColor(Centre, Centre), QuadColor * FrontShade);
    EXPECT_NEAR(Depth(Centre, Centre), std::sqrt(17.0f), 4e-3f);  // the quad's corners
}

TEST_F(ViewportGLTest, OverlappingTransparentQuadsGiveTheSamePixelsInEitherOrder) {
    auto build = [this](bool redFirst) {
        Registry::NewScene("World");
        Camera = new CameraItem(Registry::SceneRoot, "Camera", 90.0f, 1.0f, 0.1f, 1000.0f);
        Registry::AddItem(Camera, true);
        View = std::make_unique<Viewport>(Camera, nullptr, Range2D{Vector2{0.0f}, Vector2{float(Size)}}, Color4{Grey, 1.0f});
        LookFrom({0.0f, 0.0f, 5.0f});
        const std::string obj = WriteObj("Quad", QuadObj(1.0f, {0.0f, 0.0f, 1.0f}));
        auto add = [&](const Color3& color, float transmittance, float z) {
            MeshItem* quad = AddMesh(obj);
            Place(quad, {0.25f * z, 0.0f, z});
            Assign(quad, AddMaterial(color, transmittance));
        };
        if (redFirst) add({1, 0, 0}, 0.4f, 1.0f);
        add({0, 0, 1}, 0.7f, 2.0f);
        if (!redFirst) add({1, 0, 0}, 0.4f, 1.0f);
        Frame();
        return ReadRGBA(View->mSceneTexture);
    };
    const Image<Vector4> first = build(true);
    const Image<Vector4> second = build(false);
    EXPECT_EQ(first.Pixels, second.Pixels);
    EXPECT_NE(first.At(Centre, Centre), first.At(2, 2));  // the quads did draw
}

// A tool that records how the renderer calls its overlay.
class OverlayTool : public FakeTool {
public:
    OverlayTool() : FakeTool("Overlay") {}
    void Draw(Viewport& viewport, const Matrix4&, const Matrix4&) override {
        ++Draws;
        Pass = viewport.ViewportPass;
        GLboolean depthWrites = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        DepthWrites = depthWrites == GL_TRUE;
        Blending = glIsEnabled(GL_BLEND) == GL_TRUE;
    }
    int Draws = 0;
    int Pass = -1;
    bool DepthWrites = true;
    bool Blending = false;
};

TEST_F(ViewportGLTest, TheActiveToolDrawsOnceIntoTheTransparencyTargets) {
    OverlayTool tool;
    ToolMap[tool.Id] = &tool;
    ActiveToolId = tool.Id;
    auto* null = new NullItem(Registry::SceneRoot, "Null", Color4{0.5f, 1.0f, 0.5f, 0.75f}, Color4{1.0f});
    Registry::AddItem(null, true);
    Frame();
    ActiveToolId = 0;
    ToolMap.clear();

    EXPECT_EQ(tool.Draws, 1);
    EXPECT_EQ(tool.Pass, 1);
    EXPECT_FALSE(tool.DepthWrites);
    EXPECT_TRUE(tool.Blending);
    // The null's lines (an axis tripod at the origin) show over the grey.
    bool lit = false;
    const Image<Vector4> scene = ReadRGBA(View->mSceneTexture);
    for (const Vector4& pixel : scene.Pixels) lit = lit || std::abs(pixel.g - Grey.g) > 0.05f;
    EXPECT_TRUE(lit);
}

TEST_F(ViewportGLTest, MaterialsShareOneProgram) {
    for (int i = 0; i < 3; ++i) {
        MeshItem* cube = AddMesh("/Cube");
        Place(cube, {2.0f * float(i) - 2.0f, 0.0f, 0.0f});
        Assign(cube, AddMaterial(Color3{0.3f * float(i), 0.5f, 0.5f}));
    }
    Frame();
    // The three materials and this reference.
    EXPECT_EQ(MeshShader::Shared().use_count(), 4);
}

TEST_F(ViewportGLTest, ASecondFrameWithNothingChangedCreatesAndUploadsNothing) {
    Assign(AddMesh("/UVSphere"), AddMaterial(Color3{0.3f, 0.6f, 0.9f}));
    MeshItem* glass = AddMesh("/Cube");
    Place(glass, {1.0f, 0.0f, 1.0f});
    Assign(glass, AddMaterial(Color3{0.9f, 0.9f, 0.1f}, 0.5f));
    Frame();
    const Image<Vector4> before = ReadRGBA(View->mOutputTexture);

    const std::uint64_t objects = GLCounters::ObjectsCreated;
    const std::uint64_t bytes = GLCounters::BytesUploaded;
    ASSERT_TRUE(Registry::ChangeQueue.empty());
    Frame();
    EXPECT_EQ(GLCounters::ObjectsCreated, objects);
    EXPECT_EQ(GLCounters::BytesUploaded, bytes);
    EXPECT_FALSE(SceneChanged);
    EXPECT_TRUE(Registry::ChangeQueue.empty());
    EXPECT_EQ(ReadRGBA(View->mOutputTexture).Pixels, before.Pixels);
}

}  // namespace
}  // namespace Plastivox::ViewportGLTest
