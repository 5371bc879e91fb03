// DeformedMeshGLTest.cpp: a deformed mesh in the running window. A sphere gets a transform effect
// through the command the panels use, with its reference null; moving the null, as the attribute
// editor does, moves every vertex at once, and the window draws the sphere where it went.
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Effects/TransformEffect.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "SceneWindow.h"

namespace Plastivox::Test {
namespace {

using DeformedMeshTest = SceneWindowTest;

int Difference(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

TEST_F(DeformedMeshTest, MovingTheReferenceOfATransformMovesTheDrawnSphere) {
    ASSERT_TRUE(Frames(3));
    LookAlongMinusZ();
    const QImage empty = Grab();

    // A sphere of radius 1 with its matcap material, selected, and the effect as its command adds it.
    auto* sphere = new MeshItem(Registry::SceneRoot, "Sphere");
    Registry::AddMatCapMaterial(sphere);
    TFile file = sphere->Attributes().Get(MeshItem::ObjectKey).Get<File>();
    file.Path = "/IcoSphere";
    sphere->Attributes().Get(MeshItem::ObjectKey).Set<File>(file);
    ASSERT_TRUE(Frames(2));
    Registry::Selection.clear();
    Registry::Select(sphere->Id);
    auto* effect = new TransformEffect(Registry::SceneRoot, "Transform");
    ASSERT_TRUE(Registry::AddDeformEffect(effect, true));
    ASSERT_TRUE(Frames(2));
    SceneItem* reference = effect->GetReferenceItem();
    ASSERT_NE(reference, nullptr);
    // Nothing selected, so that no highlight or gizmo is drawn over the sphere.
    Registry::Selection.clear();
    const std::span<const Vector3> rest = sphere->Attributes().Get(MeshItem::VertexPositionsKey).Get<MeshPropertyView3>();
    ASSERT_GT(rest.size(), 100u);

    const Vector3 start{reference->Attributes().Get(SceneItem::PositionXKey).Get<Float>(),
                        reference->Attributes().Get(SceneItem::PositionYKey).Get<Float>(),
                        reference->Attributes().Get(SceneItem::PositionZKey).Get<Float>()};
    for (const float x : {1.6f, -1.6f}) {
        SCOPED_TRACE(x);
        reference->Attributes().Get(SceneItem::PositionXKey).Set<Float>(start.x + x);
        const QImage image = Grab();

        // Every vertex moved by the reference's move.
        const std::span<const Vector3> deformed = sphere->DeformedPositions();
        ASSERT_EQ(deformed.size(), rest.size());
        for (std::size_t i = 0; i != rest.size(); ++i) {
            EXPECT_NEAR(deformed[i].x, rest[i].x + x, 1e-4f) << i;
            EXPECT_NEAR(deformed[i].y, rest[i].y, 1e-4f) << i;
            EXPECT_NEAR(deformed[i].z, rest[i].z, 1e-4f) << i;
        }
        // Drawn where it went; where it was, and on the other side, the scene shows through. The
        // points are off the horizontal through the middle, where the effect's frame and the
        // reference null draw their lines.
        const QPointF there = WindowPointOf(Vector3{x, -0.4f, 0.9f});
        const QPointF centre = WindowPointOf(Vector3{-0.3f, -0.4f, 0.9f});
        const QPointF other = WindowPointOf(Vector3{-x, -0.4f, 0.9f});
        EXPECT_GT(Difference(At(image, *Window, there), At(empty, *Window, there)), 24);
        EXPECT_LE(Difference(At(image, *Window, centre), At(empty, *Window, centre)), 6);
        EXPECT_LE(Difference(At(image, *Window, other), At(empty, *Window, other)), 6);
    }
}

}  // namespace
}  // namespace Plastivox::Test
