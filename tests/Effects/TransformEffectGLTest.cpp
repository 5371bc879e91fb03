// TransformEffectGLTest.cpp: the transform effect's gizmos on screen: the capsule outlines only
// when asked for, the depth test left as it was, and drawing without any frame item.
#include <gtest/gtest.h>

#include "Core/GLState.h"
#include "Effects/DeformStack.h"
#include "Effects/TransformEffect.h"
#include "Items/ItemGLFixture.h"
#include "Items/MeshItem.h"

namespace Plastivox::ItemGLTest {
namespace {

class TransformEffectGLTest : public ItemGLTest {
protected:
    TransformEffect* AddEffect() {
        auto* mesh = new MeshItem(Root(), "Mesh");
        mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>().Path = "/Cube";
        Registry::AddItem(mesh, false);
        auto* stack = new DeformStack(Root(), "Deform Stack");
        Registry::AddItem(stack, false);
        EXPECT_TRUE(Registry::Reparent(stack, mesh));
        auto* effect = new TransformEffect(Root(), "Transform");
        Registry::AddItem(effect, false);
        EXPECT_TRUE(Registry::Reparent(effect, stack));
        Registry::ProcessChanges();
        Registry::Selection.clear();
        mMesh = mesh;
        return effect;
    }

    // Any lit pixel within a pixel of where the point lands.
    bool LitNear(const PixelImage<Vector4>& image, const Vector3& point) const {
        const glm::ivec2 p = PixelOf(point);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Lit(image.At(p.x + dx, p.y + dy))) return true;
        return false;
    }

    PixelImage<Vector4> Draw(TransformEffect& effect) {
        OffscreenTarget target{{Size, Size}, TextureFormat::RGBA32F};
        target.Clear();
        // The gizmos are placed with the mesh's matrices as its own render would cache them.
        mMesh->mModelViewMatrix = Camera * mMesh->AbsoluteTransformation();
        GLState::Enable(GLFeature::DepthTest);
        effect.Render(View, Projection, Camera);
        EXPECT_TRUE(GLState::IsEnabled(GLFeature::DepthTest)) << "the depth test is back on";
        return target.ReadRGBA32F();
    }

    MeshItem* mMesh = nullptr;
};

TEST_F(TransformEffectGLTest, CapsuleOutlinesOnlyWhenAsked) {
    TransformEffect* effect = AddEffect();
    effect->Attributes().Get(TransformEffect::DrawSetupPivotKey).Set<Boolean>(false);
    Registry::ProcessChanges();
    // The outer outline's touching line at x = 0.5, half way up, in the default capsule.
    const Vector3 onOutline{0.5f, 0.5f, 0.0f};

    effect->Attributes().Get(TransformEffect::CapsuleDrawKey).Set<Boolean>(true);
    Registry::ProcessChanges();
    // Without "DrawSetupPivot" and without a falloff segment only the pivot axes are drawn.
    EXPECT_FALSE(LitNear(Draw(*effect), onOutline));
    EXPECT_TRUE(LitNear(Draw(*effect), {0.0f, 0.5f, 0.0f})) << "the pivot's Y axis";

    effect->Attributes().Get(TransformEffect::DrawSetupPivotKey).Set<Boolean>(true);
    Registry::ProcessChanges();
    EXPECT_TRUE(LitNear(Draw(*effect), onOutline));
    // The inner outline at x = 0.375 and the top of the end cap at y = 1.5.
    EXPECT_TRUE(LitNear(Draw(*effect), {0.375f, 0.5f, 0.0f}));
    EXPECT_TRUE(LitNear(Draw(*effect), {0.0f, 1.5f, 0.0f}));

    // A nested capsule redraws in place with fewer lines.
    effect->Attributes().Get(TransformEffect::CapsuleEndYKey).Set<Float>(0.1f);
    effect->Attributes().Get(TransformEffect::CapsuleEndRadiusKey).Set<Float>(0.2f);
    Registry::ProcessChanges();
    EXPECT_EQ(effect->Capsule().OuterOutline().DrawnIndexCount(), 256u);
    EXPECT_TRUE(LitNear(Draw(*effect), {0.5f, 0.0f, 0.0f}));
    EXPECT_FALSE(LitNear(Draw(*effect), onOutline));
}

TEST_F(TransformEffectGLTest, OutsideAStackNothingIsDrawnAndNothingFails) {
    auto* effect = new TransformEffect(Root(), "Transform");
    Registry::AddItem(effect, false);
    Registry::ProcessChanges();
    Registry::Selection.clear();
    OffscreenTarget target{{Size, Size}, TextureFormat::RGBA32F};
    target.Clear();
    effect->Render(View, Projection, Camera);
    const auto image = target.ReadRGBA32F();
    for (int y = 0; y != Size; ++y)
        for (int x = 0; x != Size; ++x) ASSERT_FALSE(Lit(image.At(x, y))) << x << ", " << y;
}

}  // namespace
}  // namespace Plastivox::ItemGLTest
