#include "Effects/BendEffect.h"

#include <algorithm>
#include <cmath>

#include "Core/CompileMesh.h"
#include "Core/GLState.h"
#include "Effects/BatchTrig.h"
#include "Effects/DeformColumn.h"
#include "Items/Scene.h"
#include "Items/Units.h"
#include "Viewport.h"

namespace Plastivox {

namespace {

constexpr float kPi = 3.1415927f;
constexpr std::size_t kCurvePoints = 33;

float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

Vector3 BendEffect::Bend(const Vector3& p, float theta, float radius) {
    const float phi = theta * p.x / radius;
    const float half = 0.5f * phi;
    const float sinHalf = std::sin(half);
    const float cosHalf = std::cos(half);
    // With rho = x / phi: rho sin phi = x sin(phi) / phi and rho (cos phi - 1) =
    // -x sin(phi/2) sinc(phi/2), the same arc without the huge rho of a small angle cancelling
    // itself out in single precision; the half angle gives sin and cos of phi as well.
    const float sinPhi = 2.0f * sinHalf * cosHalf;
    const float cosPhi = 1.0f - 2.0f * sinHalf * sinHalf;
    const float sincHalf = half == 0.0f ? 1.0f : sinHalf / half;
    return Vector3{p.z * sinPhi + p.x * (sincHalf * cosHalf), p.y, p.z * cosPhi - p.x * sinHalf * sincHalf};
}

BendEffect::BendEffect(Scene* scene, std::string name) : DeformEffect(scene, std::move(name), "BendEffect") {
    mAttributes.Add(BendAngleKey, Attribute(Float{0.0f})).SetMeta("units", Units::Degrees);
    mAttributes.Add(BendRadiusKey, Attribute(Float{1.0f})).SetMeta("min", MinimumRadius).SetMeta("max", 10.0f);
    mAttributes.Add(DrawGizmoKey, Attribute(Boolean{true})).Hidden = true;

    mCurve.Primitive = MeshPrimitive::Lines;
    mCurve.IndexType = MeshIndexType::UnsignedShort;
    mCross.Primitive = MeshPrimitive::Lines;
    mCross.IndexType = MeshIndexType::UnsignedShort;
    mCross.Positions = {{0.0f, -0.15f, 0.0f}, {0.0f, 0.15f, 0.0f}, {0.0f, 0.0f, -0.1f}, {0.0f, 0.0f, 0.1f}};
    mCross.Indices = {0, 1, 2, 3};
    mBuildGizmo();
}

BendEffect::~BendEffect() = default;

void BendEffect::Start() {
    mDegrees = FiniteOr(mAttributes.Get(BendAngleKey).Get<Float>(), 0.0f);
    mTheta = mDegrees * kPi / 180.0f;
    mRadius = mAttributes.Get(BendRadiusKey).Get<Float>();
    if (!(mRadius >= MinimumRadius)) mRadius = MinimumRadius;  // also NaN
    mFrameValid = ComputeFrame(mFrame, mFrameInverse);
    mBuildGizmo();
}

namespace {

// One vertex of the pass, from values the caller holds in locals (a batch loop then keeps them in
// registers instead of reloading them after every store).
inline Vector3 BendDisplacement(const Matrix4& toFrame, const Matrix4& fromFrame, float theta, float radius,
                                const Vector3& p) {
    const Vector3 local = DeformEffect::TransformPointInline(toFrame, p);
    const Vector3 bent = DeformEffect::TransformPointInline(fromFrame, BendEffect::Bend(local, theta, radius));
    return DeformEffect::FiniteOrZero(bent - p);
}

}  // namespace

void BendEffect::Deform(DeformContext& context) {
    if (mTheta == 0.0f || !mFrameValid) return;
    *context.Displacement = BendDisplacement(mFrameInverse, mFrame, mTheta, mRadius, *context.Position);
}

void BendEffect::DeformRange(const DeformBatch& batch) {
    if (mTheta == 0.0f || !mFrameValid) return;
    const Matrix4 toFrame = mFrameInverse;
    const Matrix4 fromFrame = mFrame;
    const float theta = mTheta;
    const float radius = mRadius;
    // Bend's steps with the in-range sine and cosine; a vertex whose half angle is out of that
    // range is done again by BendDisplacement.
    DeformInColumns(
        batch, toFrame, fromFrame,
        [=](DeformColumn& column) {
            int redo = 0;
            for (std::size_t k = 0; k != column.Count; ++k) {
                const float x = column.X[k], z = column.Z[k];
                const float rawHalf = 0.5f * (theta * x / radius);
                const bool inRange = std::fabs(rawHalf) <= SinCosInRangeLimit;
                column.Redo[k] = inRange ? 0 : 1;
                redo += inRange ? 0 : 1;
                const float half = Select(inRange, rawHalf, 0.0f);
                float sinHalf, cosHalf;
                SinCosInRange(half, sinHalf, cosHalf);
                const float sinPhi = 2.0f * sinHalf * cosHalf;
                const float cosPhi = 1.0f - 2.0f * sinHalf * sinHalf;
                // sin(h)/h, and 1 at h = 0 (where sin h is 0): adding 1 there avoids both the
                // division by zero and a branch.
                const float zero = static_cast<float>(half == 0.0f);
                const float sincHalf = sinHalf / (half + zero) + zero;
                column.X[k] = z * sinPhi + x * (sincHalf * cosHalf);
                column.Z[k] = z * cosPhi - x * sinHalf * sincHalf;
            }
            return redo;
        },
        [&](const Vector3& p) { return BendDisplacement(toFrame, fromFrame, theta, radius, p); });
}

void BendEffect::mBuildGizmo() {
    const float theta = FiniteOr(mAttributes.Get(BendAngleKey).Get<Float>(), 0.0f) * kPi / 180.0f;
    float radius = mAttributes.Get(BendRadiusKey).Get<Float>();
    if (!(radius >= MinimumRadius)) radius = MinimumRadius;
    const bool straight = -0.000001f < theta && theta < 0.000001f;
    if (mCurve.Positions.empty()) {
        mCurve.Positions.resize(kCurvePoints);
        for (std::uint32_t i = 0; i + 1 < kCurvePoints; ++i) {
            mCurve.Indices.push_back(i);
            mCurve.Indices.push_back(i + 1);
        }
    }
    for (std::size_t k = 0; k != kCurvePoints; ++k) {
        const Vector3 point{0.0625f * static_cast<float>(k) - 1.0f, 0.0f, 0.0f};
        mCurve.Positions[k] = straight ? point : FiniteOrZero(Bend(point, theta, radius));
    }
    mCurveStale = true;
}

void BendEffect::Draw(Viewport& viewport, const Matrix4& projection, const Matrix4&) {
    if (viewport.ViewportPass != 1 || !mAttributes.Get(DrawGizmoKey).Get<Boolean>()) return;
    // Outside a stack and without a reference item there is no frame to show the bend in.
    const SceneItem* frame = GetFrameItem();
    if (!frame) return;
    if (mShader.Id() == 0) mShader = WireShader{};
    if (mCurveStale) {
        mCurveMesh = CompileMesh(mCurve);
        mCurveStale = false;
    }
    if (mCrossStale) {
        mCrossMesh = CompileMesh(mCross);
        mCrossStale = false;
    }

    const bool depthWasOn = GLState::IsEnabled(GLFeature::DepthTest);
    GLState::Disable(GLFeature::DepthTest);
    WireShader::SetGLLineWidth(2.0f);
    mShader.SetDimensions(viewport.Size())
        .SetLineWidth(2.0f)
        .SetLineColor(Color4{1.0f, 0.0f, 1.0f, 1.0f})
        .SetModelViewProjectionMatrix(projection * frame->mModelViewMatrix);
    mShader.Draw(mCurveMesh);
    mShader.SetLineColor(Color4{0.25f, 1.0f, 1.0f, 1.0f});
    mShader.Draw(mCrossMesh);
    GLState::SetFeature(GLFeature::DepthTest, depthWasOn);
}

}  // namespace Plastivox
