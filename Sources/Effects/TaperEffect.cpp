/*
 * Scales the x and z of frame-space points by a factor that depends on their height y alone. Start
 * copies the attributes and the frame into members and then rebuilds the gizmo; Deform and
 * DeformRange read only those members. ScaleAt defines the factor for one height and ScaleColumn
 * repeats it for a column of heights, so the two have to change together. The gizmo's edge lines
 * go through ScaleAt as well and therefore show what happens to a vertex at the cube's edge.
 */
#include "Effects/TaperEffect.h"

#include <algorithm>
#include <cmath>

#include "Effects/BatchTrig.h"
#include "Effects/DeformColumn.h"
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

// A missing attribute, one of another kind and a non-finite value all end in the fallback, so NaN
// does not get into the factors from here.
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
    // Start has not run yet, so this first gizmo uses the members' initial values: identity
    // matrices and a factor of 1 at every height.
    mBuildGizmo();
}

TaperEffect::~TaperEffect() = default;

void TaperEffect::Start() {
    mReferenceMatrix = GetFrameTransformation();
    mFrameValid = ComputeFrame(mLocalToMesh, mMeshToLocal);
    mFlareDown = ReadFloat(mAttributes, FlareDownKey, 0.0f);
    mFlareUp = ReadFloat(mAttributes, FlareUpKey, 0.0f);
    mBulge = ReadFloat(mAttributes, BulgeKey, 0.0f);
    // The fallback 0 means no easing, unlike the attribute's initial value of 1.
    mEaseAmount = ReadFloat(mAttributes, EaseAmountKey, 0.0f);
    const Attribute* easeType = mAttributes.Find(EaseTypeKey);
    const TChoice* choice = easeType ? easeType->GetIf<Choice>() : nullptr;
    mEaseType = choice ? choice->Selected : 0;
    mFlareDownMatrix = RadialScaling(1.0f - mFlareDown);
    mFlareUpMatrix = RadialScaling(1.0f - mFlareUp);
    mBulgeMatrix = RadialScaling(1.0f + mBulge);
    // Comes last because the profile is evaluated through ScaleAt and the squares use the matrices
    // set above.
    mBuildGizmo();
}

float TaperEffect::ScaleAt(float y) const {
    // Beyond the faces the factor is constant. The blend below gives the same value at the faces,
    // where the bulge weight is 0, so there is no step.
    if (y <= -0.5f) return 1.0f - mFlareDown;
    if (y >= 0.5f) return 1.0f - mFlareUp;
    const float s = y + 0.5f;
    // With "Flare Down" 0 and "Flare Up" 0.5, mid-height gives 0.5 * 1 + 0.5 * 0.5 = 0.75; a bulge
    // of 0.2 then raises it to 0.95.
    float k = (1.0f - s) * (1.0f - mFlareDown) + s * (1.0f - mFlareUp);
    if (mBulge != 0.0f) {
        float w = 1.0f - 2.0f * std::fabs(y);  // 1 at mid-height, 0 at both faces
        const float a = mEaseAmount;
        if (a != 0.0f && mEaseType == 0) {
            // At full amount w = 0.5 becomes 0.75, and the slope is 0 at w = 1, which rounds off
            // the crease the linear weight has at mid-height.
            w = w * (1.0f - a) - w * (w - 2.0f) * a;  // towards 2w - w^2
        } else if (a != 0.0f && mEaseType == 1) {
            // This quintic has zero slope at both ends, so at full amount the bulge also leaves
            // the faces smoothly; w = 0.25 gives about 0.104 and w = 0.5 gives 0.5.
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

namespace {

// The bulge's ease in DeformRange's column loop: none (no bulge), "Curvature", "Smooth", or no
// easing (a zero amount or another type).
enum class BulgeEase { None, Curvature, Smooth, Plain };

// ScaleAt over a column of heights, turned into the radial factor in place: the same arithmetic
// with the face cases chosen on the bits, so that the loop vectorises.
template <BulgeEase Ease>
void ScaleColumn(const float* ys, float* factors, std::size_t n, float flareDown, float flareUp, float bulge, float amount) {
    for (std::size_t k = 0; k != n; ++k) {
        const float y = ys[k];
        const float s = y + 0.5f;
        float factor = (1.0f - s) * (1.0f - flareDown) + s * (1.0f - flareUp);
        if constexpr (Ease != BulgeEase::None) {
            float w = 1.0f - 2.0f * std::fabs(y);
            if constexpr (Ease == BulgeEase::Curvature) w = w * (1.0f - amount) - w * (w - 2.0f) * amount;
            if constexpr (Ease == BulgeEase::Smooth) {
                const float smooth = Select(w <= 0.0f, 0.0f, Select(w >= 1.0f, 1.0f, w * w * w * (w * (6.0f * w - 15.0f) + 10.0f)));
                w = smooth * amount + w * (1.0f - amount);
            }
            factor += w * bulge;
        }
        // The blend is computed for heights beyond the faces too and discarded here; the bottom
        // face is tested first, as in ScaleAt.
        factors[k] = Select(y <= -0.5f, 1.0f - flareDown, Select(y >= 0.5f, 1.0f - flareUp, factor));
    }
}

}  // namespace

void TaperEffect::DeformRange(const DeformBatch& batch) {
    if (!mFrameValid) return;
    const float flareDown = mFlareDown, flareUp = mFlareUp, bulge = mBulge, amount = mEaseAmount;
    // The mode is settled once per batch, with the tests in ScaleAt's order, so the loop holds no
    // test of it per vertex.
    const BulgeEase ease = bulge == 0.0f    ? BulgeEase::None
                           : amount == 0.0f ? BulgeEase::Plain
                           : mEaseType == 0 ? BulgeEase::Curvature
                           : mEaseType == 1 ? BulgeEase::Smooth
                                            : BulgeEase::Plain;
    DeformInColumns(
        batch, mMeshToLocal, mLocalToMesh,
        [=](DeformColumn& column) {
            // One factor per point, kept apart from the heights, which are only read; column.Count
            // must not exceed Capacity.
            float factors[DeformColumn::Capacity];
            const std::size_t n = column.Count;
            switch (ease) {
                case BulgeEase::None: ScaleColumn<BulgeEase::None>(column.Y, factors, n, flareDown, flareUp, bulge, amount); break;
                case BulgeEase::Curvature: ScaleColumn<BulgeEase::Curvature>(column.Y, factors, n, flareDown, flareUp, bulge, amount); break;
                case BulgeEase::Smooth: ScaleColumn<BulgeEase::Smooth>(column.Y, factors, n, flareDown, flareUp, bulge, amount); break;
                case BulgeEase::Plain: ScaleColumn<BulgeEase::Plain>(column.Y, factors, n, flareDown, flareUp, bulge, amount); break;
            }
            for (std::size_t k = 0; k != n; ++k) {
                column.X[k] *= factors[k];
                column.Z[k] *= factors[k];
            }
            return 0;
        },
        [this](const Vector3& p) { return mDisplacement(p); });
}

void TaperEffect::mBuildGizmo() {
    const bool first = mProfilePoints.empty();
    if (first) mProfilePoints.resize(kProfilePoints);
    for (std::size_t i = 0; i != kProfilePoints; ++i)
        mProfilePoints[i] = FiniteOrZero(mEvaluateProfile(Vector3{0.5f, -0.5f + static_cast<float>(i) * 0.03125f, 0.5f}));
    if (mSquarePoints.empty())
        mSquarePoints = {{0.5f, 0.0f, 0.5f}, {-0.5f, 0.0f, 0.5f}, {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, -0.5f}};

    ShapeCanvas& canvas = GetCustomCanvas();
    // Read from the right: the square is scaled, moved to the bottom face, then placed by the
    // reference. "Flare Down" 0.5 turns its half side of 0.5 into 0.25.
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
        // Each push builds on the one before, so the same corner profile appears at 0, 90, 180 and
        // 270 degrees.
        if (edge != 0) canvas.PushMatrix(Math::RotationY(Deg{90.0f}));
        canvas.BeginShape(edges[edge]).SetColor(kEdgeColor);
        canvas.AddPoints(mProfilePoints.size(), mProfilePoints.data()).EndShape();
    }
    // Undoes the reference push and the three rotations.
    for (int i = 0; i != 4; ++i) canvas.PopMatrix();
}

}  // namespace Plastivox
