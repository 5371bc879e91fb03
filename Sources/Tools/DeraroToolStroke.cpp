// The deraro tool's strokes: hover, press, drag, release, the dab spacing along the path, the
// mirror dabs and the commit of the touched vertices to the mesh.
#include <algorithm>
#include <cmath>

#include "Animation/Keyframing.h"
#include "Effects/VertexMorphEffect.h"
#include "Items/CameraItem.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Items/Undo.h"
#include "InputState.h"
#include "Tools/CursorRay.h"
#include "Tools/DeraroTool.h"
#include "Tools/DeraroToolState.h"
#include "Tools/KeyModifiers.h"
#include "Viewport.h"

namespace Plastivox {

namespace {

// At most this many dabs per event: a tiny spacing would otherwise lay thousands per mouse move.
constexpr int kMaxDabsPerEvent = 128;

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A missing record, or one of another type, reads as false.
bool BoolOf(VertexMorphEffect& layer, const AttributeKey& key) {
    const Attribute* record = layer.Attributes().Find(key);
    const bool* value = record ? record->GetIf<Boolean>() : nullptr;
    return value && *value;
}

float FloatOf(VertexMorphEffect& layer, const AttributeKey& key, float fallback) {
    const Attribute* record = layer.Attributes().Find(key);
    const float* value = record ? record->GetIf<Float>() : nullptr;
    return value ? *value : fallback;
}

}  // namespace

std::optional<RayHit> DeraroTool::mCastBrushRay(const Vector2& position) {
    if (!mMesh) return std::nullopt;
    MouseInfo info;
    info.Position = position;
    const std::optional<Ray> ray = CursorRay(info);
    if (!ray) return std::nullopt;
    return mMesh->IntersectRay(*ray);
}

// Moves the brush globals to the hit. The world radius is worked out afresh without pen pressure,
// so callers that use a radius factor multiply it in afterwards. With an unusable normal the
// stroke's starting normal is taken and the radius stays as it was.
void DeraroTool::mUpdateBrushFromHit(const RayHit& hit) {
    BrushPosition = hit.Position;
    if (!IsFinite(hit.Normal) || glm::dot(hit.Normal, hit.Normal) < 1e-5f) {
        BrushNormal = StrokeState.PrevBrushNormal.Value;
        return;
    }
    BrushNormal = hit.Normal;
    mLastValidNormal = hit.Normal;
    const Viewport* viewport = MainViewport;
    const auto* camera = viewport ? viewport->mCamera : nullptr;
    if (!camera || !mMesh || !(viewport->Size().x >= 1.0f)) return;
    const Vector3 world = Math::TransformPoint(mMesh->AbsoluteTransformation(), BrushPosition);
    const float distance = glm::length(world - Math::TranslationPart(camera->AbsoluteTransformation()));
    const float fov = camera->Attributes().Get(CameraItem::FieldOfViewKey).Get<Float>();
    // The view is 2 * distance * tan(fov / 2) wide at the hit, and the brush takes its share of
    // the pixels: 90 degrees, distance 10, 50 of 1000 pixels give 20 * 0.05 = 1.
    const float radius = distance * 2.0f * std::tan(fov * 0.5f * 3.1415927f / 180.0f) * BrushRadius / viewport->Size().x;
    if (std::isfinite(radius)) BrushWorldRadius = radius;
}

std::int32_t DeraroTool::mCurrentBrushType() const {
    // Shift wins over the layer's choice at any moment, so pressing it during a Grab sends the
    // following drags through mDragStroke.
    if (ShiftHeld()) return BrushType::Smooth;
    std::int32_t type = mLayer ? mLayer->Attributes().Get(VertexMorphEffect::BrushKey).Get<Choice>().Selected : 0;
    if (type < 0 || type > BrushType::Grab) type = BrushType::PushPull;
    // Grab replays the sets its press gathered; a gesture whose press gathered none (it began as a
    // Shift smooth) keeps the press's brush rather than replaying an old stroke's sets.
    if (type == BrushType::Grab && !mGrabGathered) return mPressBrushType;
    return type;
}

// Returns the pressure if either pressure switch is on; MousePress decides whether it goes to the
// radius, the strength or both.
float DeraroTool::mPenFactor() const {
    if (!mLayer) return 1.0f;
    const bool pressure = BoolOf(*mLayer, VertexMorphEffect::RadiusPressureKey) ||
                          BoolOf(*mLayer, VertexMorphEffect::StrengthPressureKey);
    if (!PenInProximity || !pressure) return 1.0f;
    // std::clamp would let a NaN through, hence the separate test.
    return std::isfinite(PenPressure) ? std::clamp(PenPressure, 0.0f, 1.0f) : 1.0f;
}

void DeraroTool::MouseMove(MouseInfo&& info) {
    if (!mLayer) return;
    const std::optional<RayHit> hit = mCastBrushRay(info.Position);
    if (hit) {
        // The settings are copied before the brush is updated, because the world radius is derived
        // from BrushRadius.
        BrushRadius = FloatOf(*mLayer, VertexMorphEffect::RadiusKey, BrushRadius);
        BrushHardness = FloatOf(*mLayer, VertexMorphEffect::HardnessKey, BrushHardness);
        BrushStrength = FloatOf(*mLayer, VertexMorphEffect::StrengthKey, BrushStrength);
        BrushSpacing = FloatOf(*mLayer, VertexMorphEffect::SpacingKey, BrushSpacing);
        mUpdateBrushFromHit(*hit);
    }
    mOverMesh = hit.has_value();
}

// Anchors a stroke at the hit: the start pose that Grab measures from, and the last-dab values
// that mDragStroke interpolates from. The callback runs last, when all of these are set; the press
// lays its first dab there, while a stroke coming back onto the mesh passes an empty one.
template <typename Callback>
void DeraroTool::mStartStroke(const RayHit& hit, Callback&& callback, float strengthFactor, float radiusFactor) {
    mUpdateBrushFromHit(hit);
    StrokeState.PrevBrushPosition = BrushPosition;
    StrokeState.PrevBrushNormal = BrushNormal;
    BrushWorldRadius *= radiusFactor;
    StrokeState.DabSpacing = BrushWorldRadius * BrushSpacing;
    // Strength follows the spacing, so the total laid along a path does not depend on how dense
    // the dabs are: radius 2 with spacing 0.2 gives 2.5 dabs of 0.2 per unit, spacing 0.1 gives 5
    // dabs of 0.1.
    StrokeState.DabStrength = StrokeState.DabSpacing * 0.5f * strengthFactor;
    StrokeState.StrokeDistance = 0.0f;
    StrokeState.LastDabPosition = BrushPosition;
    StrokeState.LastDabNormal = BrushNormal;
    StrokeState.LastDabRadius = BrushWorldRadius;
    StrokeState.LastDabStrength = StrokeState.DabStrength;
    callback(false);
}

// Latches the brush, the inversion and the pen factors for the gesture, gathers the Grab sets,
// records the undo and lays the first dab, in that order. A left press that misses the mesh stops
// before the undo is recorded.
void DeraroTool::MousePress(MouseInfo&& info, bool& handled) {
    if (!mLayer || !mMesh) return;
    const std::int32_t layerType = mLayer->Attributes().Get(VertexMorphEffect::BrushKey).Get<Choice>().Selected;
    mBrushType = ShiftHeld() ? BrushType::Smooth : std::clamp<std::int32_t>(layerType, 0, BrushType::Grab);
    mPressBrushType = mBrushType;
    mInvert = CtrlHeld();
    mSymmetryX = BoolOf(*mLayer, VertexMorphEffect::SymmetryXKey);
    mSymmetryY = BoolOf(*mLayer, VertexMorphEffect::SymmetryYKey);
    if (info.Button == 2) {
        // Button 2 adjusts radius and strength in MouseDrag; it is claimed only when the last
        // update found the cursor over the mesh.
        handled = mOverMesh;
        return;
    }
    if (info.Button != 1) return;
    const float c = mPenFactor();
    const std::optional<RayHit> hit = mCastBrushRay(info.Position);
    if (!hit) return;
    mHitFace = hit->Face;
    mGrabGathered = false;
    if (mBrushType == BrushType::Grab && mLengthsMatch()) {
        // The brush is not updated until mStartStroke, so the sets are gathered with the radius
        // left by the last update.
        const float r2 = BrushWorldRadius * BrushWorldRadius;
        mTopological = BoolOf(*mLayer, VertexMorphEffect::TopologicalKey);
        if (mTopological)
            GatherTopological(mGrabVertices[0], hit->Position, r2, mHitFace);
        else
            GatherSpatial(mGrabVertices[0], hit->Position, r2);
        // The offsets are copied before the first dab changes them; each later Grab dab starts
        // again from these copies.
        const MeshProperty3& morph = *mLayer->GetMorph();
        mGrabOrigins[0].clear();
        mGrabOrigins[0].reserve(mGrabVertices[0].Indices.size());
        for (const std::uint32_t v : mGrabVertices[0].Indices) mGrabOrigins[0].push_back(morph[v]);
        for (int slot = 1; slot != 4; ++slot) {
            // Unused slots are emptied so that a symmetry switched on during the drag finds an
            // empty set, which mApply skips, and not the vertices of an earlier stroke.
            mGrabVertices[slot] = HitVertex{};
            mGrabOrigins[slot].clear();
        }
        const Vector3 p = hit->Position;
        // For p = (1, 2, 3) the mirror centres are (-1, 2, 3), (1, -2, 3) and, with both
        // symmetries, (-1, -2, 3).
        if (mSymmetryX) mGatherMirrored(mGrabVertices[1], mGrabOrigins[1], {-p.x, p.y, p.z}, r2);
        if (mSymmetryY) mGatherMirrored(mGrabVertices[2], mGrabOrigins[2], {p.x, -p.y, p.z}, r2);
        if (mSymmetryX && mSymmetryY) mGatherMirrored(mGrabVertices[3], mGrabOrigins[3], {-p.x, -p.y, p.z}, r2);
        mGrabGathered = true;
    }
    // Has to precede the first dab, which already changes the offsets. The drags record nothing
    // themselves.
    RecordUndo(&mLayer->Attributes().Get(VertexMorphEffect::MorphKey));
    mRadiusFactor = BoolOf(*mLayer, VertexMorphEffect::RadiusPressureKey) ? c : 1.0f;
    mStrengthFactor = BoolOf(*mLayer, VertexMorphEffect::StrengthPressureKey) ? c : 1.0f;
    mStartStroke(*hit, [&](bool more) {
        mApplyDab(info);
        if (!more) mCommitChanges();
    }, mStrengthFactor, mRadiusFactor);
    handled = true;
}

void DeraroTool::MouseDrag(MouseInfo&& info) {
    if (!mLayer || !mMesh) return;
    mBrushType = mCurrentBrushType();
    if (info.Button == 2) {
        const float dx = info.Delta.x, dy = info.Delta.y;
        // The larger axis wins and a tie changes nothing. Moving 20 pixels along x adds 10 to the
        // radius; 40 along positive y takes 0.2 off the strength.
        if (std::abs(dx) > std::abs(dy)) {
            BrushRadius = std::max(1.0f, BrushRadius + 0.5f * dx);
            // The value goes back into the layer because the next hover over the mesh reads the
            // settings from there.
            if (Attribute* r = mLayer->Attributes().Find(VertexMorphEffect::RadiusKey))
                if (float* value = r->GetIf<Float>()) *value = BrushRadius;
        }
        if (std::abs(dy) > std::abs(dx)) {
            BrushStrength = std::clamp(BrushStrength - 0.005f * dy, 0.0f, 1.0f);
            if (Attribute* s = mLayer->Attributes().Find(VertexMorphEffect::StrengthKey))
                if (float* value = s->GetIf<Float>()) *value = BrushStrength;
        }
        // The ray goes through the click position, so the brush circle stays in place while it is
        // resized.
        if (const std::optional<RayHit> hit = mCastBrushRay(info.ClickPosition)) mUpdateBrushFromHit(*hit);
        return;
    }
    if (info.Button != 1) return;
    if (mBrushType == BrushType::Grab)
        mDragGrab(info);
    else
        mDragStroke(info);
}

// Moves the brush in a plane through the stroke's start that faces the camera, so the drag goes on
// when the cursor leaves the mesh. The ray and the plane are brought into local space first.
void DeraroTool::mDragGrab(const MouseInfo& info) {
    const std::optional<Ray> ray = CursorRay(info);
    const Viewport* viewport = MainViewport;
    if (!ray || !viewport || !viewport->mCamera) return;
    const Matrix4 inverse = Math::Inverted(mMesh->AbsoluteTransformation());
    // A mesh scaled to zero has no local space to drag in.
    for (int c = 0; c != 4; ++c)
        for (int r = 0; r != 4; ++r)
            if (!std::isfinite(inverse[c][r])) return;
    const Vector3 origin = Math::TransformPoint(inverse, ray->Origin);
    const Vector3 direction = Math::TransformVector(inverse, ray->Direction);
    // The camera looks along its negative z axis, so the negated third column is the view
    // direction.
    const Vector3 n = Math::TransformVector(inverse, -Vector3{viewport->mCamera->AbsoluteTransformation()[2]});
    const float den = glm::dot(n, direction);
    // Rejects a ray that is parallel to the plane or points backwards, and a NaN as well.
    if (!(den > 1.1920929e-7f)) return;
    // With n and the direction (0, 0, -1), an origin at z = 10 and a start at z = 4, t is 6.
    const float t = glm::dot(n, StrokeState.PrevBrushPosition.Value - origin) / den;
    if (!(t >= 0.0f) || !std::isfinite(t)) return;
    RayHit hit;
    hit.Position = origin + t * direction;
    // This is a point on the plane, not on the mesh, so it takes the normal of the stroke's start;
    // inverted Grab keeps pushing along one direction.
    hit.Normal = StrokeState.PrevBrushNormal.Value;
    if (!IsFinite(hit.Position)) return;
    mUpdateBrushFromHit(hit);
    StrokeState.StrokeDelta = BrushPosition - StrokeState.LastDabPosition.Value;
    StrokeState.StrokeDistance = glm::length(StrokeState.StrokeDelta);
    // One dab per event is enough at any distance, since Grab sets offsets from the press and does
    // not add them up.
    mApplyDab(info);
    mCommitChanges();
    StrokeState.LastDabPosition = BrushPosition;
    StrokeState.LastDabNormal = BrushNormal;
}

// Lays dabs one spacing apart from the last dab to the cursor, blending position, normal, radius
// and strength on the way. Leaving the mesh breaks the path, and coming back anchors it anew, so
// no dabs are drawn across the gap.
void DeraroTool::mDragStroke(const MouseInfo& info) {
    const float c = mPenFactor();
    (void)c;  // the press's factors hold for the whole stroke
    const std::optional<RayHit> hit = mCastBrushRay(info.Position);
    if (!hit) {
        if (mOverMesh) {
            mOverMesh = false;
            StrokeState.Disengage();
        }
        return;
    }
    mHitFace = hit->Face;
    if (!mOverMesh) {
        mOverMesh = true;
        mStartStroke(*hit, [](bool) {}, mStrengthFactor, mRadiusFactor);
    }
    mUpdateBrushFromHit(*hit);
    BrushWorldRadius *= mRadiusFactor;
    StrokeState.DabSpacing = BrushWorldRadius * BrushSpacing;
    StrokeState.DabStrength = StrokeState.DabSpacing * 0.5f * mStrengthFactor;
    // Measured from the last dab, not the last event. Moves shorter than the spacing leave that
    // dab in place and add up until one is due.
    StrokeState.StrokeDelta = BrushPosition - StrokeState.LastDabPosition.Value;
    StrokeState.StrokeDistance = glm::length(StrokeState.StrokeDelta);
    const float spacing = StrokeState.DabSpacing;
    const float distance = StrokeState.StrokeDistance;

    // Both ends are copied first because the loop overwrites the brush globals.
    const Vector3 p1 = BrushPosition, n1 = BrushNormal;
    const float r1 = BrushWorldRadius, s1 = StrokeState.DabStrength;
    const Vector3 p0 = StrokeState.LastDabPosition.Value, n0 = StrokeState.LastDabNormal.Value;
    const float r0 = StrokeState.LastDabRadius.Value, s0 = StrokeState.LastDabStrength.Value;

    // No usable spacing (a zero radius, zero pressure, a zero or broken "Spacing"): one dab at
    // the cursor per event instead of an endless loop.
    int dabs = 0;
    float step = 1.0f;
    float strengthScale = 1.0f;
    if (!(spacing > 0.0f) || !std::isfinite(spacing)) {
        dabs = 1;
    } else {
        if (distance < spacing) return;
        step = spacing / distance;
        // Dabs at t = k step for k = 1, 2, ... up to t = 1 (a hair over 1 from rounding still
        // counts, so that n spacings lay n dabs with the last on the cursor).
        const double count = std::floor(1.0000001 / static_cast<double>(step));
        // The comparison comes before the cast because a huge double does not fit an int; one over
        // the limit marks the capped case.
        dabs = count > kMaxDabsPerEvent ? kMaxDabsPerEvent + 1 : static_cast<int>(count);
        if (dabs > kMaxDabsPerEvent) {
            // Spread the bounded number of dabs evenly over the path; each dab stands for the
            // longer stretch, so its strength follows the widened spacing.
            dabs = kMaxDabsPerEvent;
            // With distance 512 and spacing 1, 128 dabs stand for 4 units each, so the scale is 4.
            strengthScale = (distance / kMaxDabsPerEvent) / spacing;
            step = 1.0f / kMaxDabsPerEvent;
        }
    }
    for (int k = 1; k <= dabs; ++k) {
        const float t = std::min(1.0f, static_cast<float>(k) * step);
        BrushPosition = t * p1 + (1.0f - t) * p0;
        const Vector3 blended = t * n1 + (1.0f - t) * n0;
        // Opposite normals cancel halfway and cannot be normalized; the cursor's normal stands in.
        BrushNormal = glm::dot(blended, blended) > 0.0f ? glm::normalize(blended) : n1;
        BrushWorldRadius = t * r1 + (1.0f - t) * r0;
        StrokeState.DabStrength = (t * s1 + (1.0f - t) * s0) * strengthScale;
        mApplyDab(info);
        // The touched vertices of all the event's dabs collect in mTouched and go out in one
        // commit.
        if (k == dabs) mCommitChanges();
    }
    // The last dab may fall short of the cursor: distance 2.5 at spacing 1 lays dabs at t = 0.4
    // and 0.8, and the remaining 0.5 counts toward the next event.
    StrokeState.LastDabPosition = BrushPosition;
    StrokeState.LastDabNormal = BrushNormal;
    StrokeState.LastDabRadius = BrushWorldRadius;
    // The widening applies to this event only, so it is divided out before the next event
    // interpolates from this value.
    StrokeState.LastDabStrength = StrokeState.DabStrength / strengthScale;
}

// Lays the main dab, then its mirrors. Grab measures its stroke from the start of the gesture,
// because mApply rebuilds from the press's offsets; the other brushes take the delta of the
// current event. mBrushType must be set beforehand.
void DeraroTool::mApplyDab(const MouseInfo& info) {
    Vector3 stroke;
    float length;
    if (mBrushType == BrushType::Grab) {
        StrokeState.GrabDelta = BrushPosition - StrokeState.PrevBrushPosition.Value;
        StrokeState.GrabDistance = glm::length(StrokeState.GrabDelta);
        stroke = StrokeState.GrabDelta;
        length = StrokeState.GrabDistance;
    } else {
        stroke = StrokeState.StrokeDelta;
        length = StrokeState.StrokeDistance;
    }
    // Counted before mApply so that Grab's stamps of earlier dabs cannot match this one.
    ++mDabCount;
    if (DabListener) DabListener(BrushPosition);
    const Vector3 p = BrushPosition, n = BrushNormal;
    const float r = BrushWorldRadius;
    mApply(p, n, stroke, length, BrushFrame(p, n, r, mLastValidNormal), info, mGrabVertices[0], mGrabOrigins[0], false);
    mSymmetryX = BoolOf(*mLayer, VertexMorphEffect::SymmetryXKey);
    mSymmetryY = BoolOf(*mLayer, VertexMorphEffect::SymmetryYKey);
    auto mirrored = [&](const Vector3& flip, float mirroredLength, int slot) {
        const Vector3 mp = p * flip, mn = n * flip;
        mApply(mp, mn, stroke * flip, mirroredLength, BrushFrame(mp, mn, r, mLastValidNormal * flip), info,
               mGrabVertices[slot], mGrabOrigins[slot], true);
    };
    // One flip reverses the sense of rotation, so the length changes sign; two flips amount to a
    // half turn about z and keep it.
    if (mSymmetryX) mirrored({-1.0f, 1.0f, 1.0f}, -length, 1);
    if (mSymmetryY) mirrored({1.0f, -1.0f, 1.0f}, -length, 2);
    if (mSymmetryX && mSymmetryY) mirrored({-1.0f, -1.0f, 1.0f}, length, 3);
}

// Hands the touched vertices to the mesh as a sorted list without duplicates and marks the layer
// dirty.
void DeraroTool::mCommitChanges() {
    if (!mLayer || !mMesh) return;
    std::sort(mTouched.begin(), mTouched.end());
    mTouched.erase(std::unique(mTouched.begin(), mTouched.end()), mTouched.end());
    IndexList& pending = mMesh->mChangedVertices;
    // While the layer still waits in the queue, the vertices of the earlier commits have not been
    // processed yet: they stay listed (and an empty list, meaning every vertex, stays empty).
    if (Registry::ChangeQueue.contains(mLayer->Id)) {
        if (!pending.empty()) {
            pending.insert(pending.end(), mTouched.begin(), mTouched.end());
            std::sort(pending.begin(), pending.end());
            pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
        }
    } else {
        // Nothing is waiting, so the old list is replaced. If no vertex was touched the list
        // becomes empty, which stands for every vertex.
        pending.assign(mTouched.begin(), mTouched.end());
    }
    mTouched.clear();
    ++mCommitCount;
    Registry::SetDirty(mLayer->Id);
}

void DeraroTool::ApplyDab(const MouseInfo& info) {
    if (!mLayer || !mMesh) return;
    // mApplyDab picks the Grab or the stroke delta by this member, so it is refreshed first.
    mBrushType = mCurrentBrushType();
    mApplyDab(info);
    mCommitChanges();
}

void DeraroTool::MouseRelease(MouseInfo&& info) {
    if (!mLayer || !mMesh || info.Button != 1) return;
    if (const std::optional<RayHit> hit = mCastBrushRay(info.Position)) {
        mUpdateBrushFromHit(*hit);
        StrokeState.Disengage();
        mOverMesh = true;
    } else {
        mOverMesh = false;
    }
    // During the stroke the mesh only refitted its index and grew its box.
    mMesh->RebuildSpatialIndex();
    // The sets belong to one gesture; with the flag cleared, mCurrentBrushType does not return the
    // layer's Grab until a press gathers again.
    mGrabGathered = false;
    for (int slot = 0; slot != 4; ++slot) {
        mGrabVertices[slot] = HitVertex{};
        mGrabOrigins[slot].clear();
    }
    // Without a track on "Morph" this keys nothing.
    if (AutoKey) ReplaceKeyframe(mLayer->Attributes().Get(VertexMorphEffect::MorphKey));
}

}  // namespace Plastivox
