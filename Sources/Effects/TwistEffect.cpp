/*
 * Computes displacements that turn vertices about the Y axis of a frame by an angle depending on
 * their height, and draws a matching wire gizmo. Start has to run before a deform pass: it copies
 * the attributes into members, has the two frame matrices computed and rebuilds the gizmo. A
 * position is then taken into twist-local space, AngleAt gives its angle, and the turned point is
 * taken back to mesh space, the difference being the displacement. DeformRange repeats that
 * arithmetic over columns, so a change to AngleAt, mFalloff or mDisplacement has to be made there
 * too.
 */
#include "Effects/TwistEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Effects/BatchTrig.h"
#include "Effects/DeformColumn.h"
#include "Items/Scene.h"
#include "Items/ShapeCanvas.h"
#include "Items/Units.h"

namespace Plastivox {

namespace {

constexpr float kPi = 3.1415927f;
constexpr std::size_t kCurvePoints = 65;
constexpr std::uint8_t kLines = 2;
constexpr std::uint8_t kLoop = 4;
constexpr std::uint8_t kSegments = 8;
const Color4 kFrameColor{0.25f, 1.0f, 1.0f, 1.0f};
const Color4 kCurveColor{1.0f, 0.0f, 1.0f, 1.0f};
const Color4 kLimitLineColor{1.0f, 1.0f, 0.25f, 0.5f};
const Color4 kLimitCrossColor{1.0f, 1.0f, 0.25f, 1.0f};

// The fallback serves for an absent attribute, one of another kind and one that is not finite, so
// callers get a finite number whenever their fallback is one.
float ReadFloat(const AttributeMap& attributes, const AttributeKey& key, float fallback) {
    const Attribute* record = attributes.Find(key);
    const float* value = record ? record->GetIf<Float>() : nullptr;
    return value && std::isfinite(*value) ? *value : fallback;
}

bool ReadBool(const AttributeMap& attributes, const AttributeKey& key) {
    const Attribute* record = attributes.Find(key);
    const bool* value = record ? record->GetIf<Boolean>() : nullptr;
    return value && *value;
}

// Hands back the stored index unchecked, so it can lie outside the list of choices; both callers
// fold it to 0 or 1.
int ReadChoice(const AttributeMap& attributes, const AttributeKey& key) {
    const Attribute* record = attributes.Find(key);
    const TChoice* value = record ? record->GetIf<Choice>() : nullptr;
    return value ? value->Selected : 0;
}

// Slope of the soft edge. The volume reaches 0.5 from its centre, so a falloff of 0.4 fades over a
// band 0.2 wide and gives 5. Zero leaves no band and gives infinity.
float FalloffScaleOf(float falloff) {
    return falloff > 0.0f ? 1.0f / (0.5f * falloff) : std::numeric_limits<float>::infinity();
}

}  // namespace

TwistEffect::TwistEffect(Scene* scene, std::string name) : DeformEffect(scene, std::move(name), "TwistEffect") {
    mAttributes.Add(AngleKey, Attribute(Float{0.0f})).SetMeta("units", Units::Degrees);
    mAttributes.Add(BottomAngleKey, Attribute(Float{0.0f})).SetMeta("units", Units::Degrees).Hidden = true;
    mAttributes.Add(TopLimitKey, Attribute(Float{1.0f})).SetMeta("min", 0.0f);
    mAttributes.Add(BottomLimitKey, Attribute(Float{0.0f})).SetMeta("max", 0.0f);
    mAttributes.Add(InfiniteTopKey, Attribute(Boolean{false}));
    mAttributes.Add(InfiniteBottomKey, Attribute(Boolean{false}));
    mAttributes.Add(SmoothKey, Attribute(Float{0.0f})).SetMeta("units", Units::Percent).SetMeta("min", 0.0f).SetMeta("max", 1.0f);
    mAttributes.Add(InsideVolumeKey, Attribute(Boolean{false}));
    mAttributes.Add(VolumeTypeKey, Attribute(Choice{TChoice{0, {"Box", "Cylinder"}}}));
    mAttributes.Add(VolumeFalloffKey, Attribute(Float{0.0f})).SetMeta("units", Units::Percent).SetMeta("min", 0.0f).SetMeta("max", 1.0f);
    // No Start has run yet, so this first gizmo is drawn from the members' defaults: an identity
    // frame and a curve without twist.
    mBuildGizmo();
    mPreviousVolumeType = 0;
    mFalloffScale = FalloffScaleOf(ReadFloat(mAttributes, VolumeFalloffKey, 0.0f));
}

TwistEffect::~TwistEffect() = default;

void TwistEffect::Start() {
    mAngle = ReadFloat(mAttributes, AngleKey, 0.0f) * kPi / 180.0f;
    mBottomAngle = ReadFloat(mAttributes, BottomAngleKey, 0.0f) * kPi / 180.0f;
    mInfiniteTop = ReadBool(mAttributes, InfiniteTopKey);
    mInfiniteBottom = ReadBool(mAttributes, InfiniteBottomKey);
    mTopLimit = ReadFloat(mAttributes, TopLimitKey, 1.0f);
    mBottomLimit = ReadFloat(mAttributes, BottomLimitKey, 0.0f);
    mLimitRange = mTopLimit - mBottomLimit;
    // A range of zero or less gets 0 as its inverse, which makes the smoothing parameter t come
    // out as 0. The next check does the same for a range so tiny that its inverse overflows, where
    // 0 times infinity would give NaN.
    mLimitRangeInverse = mLimitRange > 0.0f ? 1.0f / mLimitRange : 0.0f;
    if (!std::isfinite(mLimitRangeInverse)) mLimitRangeInverse = 0.0f;
    // The editor keeps the soft edge within 0..1; a file or an animation may not, and outside it
    // the weight would turn negative (twisting backwards) or never reach the edge.
    const float falloff = std::clamp(ReadFloat(mAttributes, VolumeFalloffKey, 0.0f), 0.0f, 1.0f);
    // Distance from the centre at which the fade begins. A falloff of 0.4 gives 0.3, and a point
    // at distance 0.4 then weighs 1 - 0.1 * 5 = 0.5.
    mFalloffStart = 0.5f * (1.0f - falloff);
    mFalloffScale = FalloffScaleOf(falloff);
    mSmooth = ReadFloat(mAttributes, SmoothKey, 0.0f);
    mInsideVolume = ReadBool(mAttributes, InsideVolumeKey);
    mVolumeType = ReadChoice(mAttributes, VolumeTypeKey) != 0 ? 1 : 0;

    // This matrix serves the gizmo; the deform uses the pair that ComputeFrame fills. When that
    // call returns false, both deform paths return without writing a displacement.
    mReferenceMatrix = GetFrameTransformation();
    mFrameValid = ComputeFrame(mLocalToMesh, mMeshToLocal, Math::Translation(Vector3{0.0f, -0.5f, 0.0f}));
    // Has to follow the assignments above: the curve is made from the angles and the bottom limit,
    // and the canvas is placed with mReferenceMatrix.
    mBuildGizmo();
}

float TwistEffect::mFalloff(float distance) const {
    // This test comes first because, with no soft edge, a distance of exactly 0.5 would make the
    // product below 0 times infinity, a NaN.
    if (distance <= mFalloffStart) return 1.0f;
    // An infinite scale (no soft edge) reaches here only for points on the edge itself.
    return std::max(0.0f, 1.0f - (distance - mFalloffStart) * mFalloffScale);
}

// Finds the volume's weight, holds the height within the closed limits, eases it if asked, and
// maps the result linearly to an angle.
float TwistEffect::AngleAt(const Vector3& local) const {
    float weight = 1.0f;
    if (mInsideVolume) {
        if (mVolumeType != 0) {
            // Compared squared, 0.25 being the radius 0.5 squared, so the root is taken only for
            // points inside. Height is not tested, so the cylinder is open above and below.
            const float r2 = local.x * local.x + local.z * local.z;
            if (r2 > 0.25f) return 0.0f;
            weight = mFalloff(std::sqrt(r2));
        } else {
            if (local.y > 1.0f || local.y < 0.0f || std::fabs(local.x) > 0.5f || std::fabs(local.z) > 0.5f) return 0.0f;
            // The axis weights multiply, so the fade is stronger near edges and corners: two axes
            // at 0.5 give 0.25. Height is measured from the box's middle to have the same 0 to 0.5
            // range as the other two.
            weight = mFalloff(std::fabs(local.x)) * mFalloff(std::fabs(local.y - 0.5f)) * mFalloff(std::fabs(local.z));
        }
    }
    float h = local.y;
    // Beyond a closed limit the height stays at the limit, so that part turns by one angle, apart
    // from the volume's weight. Past an open end the angle goes on changing.
    if (!mInfiniteTop && local.y > mTopLimit) h = mTopLimit;
    if (!mInfiniteBottom && local.y < mBottomLimit) h = mBottomLimit;
    if (mSmooth > 0.0f) {
        const float t = (h - mBottomLimit) * mLimitRangeInverse;
        // With limits 0 and 1, a height of 0.25 gives s = 0.0625 * 2.5 = 0.15625. Full smoothing
        // moves the height there, half smoothing to about 0.203.
        const float s = t <= 0.0f ? 0.0f : t >= 1.0f ? 1.0f : t * t * (3.0f - 2.0f * t);
        // The half of the range next to an open end stays linear, since easing would flatten the
        // twist there and hold everything past the limit at one height. The halves meet without a
        // step: at s = 0.5 the eased and the plain height are both the middle of the range.
        const bool keepBelow = s < 0.5f && mInfiniteBottom;
        const bool keepAbove = s > 0.5f && mInfiniteTop;
        if (!keepBelow && !keepAbove) h = h * (1.0f - mSmooth) + mSmooth * (mBottomLimit + s * mLimitRange);
    }
    // With a bottom limit of 0 the angle runs from the bottom angle at height 0 to the main angle
    // at height 1: 30 and 90 degrees give 0.5 * 60 + 30 = 60 at half height.
    return weight * (h * (mAngle - mBottomAngle) + mBottomAngle * std::fabs(mBottomLimit - 1.0f));
}

inline Vector3 TwistEffect::mDisplacement(const Vector3& p) const {
    const Vector3 local = TransformPointInline(mMeshToLocal, p);
    const float theta = AngleAt(local);
    // An unturned point gets exactly zero, where the trip through both matrices could leave a
    // rounding error as its displacement.
    if (theta == 0.0f) return Vector3{0.0f};
    const float c = std::cos(theta), s = std::sin(theta);
    // A quarter turn takes (1, y, 0) to (0, y, -1). The gizmo's curve has to turn the same way.
    const Vector3 turned{local.x * c + local.z * s, local.y, local.z * c - local.x * s};
    return FiniteOrZero(TransformPointInline(mLocalToMesh, turned) - p);
}

void TwistEffect::Deform(DeformContext& context) {
    if (!mFrameValid) return;
    *context.Displacement = mDisplacement(*context.Position);
}

namespace {

// TwistEffect::mFalloff with the choice made on the bits.
inline float FalloffWeight(float distance, float start, float scale) {
    // Both arms are computed, so with an infinite scale the second may be NaN or infinite; Select
    // drops it up to the start, and past the start max turns minus infinity into 0.
    return Select(distance <= start, 1.0f, std::max(0.0f, 1.0f - (distance - start) * scale));
}

}  // namespace

void TwistEffect::DeformRange(const DeformBatch& batch) {
    if (!mFrameValid) return;
    // AngleAt and mDisplacement over columns, every choice made on the bits; the settings are
    // the same for the whole batch.
    const float angle = mAngle, bottomAngle = mBottomAngle, top = mTopLimit, bottom = mBottomLimit;
    const float range = mLimitRange, rangeInverse = mLimitRangeInverse, smooth = mSmooth;
    const float falloffStart = mFalloffStart, falloffScale = mFalloffScale;
    const bool infiniteTop = mInfiniteTop, infiniteBottom = mInfiniteBottom;
    // At most one of these is true; with the volume off neither is, and the weight stays 1.
    const bool box = mInsideVolume && mVolumeType == 0, cylinder = mInsideVolume && mVolumeType != 0;
    const float baseAngle = bottomAngle * std::fabs(bottom - 1.0f);
    // The one-point path, handed to DeformInColumns along with the loop that marks points in Redo.
    auto single = [this](const Vector3& p) { return mDisplacement(p); };
    // Passes the three settings on as compile-time flags, so the loop carries no test for the
    // volume or the smoothing. The parameters must keep the order of the values at the end of the
    // call: box, cylinder, smoothing.
    WithFlags([&](auto inBox, auto inCylinder, auto smoothed) {
        DeformInColumns(batch, mMeshToLocal, mLocalToMesh, [=](DeformColumn& column) {
            int redo = 0;
            for (std::size_t k = 0; k != column.Count; ++k) {
                const float x = column.X[k], y = column.Y[k], z = column.Z[k];
                float weight = 1.0f;
                if constexpr (inCylinder) {
                    const float r2 = x * x + z * z;
                    weight = Select(r2 > 0.25f, 0.0f, FalloffWeight(std::sqrt(r2), falloffStart, falloffScale));
                } else if constexpr (inBox) {
                    // Single bars evaluate all four comparisons and so avoid the branches that ||
                    // would bring into the loop.
                    const bool outside = (y > 1.0f) | (y < 0.0f) | (std::fabs(x) > 0.5f) | (std::fabs(z) > 0.5f);
                    const float inside = FalloffWeight(std::fabs(x), falloffStart, falloffScale) *
                                         FalloffWeight(std::fabs(y - 0.5f), falloffStart, falloffScale) *
                                         FalloffWeight(std::fabs(z), falloffStart, falloffScale);
                    weight = Select(outside, 0.0f, inside);
                }
                float h = Select(!infiniteTop & (y > top), top, y);
                h = Select(!infiniteBottom & (y < bottom), bottom, h);
                if constexpr (smoothed) {
                    const float t = (h - bottom) * rangeInverse;
                    const float s = Select(t <= 0.0f, 0.0f, Select(t >= 1.0f, 1.0f, t * t * (3.0f - 2.0f * t)));
                    const bool keep = ((s < 0.5f) & infiniteBottom) | ((s > 0.5f) & infiniteTop);
                    h = Select(keep, h, h * (1.0f - smooth) + smooth * (bottom + s * range));
                }
                const float theta = weight * (h * (angle - bottomAngle) + baseAngle);
                float sine, cosine;
                const bool inRange = SinCosOrRedo(theta, sine, cosine);
                // A point whose angle SinCosOrRedo turns down is marked, and the lambda returns
                // how many were.
                column.Redo[k] = inRange ? 0 : 1;
                redo += inRange ? 0 : 1;
                // Both results come from the copies x and z, so writing X first does not spoil Z.
                // Y is not written because a twist keeps the height.
                column.X[k] = DeformColumn::StayPut(theta == 0.0f, x * cosine + z * sine);
                column.Z[k] = z * cosine - x * sine;
            }
            return redo;
        }, single);
    }, box, cylinder, smooth > 0.0f);
}

void TwistEffect::mBuildGizmo() {
    if (mCurvePoints.empty()) mCurvePoints.resize(kCurvePoints);
    for (std::size_t i = 0; i != kCurvePoints; ++i) {
        // 65 points bound 64 intervals, so the last one lands exactly on t = 1; the divisor has to
        // change with kCurvePoints.
        const float t = static_cast<float>(i) / 64.0f;
        const float theta = t * (mAngle - mBottomAngle) + mBottomAngle * std::fabs(mBottomLimit - 1.0f);
        const float phi = theta - 45.0f * kPi / 180.0f;
        // This works out to (sin theta, t, cos theta): radius 1, starting on +Z. The matrices
        // pushed below bring it to the volume's size.
        mCurvePoints[i] = FiniteOrZero(
            Vector3{0.70710677f * (std::cos(phi) + std::sin(phi)), t, 0.70710677f * (std::cos(phi) - std::sin(phi))});
    }

    // Every index but 0 twists as the cylinder (a file may hold any), so it also draws as one.
    const int volumeType = ReadChoice(mAttributes, VolumeTypeKey) != 0 ? 1 : 0;
    const float angle = ReadFloat(mAttributes, AngleKey, 0.0f);
    const float topLimit = ReadFloat(mAttributes, TopLimitKey, 1.0f);
    const float bottomLimit = ReadFloat(mAttributes, BottomLimitKey, 0.0f);
    const Matrix4 quarterTurn = Math::RotationY(Deg{90.0f});

    ShapeCanvas& canvas = GetCustomCanvas();
    // The same half-unit shift that ComputeFrame is given, so the shapes below can use twist-local
    // heights.
    canvas.PushMatrix(mReferenceMatrix * Math::Translation(Vector3{0.0f, -0.5f, 0.0f}));
    if (volumeType != 0) {
        canvas.PushMatrix(Math::Scaling(Vector3{0.5f, 1.0f, 0.5f}));
        canvas.BeginShape("TwistCurve").SetColor(kCurveColor).AddPoints(mCurvePoints.size(), mCurvePoints.data()).EndShape();
        // After this turn the local -Z axis points up, which is why the shift by -1 below puts the
        // top circle at height 1.
        canvas.PushMatrix(Math::RotationX(Deg{90.0f}));
        canvas.BeginShape("BaseCircle").SetColor(kFrameColor).SetLineMode(kLoop);
        canvas.AddCircle(Vector3{0.0f}, 1.0f, 48).EndShape();
        canvas.PushMatrix(Math::Translation(Vector3{0.0f, 0.0f, -1.0f}));
        canvas.BeginShape("TopCircle").SetColor(kFrameColor).SetLineMode(kLoop);
        canvas.AddCircle(Vector3{0.0f}, 1.0f, 48).EndShape();
        for (int i = 0; i != 3; ++i) canvas.PopMatrix();
    } else {
        const Vector3 a{0.5f, 0.0f, 0.5f}, b{-0.5f, 0.0f, 0.5f}, c{-0.5f, 0.0f, -0.5f}, d{0.5f, 0.0f, -0.5f};
        canvas.BeginShape("BaseQuad").SetColor(kFrameColor).SetLineMode(kLoop).AddQuad(a, b, c, d).EndShape();
        canvas.PushMatrix(Math::RotationY(Deg{angle}));
        const Vector3 up{0.0f, 1.0f, 0.0f};
        canvas.BeginShape("TopQuad").SetColor(kFrameColor).SetLineMode(kLoop).AddQuad(a + up, b + up, c + up, d + up).EndShape();
        canvas.PopMatrix();
        // Together with the 45 degree turn this moves the curve's start from (0, 0, 1) to the box
        // corner (0.5, 0, 0.5).
        canvas.PushMatrix(Math::Scaling(Vector3{0.70710677f, 1.0f, 0.70710677f}));
        canvas.PushMatrix(Math::RotationY(Deg{45.0f}));
        canvas.BeginShape("TwistCurveA").SetColor(kCurveColor).AddPoints(mCurvePoints.size(), mCurvePoints.data()).EndShape();
        const char* others[] = {"TwistCurveB", "TwistCurveC", "TwistCurveD"};
        for (const char* name : others) {
            // These turns are not popped inside the loop, so they add up to 90, 180 and 270
            // degrees, one for each remaining corner. The five pops below cover them, the 45
            // degree turn and the scaling.
            canvas.PushMatrix(quarterTurn);
            canvas.BeginShape(name).SetColor(kCurveColor).AddPoints(mCurvePoints.size(), mCurvePoints.data()).EndShape();
        }
        for (int i = 0; i != 5; ++i) canvas.PopMatrix();
    }

    const Vector3 origin{0.0f};
    canvas.BeginShape("TopLine").SetColor(kLimitLineColor).SetLineMode(kLines);
    canvas.AddLine(origin, Vector3{0.0f, topLimit, 0.0f}).EndShape();
    canvas.PushMatrix(Math::Translation(Vector3{0.0f, topLimit, 0.0f}) * Math::Scaling(Vector3{0.1f}));
    canvas.BeginShape("TopCross").SetColor(kLimitCrossColor).SetLineMode(kSegments).AddCross(0.5f, origin).EndShape();
    canvas.PopMatrix();
    canvas.BeginShape("BtmLine").SetColor(kLimitLineColor).SetLineMode(kLines);
    canvas.AddLine(origin, Vector3{0.0f, bottomLimit, 0.0f}).EndShape();
    canvas.PushMatrix(Math::Translation(Vector3{0.0f, bottomLimit, 0.0f}) * Math::Scaling(Vector3{0.1f}));
    canvas.BeginShape("BtmCross").SetColor(kLimitCrossColor).SetLineMode(kSegments).AddCross(0.5f, origin).EndShape();
    canvas.PopMatrix();
    canvas.PopMatrix();

    // The two volumes use different shape names, so drawing one does not replace the other, and a
    // switch has to remove the old set by name. mPreviousVolumeType must still hold the type drawn
    // last time, so it is updated only afterwards.
    if (volumeType != 0 && mPreviousVolumeType == 0) {
        for (const char* name : {"BaseQuad", "TopQuad", "TwistCurveA", "TwistCurveB", "TwistCurveC", "TwistCurveD"})
            canvas.RemoveShape(name);
    } else if (volumeType != 1 && mPreviousVolumeType == 1) {
        for (const char* name : {"BaseCircle", "TopCircle", "TwistCurve"}) canvas.RemoveShape(name);
    }
    mPreviousVolumeType = volumeType;
}

}  // namespace Plastivox
