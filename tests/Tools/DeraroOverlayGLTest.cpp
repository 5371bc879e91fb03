// DeraroOverlayGLTest.cpp: the deraro tool's overlay through Viewport::Draw: the brush circle in
// its strength colour, drawn through the mesh, and the translucent mirror planes, hidden behind
// nearer surfaces. Read back from the composited scene target, where the transparency resolve
// gives exact colours: coverage a over the opaque image is before + a (colour - before).
#include <cmath>

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "Effects/VertexMorphEffect.h"
#include "Tools/DeraroTool.h"
#include "Tools/DeraroToolState.h"
#include "Tools/ToolManager.h"
#include "Viewport/ViewportGLFixture.h"

namespace Plastivox::ViewportGLTest {
namespace {

constexpr int Side = 256;

class DeraroOverlayGLTest : public ViewportGLTest {
protected:
    void SetUp() override {
        ViewportGLTest::SetUp();
        if (HasFatalFailure()) return;
        View->Resize(Range2D{Vector2{0.0f}, Vector2{float(Side)}});
        DeraroTool::IconGroup = "test-icons";
        CreateTools();
        for (const auto& [id, tool] : ToolMap)
            if (auto* deraro = dynamic_cast<DeraroTool*>(tool)) Tool = deraro;
        ASSERT_NE(Tool, nullptr);
        Mesh = AddMesh("/Cube");
        Assign(Mesh, AddMaterial(Color3{0.6f, 0.6f, 0.6f}));
        Registry::ProcessChanges();
        Registry::Selection.clear();
        Registry::Select(Mesh->Id);
        ASSERT_TRUE(Tool->CanActivate());
        SetActiveTool(Tool->Id);
        Registry::ProcessChanges();
        ASSERT_NE(Tool->Layer(), nullptr);
        mSavedStrength = BrushStrength;
    }
    void TearDown() override {
        // The tool's GL objects go while the context is current.
        DestroyTools();
        BrushStrength = mSavedStrength;
        ViewportGLTest::TearDown();
    }

    // The brush off the mesh: nothing of the overlay is drawn without symmetry.
    void HoverOff() { Tool->MouseMove(MouseInfo{0, Vector2{2.0f, 2.0f}}); }
    // The brush over the mesh, then placed exactly.
    void HoverAt(const Vector3& position, const Vector3& normal, float radius, float strength) {
        Tool->MouseMove(MouseInfo{0, Vector2{0.5f * Side, 0.5f * Side}});
        ASSERT_TRUE(Tool->OverMesh());
        BrushPosition = position;
        BrushNormal = normal;
        BrushWorldRadius = radius;
        BrushStrength = strength;
    }
    void SetFlag(const AttributeKey& key, bool value) { Tool->Layer()->Attributes().Get(key).Get<Boolean>() = value; }

    // The target pixel (rows bottom-up) of a world point.
    Vector2 PixelOf(const Vector3& world) const {
        const Vector4 clip = Camera->ProjectionMatrix() * Camera->CameraMatrix() * Vector4{world, 1.0f};
        return Vector2{(clip.x / clip.w * 0.5f + 0.5f) * Side, (clip.y / clip.w * 0.5f + 0.5f) * Side};
    }

    Image<Vector4> DrawnScene() {
        Frame();
        return ReadRGBA(View->mSceneTexture);
    }

    DeraroTool* Tool = nullptr;
    MeshItem* Mesh = nullptr;

private:
    float mSavedStrength = 0.5f;
};

// How much of `colour` lies over `before` in `after`, and what is left that a blend of the two
// does not explain.
struct Coverage {
    float Alpha = 0.0f;
    float Residual = 0.0f;
};
Coverage CoverageOf(const Vector4& before, const Vector4& after, const Vector3& colour) {
    const Vector3 towards = colour - Vector3{before};
    const Vector3 change = Vector3{after} - Vector3{before};
    const float alpha = glm::dot(change, towards) / glm::dot(towards, towards);
    return {alpha, glm::length(change - alpha * towards)};
}

TEST_F(DeraroOverlayGLTest, TheCircleTakesTheStrengthColourAndShowsThroughTheMesh) {
    HoverOff();
    const Image<Vector4> plain = DrawnScene();
    struct Case {
        const char* Name;
        Vector3 Position;
        Vector3 Normal;
        float Strength;
    };
    // The back face lies behind the front face: without a depth test its circle still shows.
    const Case cases[] = {
        {"front, half strength", {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, 0.5f},
        {"front, strength 0.2", {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, 0.2f},
        {"back face, full strength", {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, 1.0f},
    };
    const float radius = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        HoverAt(c.Position, c.Normal, radius, c.Strength);
        const Image<Vector4> drawn = DrawnScene();
        const Vector3 colour{c.Strength, 0.0f, 1.0f - c.Strength};
        // Around each of four points of the circle, the best-covered pixel is that colour over
        // the image without the overlay.
        for (const Vector3& offset : {Vector3{radius, 0, 0}, Vector3{0, radius, 0}, Vector3{-radius, 0, 0}, Vector3{0, -radius, 0}}) {
            const Vector2 at = PixelOf(c.Position + offset);
            SCOPED_TRACE(testing::Message() << "near pixel " << at.x << ", " << at.y);
            Coverage best;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int x = int(at.x) + dx, y = int(at.y) + dy;
                    const Coverage found = CoverageOf(plain.At(x, y), drawn.At(x, y), colour);
                    if (found.Alpha > best.Alpha) best = found;
                }
            EXPECT_GT(best.Alpha, 0.6f);
            EXPECT_LT(best.Alpha, 1.0f + 1e-3f);
            EXPECT_LT(best.Residual, 4e-3f);
        }
        // Inside the ring nothing is drawn.
        const Vector2 centre = PixelOf(c.Position);
        EXPECT_EQ(drawn.At(int(centre.x), int(centre.y)), plain.At(int(centre.x), int(centre.y)));
    }

    // Off the mesh again, without symmetry: no circle.
    HoverOff();
    const Image<Vector4> off = DrawnScene();
    EXPECT_EQ(off.Pixels, plain.Pixels);
}

TEST_F(DeraroOverlayGLTest, ABrushOnATopFaceDrawsAFiniteCircle) {
    HoverOff();
    const Image<Vector4> plain = DrawnScene();
    // The normal along the look-at's usual up axis.
    HoverAt(Vector3{0.0f, 1.0f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f}, 0.5f, 0.5f);
    const Image<Vector4> drawn = DrawnScene();
    int changed = 0;
    for (std::size_t i = 0; i != drawn.Pixels.size(); ++i) {
        const Vector4& p = drawn.Pixels[i];
        ASSERT_TRUE(std::isfinite(p.r) && std::isfinite(p.g) && std::isfinite(p.b)) << i;
        if (p != plain.Pixels[i]) ++changed;
    }
    EXPECT_GT(changed, 20);
}

TEST_F(DeraroOverlayGLTest, MirrorPlanesTintTheImageWhereNoNearerSurfaceHidesThem) {
    // A box beside its own origin (x from 0.4 to 2.4): its plane x = 0 lies off its bounds' centre.
    const std::string besideOrigin = WriteObj("beside", R"(v 0.4 -1 -1
v 2.4 -1 -1
v 2.4 1 -1
v 0.4 1 -1
v 0.4 -1 1
v 2.4 -1 1
v 2.4 1 1
v 0.4 1 1
f 1 4 3 2
f 5 6 7 8
f 1 2 6 5
f 4 8 7 3
f 1 5 8 4
f 2 3 7 6
)");
    struct Case {
        const char* Name;
        const AttributeKey* Flag;
        const AttributeKey* Turn;
        Vector3 Tint;
        std::string Object;  // empty: the cube
    };
    // Each plane is turned 45 degrees towards the camera so that it is seen at an angle.
    const Case cases[] = {
        {"SymmetryX", &VertexMorphEffect::SymmetryXKey, &SceneItem::RotationHKey, {1.0f, 0.0f, 0.0f}, ""},
        {"SymmetryY", &VertexMorphEffect::SymmetryYKey, &SceneItem::RotationPKey, {0.0f, 1.0f, 0.0f}, ""},
        {"SymmetryX beside the origin", &VertexMorphEffect::SymmetryXKey, &SceneItem::RotationHKey, {1.0f, 0.0f, 0.0f},
         besideOrigin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.Object.empty()) {
            TFile file = Mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>();
            file.Path = c.Object;
            Mesh->Attributes().Get(MeshItem::ObjectKey).Set<File>(file);
        }
        for (const AttributeKey& key : {SceneItem::RotationHKey, SceneItem::RotationPKey})
            Mesh->Attributes().Get(key).Set<Float>(key.Id == c.Turn->Id ? 45.0f : 0.0f);
        Registry::ProcessChanges();
        ASSERT_EQ(Tool->Layer()->GetMorph()->Size(), Mesh->VertexCount());
        // A tiny circle far from the points below (it stays drawn while a plane is on).
        HoverAt(Vector3{0.0f, 0.0f, 1.0f}, Vector3{0.0f, 0.0f, 1.0f}, 0.02f, 0.5f);
        HoverOff();
        const Image<Vector4> plain = DrawnScene();
        SetFlag(*c.Flag, true);
        const Image<Vector4> drawn = DrawnScene();
        SetFlag(*c.Flag, false);

        // A point of both mesh-local mirror planes just outside the face z = 1, inside the
        // index's loose box: the camera sees it from outside that face (and, beside the origin,
        // from the side x < 0 the box never reaches), so nothing hides it.
        const Matrix4 meshMatrix = Mesh->AbsoluteTransformation();
        const Vector2 open = PixelOf(Vector3{meshMatrix * Vector4{0.0f, 0.0f, 1.3f, 1.0f}});
        const Vector4 before = plain.At(int(open.x), int(open.y));
        const Vector4 after = drawn.At(int(open.x), int(open.y));
        for (int k = 0; k != 3; ++k) EXPECT_NEAR(after[k], 0.9f * before[k] + 0.1f * c.Tint[k], 2e-3f) << k;
        if (!c.Object.empty()) continue;
        // The cube's centre lies on the plane behind the front of the cube: hidden.
        const Vector2 hidden = PixelOf(Vector3{meshMatrix[3]});
        EXPECT_EQ(drawn.At(int(hidden.x), int(hidden.y)), plain.At(int(hidden.x), int(hidden.y)));
    }
}

TEST_F(DeraroOverlayGLTest, DrawingLeavesTheDepthTestAsItFoundIt) {
    HoverAt(Vector3{0.0f, 0.0f, 1.0f}, Vector3{0.0f, 0.0f, 1.0f}, 0.5f, 0.5f);
    SetFlag(VertexMorphEffect::SymmetryXKey, true);
    Frame();
    View->ViewportPass = 1;
    for (const bool on : {true, false}) {
        if (on) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
        Tool->Draw(*View, Camera->ProjectionMatrix(), Camera->CameraMatrix());
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, on);
    }
}

}  // namespace
}  // namespace Plastivox::ViewportGLTest
