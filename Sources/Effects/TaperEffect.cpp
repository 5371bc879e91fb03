#include "Effects/TaperEffect.h"

#include <cmath>

#include "Items/Scene.h"
#include "Items/ShapeCanvas.h"
#include "Items/Units.h"

namespace Plastivox {

namespace {

constexpr std::size_t kProfilePoints = 33;
constexpr std::uint8_t kLoop = 4;
const Color4 kSquareColor{0.25f, 1.0f, 1.0f, 1.0f};
const Color4 kEdgeColor{1.0f, 0.0f, 1.0f, 1.0f};

float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

float ReadFloat(const AttributeMap& attributes, const AttributeKey& key, float fallback) {
    const Attribute* record = attributes.Find(key);
    const float* value = record ? record->GetIf<Float>() : nullptr;
    return value ? FiniteOr(*value, fallback) : fallback;
}

Matrix4 RadialScaling(float factor) { return Math::Scaling(Vector3{factor, 1.0f, factor}); }

}  // namespace

TaperEffect::TaperEffect(Scene* scene, std::string name) : DeformEffect(scene, std::move(name), "TaperEffect") {
    mAttributes.Add(FlareUpKey, Attribute(Float{0.0f})).SetMeta("units", Units::Percent);
    mAttributes.Add(FlareDownKey, Attribute(Float{0.0f})).SetMeta("units", Units::Percent);
    mAttributes.Add(BulgeKey, Attribute(Float{0.0f})).SetMeta("units", Units::Distance);
    mAttributes.Add(EaseTypeKey, Attribute(Choice{TChoice{0, {"Curvature", "Smooth"}}}));
    mAttributes.Add(EaseAmountKey, Attribute(Float{1.0f})).SetMeta("units", Units::Percent);
    mAttributes.Add(DrawGizmoKey, Attribute(Boolean{true})).Hidden = true;
    mBuildGizmo();
}

TaperEffect::~TaperEffect() = default;

void TaperEffect::Start() {
    mReferenceMatrix = GetFrameTransformation();
    mFrameValid = ComputeFrame(mLocalToMesh, mMeshToLocal);
    mFlareDown = ReadFloat(mAttributes, FlareDownKey, 0.0f);
    mFlareUp = ReadFloat(mAttributes, FlareUpKey, 0.0f);
    mBulge = ReadFloat(mAttributes, BulgeKey, 0.0f);
    mEaseAmount = ReadFloat(mAttributes, EaseAmountKey, 0.0f);
    const Attribute* easeType = mAttributes.Find(EaseTypeKey);
    const TChoice* choice = easeType ? easeType->GetIf<Choice>() : nullptr;
    mEaseType = choice ? choice->Selected : 0;
    mFlareDownMatrix = RadialScaling(1.0f - mFlareDown);
    mFlareUpMatrix = RadialScaling(1.0f - mFlareUp);
    mBulgeMatrix = RadialScaling(1.0f + mBulge);
    mBuildGizmo();
}

float TaperEffect::ScaleAt(float y) const {
    if (y <= -0.5f) return 1.0f - mFlareDown;
    if (y >= 0.5f) return 1.0f - mFlareUp;
    const float s = y + 0.5f;
    float k = (1.0f - s) * (1.0f - mFlareDown) + s * (1.0f - mFlareUp);
    if (mBulge != 0.0f) {
        float w = 1.0f - 2.0f * std::fabs(y);  // 1 at mid-height, 0 at both faces
        const float a = mEaseAmount;
        if (a != 0.0f && mEaseType == 0) {
            w = w * (1.0f - a) - w * (w - 2.0f) * a;  // towards 2w - w^2
        } else if (a != 0.0f && mEaseType == 1) {
            const float smooth = w <= 0.0f ? 0.0f : w >= 1.0f ? 1.0f : w * w * w * (w * (6.0f * w - 15.0f) + 10.0f);
            w = smooth * a + w * (1.0f - a);
        }
        k += w * mBulge;
    }
    return k;
}

Vector3 TaperEffect::mEvaluateProfile(const Vector3& p) const {
    // The three matrices only scale x and z about the Y axis, so the blend of their images is the
    // blend of their factors.
    const float k = ScaleAt(p.y);
    return Vector3{k * p.x, p.y, k * p.z};
}

inline Vector3 TaperEffect::mDisplacement(const Vector3& p) const {
    const Vector3 local = TransformPointInline(mMeshToLocal, p);
    const Vector3 tapered = TransformPointInline(mLocalToMesh, mEvaluateProfile(local));
    return FiniteOrZero(tapered - p);
}

void TaperEffect::Deform(DeformContext& context) {
    if (!mFrameValid) return;
    *context.Displacement = mDisplacement(*context.Position);
}

void TaperEffect::DeformRange(const DeformBatch& batch) {
    if (!mFrameValid) return;
    for (std::size_t k = 0; k != batch.Count; ++k) batch.Displacements[k] = mDisplacement(batch.Positions[k]);
}

void TaperEffect::mBuildGizmo() {
    const bool first = mProfilePoints.empty();
    if (first) mProfilePoints.resize(kProfilePoints);
    for (std::size_t i = 0; i != kProfilePoints; ++i)
        mProfilePoints[i] = FiniteOrZero(mEvaluateProfile(Vector3{0.5f, -0.5f + static_cast<float>(i) * 0.03125f, 0.5f}));
    if (mSquarePoints.empty())
        mSquarePoints = {{0.5f, 0.0f, 0.5f}, {-0.5f, 0.0f, 0.5f}, {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, -0.5f}};

    ShapeCanvas& canvas = GetCustomCanvas();
    canvas.PushMatrix(mReferenceMatrix * Math::Translation(Vector3{0.0f, -0.5f, 0.0f}) * mFlareDownMatrix);
    canvas.BeginShape("TaperBaseSquare").SetColor(kSquareColor).SetLineMode(kLoop);
    canvas.AddPoints(mSquarePoints.size(), mSquarePoints.data()).EndShape();
    canvas.PopMatrix();

    canvas.PushMatrix(mReferenceMatrix * Math::Translation(Vector3{0.0f, 0.5f, 0.0f}) * mFlareUpMatrix);
    canvas.BeginShape("TaperTopSquare").SetColor(kSquareColor).SetLineMode(kLoop);
    canvas.AddPoints(mSquarePoints.size(), mSquarePoints.data()).EndShape();
    canvas.PopMatrix();

    canvas.PushMatrix(mReferenceMatrix);
    const char* edges[] = {"TaperLineSE", "TaperLineSW", "TaperLineNW", "TaperLineNE"};
    for (std::size_t edge = 0; edge != 4; ++edge) {
        if (edge != 0) canvas.PushMatrix(Math::RotationY(Deg{90.0f}));
        canvas.BeginShape(edges[edge]).SetColor(kEdgeColor);
        canvas.AddPoints(mProfilePoints.size(), mProfilePoints.data()).EndShape();
    }
    for (int i = 0; i != 4; ++i) canvas.PopMatrix();
}

}  // namespace Plastivox
