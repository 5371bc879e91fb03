// CameraItemTest.cpp: the camera's attributes and its projection, including the lens values no
// projection can be made from.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Core/Math.h"
#include "Items/CameraItem.h"
#include "Items/Units.h"
#include "SceneModelFixture.h"

namespace Plastivox {
namespace {

class CameraItemTest : public SceneTest::SceneModelTest {
protected:
    // Changes are processed before the camera is returned, so its projection is built and its
    // flags are down when a test begins. OnlyLensChangesRebuildTheProjection depends on that.
    CameraItem* AddCamera() {
        auto* camera = new CameraItem(Root(), "Camera", 47.92f, 1.0f, 0.01f, 1000.0f);
        Registry::AddItem(camera, false);
        Registry::ProcessChanges();
        return camera;
    }
    // Set flags the attribute and ProcessChanges then updates the camera, so each call takes
    // effect at once and a run of calls passes through the combinations in between. It works for
    // other Float attributes as well, such as the position.
    static void SetLens(CameraItem& camera, const AttributeKey& key, float value) {
        camera.Attributes().Get(key).Set<Float>(value);
        Registry::ProcessChanges();
    }
};

bool IsFinite(const Matrix4& m) {
    for (int c = 0; c != 4; ++c)
        for (int r = 0; r != 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

TEST_F(CameraItemTest, AttributesAndRules) {
    CameraItem* camera = AddCamera();
    EXPECT_EQ(camera->Name, "Camera (1)");
    EXPECT_EQ(camera->TypeName, "CameraItem");
    EXPECT_EQ(camera->Kind(), ItemKind::Camera);
    EXPECT_FALSE(camera->CanDelete());
    EXPECT_TRUE(camera->AcceptParent(Root(), nullptr));

    const AttributeMap& attributes = camera->Attributes();
    // The iterator walks the records in insertion order, so the table below checks the order of
    // the lens attributes too. The comparison with end() after the loop shows that nothing follows
    // them.
    auto record = attributes.begin();
    for (int i = 0; i != 10; ++i) ++record;  // the transform attributes come first
    struct Expected {
        const char* Name;
        float Value;
        // Null means that the attribute carries no metadata at all, and Min and Max are then not
        // looked at.
        const int* Units;
        float Min, Max;
        bool Hidden;
    };
    // The table stores the addresses of these values, so they are variables with static storage
    // and not bare constants.
    static constexpr int Degrees = Units::Degrees, Distance = Units::Distance;
    const Expected expected[]{{"FieldOfView", 47.92f, &Degrees, 0.001f, 179.999f, false},
                              {"AspectRatio", 1.0f, nullptr, 0, 0, true},
                              {"NearClipping", 0.01f, &Distance, 0.001f, 1000.0f, false},
                              {"FarClipping", 1000.0f, &Distance, 0.001f, 1000.0f, false}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(record->Name, e.Name);
        EXPECT_EQ(record->Get<Float>(), e.Value);
        EXPECT_EQ(record->Default.Get<Float>().Data, e.Value);
        EXPECT_EQ(record->Hidden, e.Hidden);
        if (e.Units) {
            EXPECT_EQ(*record->GetMeta<int>("units"), *e.Units);
            EXPECT_EQ(record->GetMeta<Float>("min")->Data, e.Min);
            EXPECT_EQ(record->GetMeta<Float>("max")->Data, e.Max);
        } else {
            EXPECT_TRUE(record->Meta.empty());
        }
        ++record;
    }
    EXPECT_EQ(record, attributes.end());

    // Positioned and rotated, never scaled.
    EXPECT_TRUE(*attributes.Get(SceneItem::RotationBKey).GetMeta<bool>("separator"));
    for (const AttributeKey& key : {SceneItem::ScaleXKey, SceneItem::ScaleYKey, SceneItem::ScaleZKey})
        EXPECT_TRUE(attributes.Get(key).Hidden) << key.Name;
    EXPECT_FALSE(attributes.Get(SceneItem::PositionXKey).Hidden);
}

TEST_F(CameraItemTest, ProjectionHasAHorizontalFieldOfView) {
    CameraItem* camera = AddCamera();
    // Half of 90 degrees has a tangent of 1, so the x scale is 1 and the y scale is 1 times the
    // aspect ratio, 2. A vertical field of view would give 0.5 and 1 instead.
    SetLens(*camera, CameraItem::FieldOfViewKey, 90.0f);
    SetLens(*camera, CameraItem::AspectRatioKey, 2.0f);
    SetLens(*camera, CameraItem::NearClippingKey, 0.5f);
    SetLens(*camera, CameraItem::FarClippingKey, 100.0f);

    const Matrix4& p = camera->ProjectionMatrix();
    const float n = 0.5f, f = 100.0f;
    EXPECT_FLOAT_EQ(p[0][0], 1.0f);
    EXPECT_FLOAT_EQ(p[1][1], 2.0f);
    EXPECT_FLOAT_EQ(p[2][2], (f + n) / (n - f));
    EXPECT_FLOAT_EQ(p[3][2], 2.0f * f * n / (n - f));
    EXPECT_EQ(p[2][3], -1.0f);
    // These eleven entries and the five checked above make up the whole matrix.
    for (auto [c, r] : {std::pair{0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 3}})
        EXPECT_EQ(p[c][r], 0.0f) << c << "," << r;

    // The near and far planes land on -1 and 1 of normalized depth.
    EXPECT_NEAR(Math::TransformPoint(p, {0, 0, -n}).z, -1.0f, 1.0e-5f);
    // TransformPoint divides by w, which is the distance in front of the camera. At the near plane
    // the depth before the division is about 0.505 - 1.005 = -0.5, and divided by w = 0.5 it gives
    // -1.
    EXPECT_NEAR(Math::TransformPoint(p, {0, 0, -f}).z, 1.0f, 1.0e-5f);
}

TEST_F(CameraItemTest, InfiniteFarPlane) {
    CameraItem* camera = AddCamera();
    SetLens(*camera, CameraItem::NearClippingKey, 0.25f);
    SetLens(*camera, CameraItem::FarClippingKey, std::numeric_limits<float>::infinity());
    const Matrix4& p = camera->ProjectionMatrix();
    // With f infinite the usual formula would be infinity over infinity, which is NaN. The entries
    // must be its limits instead: -1, and -2n, which is -0.5 for a near plane of 0.25.
    EXPECT_EQ(p[2][2], -1.0f);
    EXPECT_EQ(p[3][2], -0.5f);
    EXPECT_EQ(p[2][3], -1.0f);
}

// A near plane at or beyond the far plane, or a viewport of zero size, gave a projection with a
// division by zero (NaN or infinite entries) or one that swaps the depth order.
TEST_F(CameraItemTest, LensValuesWithoutAProjectionStillGiveAFiniteOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* Name;
        float Fov, Aspect, Near, Far;
    };
    // The viewport cases are what width divided by height gives: 0 for no width, infinity for no
    // height, NaN for neither. The huge planes are finite, but doubling 3e38 overflows a float.
    const Case cases[]{
        {"NearEqualsFar", 47.92f, 1.0f, 10.0f, 10.0f},
        {"NearBeyondFar", 47.92f, 1.0f, 100.0f, 10.0f},
        {"ZeroWidthViewport", 47.92f, 0.0f, 0.01f, 1000.0f},
        {"ZeroHeightViewport", 47.92f, inf, 0.01f, 1000.0f},
        {"ZeroSizeViewport", 47.92f, nan, 0.01f, 1000.0f},
        {"NegativeAspect", 47.92f, -2.0f, 0.01f, 1000.0f},
        {"ZeroNear", 47.92f, 1.0f, 0.0f, 1000.0f},
        {"NegativeNear", 47.92f, 1.0f, -1.0f, 1000.0f},
        {"NaNFar", 47.92f, 1.0f, 0.01f, nan},
        {"HugeFar", 47.92f, 1.0f, 0.01f, 3.0e38f},
        {"HugeNear", 47.92f, 1.0f, 3.0e38f, inf},
        {"ZeroFieldOfView", 0.0f, 1.0f, 0.01f, 1000.0f},
        {"StraightFieldOfView", 180.0f, 1.0f, 0.01f, 1000.0f},
        {"NaNFieldOfView", nan, 1.0f, 0.01f, 1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Matrix4 p = CameraItem::Projection(c.Fov, c.Aspect, c.Near, c.Far);
        EXPECT_TRUE(IsFinite(p));
        // A zero determinant would mean a matrix without an inverse, even though its entries are
        // finite.
        EXPECT_NE(glm::determinant(p), 0.0f);
        // Still a perspective looking down -Z: nearer points get smaller depths.
        const float nearer = Math::TransformPoint(p, {0, 0, -2.0f}).z;
        const float farther = Math::TransformPoint(p, {0, 0, -4.0f}).z;
        // Equality is allowed because float rounding can bring two depths near 1 together. What
        // must not happen is a reversed order.
        EXPECT_LE(nearer, farther);
    }
}

TEST_F(CameraItemTest, ZeroSizeViewportKeepsTheLastAspectRatio) {
    CameraItem* camera = AddCamera();
    SetLens(*camera, CameraItem::AspectRatioKey, 2.0f);
    // Taken as a copy, so that the later comparisons are with the matrix as it was and not with
    // the camera's current one.
    const Matrix4 wide = camera->ProjectionMatrix();
    SetLens(*camera, CameraItem::AspectRatioKey, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(camera->ProjectionMatrix(), wide);
    SetLens(*camera, CameraItem::AspectRatioKey, 0.0f);
    EXPECT_EQ(camera->ProjectionMatrix(), wide);
}

TEST_F(CameraItemTest, OnlyLensChangesRebuildTheProjection) {
    CameraItem* camera = AddCamera();
    const Matrix4 before = camera->ProjectionMatrix();
    EXPECT_EQ(before, CameraItem::Projection(47.92f, 1.0f, 0.01f, 1000.0f));

    // A changed flag raised without a new value is how the update tells; with no lens flag
    // raised the projection is left as it is even if a value was written behind its back.
    camera->Attributes().Get(CameraItem::FieldOfViewKey).Get<Float>() = 90.0f;
    // Moving the camera flags and queues it, so its update does run, but with no lens flag up.
    // Without this line ProcessChanges might have nothing to do and the check would prove little.
    camera->Attributes().Get(SceneItem::PositionXKey).Set<Float>(3.0f);
    Registry::ProcessChanges();
    EXPECT_EQ(camera->ProjectionMatrix(), before);
    camera->Attributes().Get(CameraItem::FieldOfViewKey).MarkChanged();
    Registry::ProcessChanges();
    // The 90 degrees written earlier take effect only now: the x scale drops from about 2.25 at
    // 47.92 degrees to 1.
    EXPECT_FLOAT_EQ(camera->ProjectionMatrix()[0][0], 1.0f);
}

TEST_F(CameraItemTest, CameraMatrixIsTheInverseOfItsPlace) {
    CameraItem* camera = AddCamera();
    SetLens(*camera, SceneItem::PositionZKey, 5.0f);
    SetLens(*camera, SceneItem::RotationHKey, 30.0f);
    const Matrix4 view = camera->CameraMatrix();
    // The position and the heading are both nonzero, so a view matrix that inverted only one of
    // them, or undid them in the wrong order, would not multiply to the identity.
    EXPECT_TRUE(Math::FuzzyEqual(view * camera->AbsoluteTransformation(), Matrix4{1.0f}));
    // The camera's own position is at the view's origin.
    const Vector3 eye = Math::TransformPoint(view, Math::TranslationPart(camera->AbsoluteTransformation()));
    EXPECT_NEAR(glm::length(eye), 0.0f, 1.0e-5f);
}

}  // namespace
}  // namespace Plastivox
