/*
 * Takes each vertex from mesh space into the setup item's space, blends it there with its image
 * under the setup-to-reference transformation, and brings it back. The blend weight is the product
 * of a falloff along a segment and an optional capsule falloff. Start resolves the items and
 * attributes into members, which Deform and DeformRange then read, so it has to run first.
 * DeformRange repeats the arithmetic of mDisplacement over columns, and the two must stay in step.
 * Draw looks the items up anew but takes the falloff arrow and the capsule from the last Start.
 */
#include "Effects/TransformEffect.h"

#include <algorithm>
#include <cmath>

#include "Core/CompileMesh.h"
#include "Core/GLState.h"
#include "Core/Primitives.h"
#include "Effects/BatchTrig.h"
#include "Effects/DeformColumn.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Items/Units.h"
#include "Items/ValueKinds.h"
#include "Viewport.h"

namespace Plastivox {

namespace {

float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// One NaN or infinite entry among the sixteen rejects the whole matrix.
bool IsFinite(const Matrix4& m) {
    for (int c = 0; c != 4; ++c)
        for (int r = 0; r != 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

}  // namespace

float TransformEffect::SegmentWeight(const Vector3& q, const Vector3& start, const Vector3& direction, float length,
                                     float smoothing) {
    // Without a usable segment the whole mesh follows at full weight. The negated comparison
    // treats a NaN length the same way.
    if (!(length > MinimumFalloffLength)) return 1.0f;
    // The projection onto the segment, 0 at or before its start and 1 at or past its end;
    // direction must have unit length. With the start at the origin, direction +Y and length 2, a
    // point at height 0.5 gets 0.25.
    float u = std::clamp(glm::dot(q - start, direction) / length, 0.0f, 1.0f);
    // std::clamp lets NaN through because its comparisons are all false; weight 0 then leaves such
    // a vertex in place.
    if (!(u == u)) u = 0.0f;
    if (smoothing != 0.0f) {
        const float v = 1.0f - u;
        // Two parabolas that meet at u = 0.5 with equal value and slope. For u = 0.25 the eased
        // value is 0.125, and a smoothing of 0.5 blends it to 0.1875.
        const float eased = u < 0.5f ? 2.0f * u * u : 1.0f - 2.0f * v * v;
        u = eased * smoothing + u * (1.0f - smoothing);
    }
    return u;
}

TransformEffect::TransformEffect(Scene* scene, std::string name)
    : DeformEffect(scene, std::move(name), "TransformEffect") {
    auto distance = [this](const AttributeKey& key, float value) {
        mAttributes.Add(key, Attribute(Float{value})).SetMeta("units", Units::Distance);
    };
    // Id 0 stands for no setup item; the mesh's own frame is used then.
    mAttributes.Add(SetupCoordsKey, Attribute(ItemId{0}));
    mAttributes.Add(DrawPivotKey, Attribute(Boolean{true})).Hidden = true;
    mAttributes.Add(DrawSetupPivotKey, Attribute(Boolean{true}));
    mAttributes.Add(LinearInterpolationKey, Attribute(Boolean{true}));
    // Start and end coincide at first, so there is no segment and the weight is 1 throughout.
    distance(FalloffStartXKey, 0.0f);
    distance(FalloffStartYKey, 0.0f);
    distance(FalloffStartZKey, 0.0f);
    distance(FalloffEndXKey, 0.0f);
    distance(FalloffEndYKey, 0.0f);
    distance(FalloffEndZKey, 0.0f);
    mAttributes.Add(FalloffSmoothingKey, Attribute(Float{0.0f}))
        .SetMeta("min", 0.0f)
        .SetMeta("max", 1.0f)
        .SetMeta("units", Units::Percent);
    mAttributes.Add(CapsuleUseKey, Attribute(Boolean{false}));
    mAttributes.Add(CapsuleDrawKey, Attribute(Boolean{false}));
    // Start casts the selected index straight to CapsuleEase, so the order of these names is tied
    // to the order of that enum.
    mAttributes.Add(CapsuleEaseKey, Attribute(Choice{TChoice{0, {"Linear", "Smooth", "Curvature"}}}));
    distance(CapsuleStartXKey, 0.0f);
    distance(CapsuleStartYKey, 0.0f);
    distance(CapsuleStartZKey, 0.0f);
    distance(CapsuleEndXKey, 0.0f);
    distance(CapsuleEndYKey, 1.0f);
    distance(CapsuleEndZKey, 0.0f);
    mAttributes.Add(CapsuleStartRadiusKey, Attribute(Float{0.5f})).SetMeta("min", 0.0f).SetMeta("units", Units::Distance);
    mAttributes.Add(CapsuleEndRadiusKey, Attribute(Float{0.5f})).SetMeta("min", 0.0f).SetMeta("units", Units::Distance);
    mAttributes.Add(CapsuleStartFalloffKey, Attribute(Float{0.25f}))
        .SetMeta("min", 0.0f)
        .SetMeta("max", 1.0f)
        .SetMeta("units", Units::Percent);
    mAttributes.Add(CapsuleEndFalloffKey, Attribute(Float{0.25f}))
        .SetMeta("min", 0.0f)
        .SetMeta("max", 1.0f)
        .SetMeta("units", Units::Percent);

    // Read from the right: the cone is thinned to a tenth in x and z, turned upside down and
    // raised by 0.5. Its local height 0.5 ends up at 0 and -0.5 at 1, so it runs along the unit
    // length that mFalloffFrame stretches to the segment.
    mConeMatrix = Math::Translation(Vector3{0.0f, 0.5f, 0.0f}) * Math::RotationZ(Deg{180.0f}) *
                  Math::Scaling(Vector3{0.1f, 1.0f, 0.1f});
}

TransformEffect::~TransformEffect() = default;

// Only gathers the attributes; the values reach the capsule's Setup as they stand, without
// clamping.
CapsuleShape TransformEffect::mCapsuleShape() const {
    auto get = [this](const AttributeKey& key) { return mAttributes.Get(key).Get<Float>(); };
    CapsuleShape shape;
    shape.Start = Vector3{get(CapsuleStartXKey), get(CapsuleStartYKey), get(CapsuleStartZKey)};
    shape.End = Vector3{get(CapsuleEndXKey), get(CapsuleEndYKey), get(CapsuleEndZKey)};
    shape.StartRadius = get(CapsuleStartRadiusKey);
    shape.EndRadius = get(CapsuleEndRadiusKey);
    shape.StartFalloff = get(CapsuleStartFalloffKey);
    shape.EndFalloff = get(CapsuleEndFalloffKey);
    return shape;
}

void TransformEffect::Start() {
    auto get = [this](const AttributeKey& key) { return mAttributes.Get(key).Get<Float>(); };

    // 1. The setup item, looked up afresh every evaluation.
    const std::uint64_t setupId = mAttributes.Get(SetupCoordsKey).Get<ItemId>();
    mSetupItem = setupId != 0 ? Registry::FindSceneItem(setupId) : nullptr;
    // An id that finds no item is stored as 0, so the pointer and the id are either both set or
    // both empty, which GetSetupItem relies on.
    mSetupId = mSetupItem ? setupId : 0;

    // 2-3. The falloff segment and the arrow frame. A segment with a coordinate that is not a
    // number counts as no segment.
    mFalloffStart = Vector3{get(FalloffStartXKey), get(FalloffStartYKey), get(FalloffStartZKey)};
    mFalloffEnd = Vector3{get(FalloffEndXKey), get(FalloffEndYKey), get(FalloffEndZKey)};
    const Vector3 segment = mFalloffEnd - mFalloffStart;
    mFalloffLength = glm::length(segment);
    // The length is tested as well because finite coordinates can still overflow: a difference of
    // 1e20 squares to 1e40, beyond the range of a float.
    if (!IsFinite(mFalloffStart) || !IsFinite(mFalloffEnd) || !std::isfinite(mFalloffLength)) {
        mFalloffStart = mFalloffEnd = Vector3{0.0f};
        mFalloffLength = 0.0f;
    }
    // After a reset the length is 0, so the stale segment is not used. The +Y fallback gives
    // AxisFrame a unit vector instead of a zero one.
    mFalloffDirection = mFalloffLength > 0.0f ? segment * (1.0f / mFalloffLength) : Vector3{0.0f, 1.0f, 0.0f};
    // A zero-length segment gets a zero-sized arrow rather than an undefined frame.
    mFalloffFrame = Math::Translation(mFalloffStart) * Math::From(AxisFrame(mFalloffDirection), Vector3{0.0f}) *
                    Math::Scaling(Vector3{mFalloffLength});

    // 4-6. The frames, relative to the mesh: Gs = inverse(mesh) x setup, G = inverse(mesh) x
    // reference, X = inverse(Gs) x G. A missing item stands for the mesh, whose frame relative
    // to itself is exactly the identity, so that an effect at rest moves nothing at all.
    const Matrix4 mesh = GetMeshTransformation();
    SceneItem* reference = GetReferenceItem();
    bool valid = GetMesh() != nullptr;
    Matrix4 setupFrame{1.0f};
    Matrix4 referenceFrame{1.0f};
    // With neither item both frames stay exact identities, and the mesh matrix need not be
    // invertible at all.
    if (mSetupItem || reference) {
        valid = valid && IsInvertible(mesh);
        // Computed even for a matrix that failed the test; the result is thrown away below because
        // valid is already false.
        const Matrix4 meshInverse = InvertedKeepingAffine(mesh);
        // With the mesh at x = 2 and the setup item at x = 5, neither rotated nor scaled, the
        // frame is a translation by 3.
        if (mSetupItem) setupFrame = meshInverse * mSetupItem->AbsoluteTransformation();
        if (reference) referenceFrame = meshInverse * reference->AbsoluteTransformation();
    }
    // The setup frame gets inverted and so must be invertible. The reference frame is only
    // multiplied, so finite entries are enough and a reference item scaled to zero is accepted.
    valid = valid && IsInvertible(setupFrame) && IsFinite(referenceFrame);
    if (valid) {
        mSetupMatrix = setupFrame;
        mSetupInverse = InvertedKeepingAffine(setupFrame);
        // Without a setup item the product with an inverted identity is skipped, which keeps the
        // matrix free of rounding.
        mSetupToReference = mSetupItem ? mSetupInverse * referenceFrame : referenceFrame;
        // Checked again because an inverse or a product can overflow although its inputs were
        // finite.
        valid = IsFinite(mSetupInverse) && IsFinite(mSetupToReference);
    }
    if (!valid) {
        // Identities replace whatever the previous evaluation left, so the three matrices agree
        // with each other even while inactive.
        mSetupMatrix = mSetupInverse = mSetupToReference = Matrix4{1.0f};
    }
    mActive = valid;

    // 7. The capsule, and what Deform reads.
    mCapsule.Setup(mCapsuleShape());
    mUseCapsule = mAttributes.Get(CapsuleUseKey).Get<Boolean>();
    const std::int32_t ease = mAttributes.Get(CapsuleEaseKey).Get<Choice>().Selected;
    // An index outside the three names falls back to Linear instead of being cast to a value the
    // enum does not list.
    mEase = ease >= 0 && ease <= 2 ? static_cast<CapsuleEase>(ease) : CapsuleEase::Linear;
    // NaN has to be replaced before the clamp, which would pass it on.
    mSmoothing = std::clamp(FiniteOr(get(FalloffSmoothingKey), 0.0f), 0.0f, 1.0f);
}

inline Vector3 TransformEffect::mDisplacement(const Vector3& p) const {
    const Vector3 q = TransformPointInline(mSetupInverse, p);
    // The capsule is measured in setup space, like the segment, so both falloffs move with the
    // setup item.
    const float capsule = mUseCapsule ? CapsuleFalloff::Ease(mCapsule.Weight(q), mEase) : 1.0f;
    const float w = capsule * SegmentWeight(q, mFalloffStart, mFalloffDirection, mFalloffLength, mSmoothing);
    // Outside the falloffs the vertex stays exactly where it is, not merely up to rounding.
    if (w == 0.0f || !(w == w)) return Vector3{0.0f};
    const Vector3 r = TransformPointInline(mSetupToReference, q);
    // A straight blend of positions, not of rotations: at weight 0.5 under a half turn a vertex
    // lands on the axis. If the reference is shifted by 2 along x and w is 0.25, the vertex moves
    // by 0.5.
    const Vector3 s = r * w + q * (1.0f - w);
    return FiniteOrZero(TransformPointInline(mSetupMatrix, s) - p);
}

void TransformEffect::Deform(DeformContext& context) {
    *context.Displacement = mActive ? mDisplacement(*context.Position) : Vector3{0.0f};
}

void TransformEffect::DeformRange(const DeformBatch& batch) {
    if (!mActive) return;
    // mDisplacement over columns of setup-space points: the two weights, then the blend of the
    // point with its image under the setup-to-reference transformation.
    auto single = [this](const Vector3& p) { return mDisplacement(p); };
    const Matrix4 toReference = mSetupToReference;
    // The loop below computes no fourth component and no division by it, so a projective matrix is
    // left to the single-vertex path.
    if (!IsAffine(toReference)) return DeformEachVertex(batch, single);
    // The first index is the column and the second the row, so r30, r31 and r32 hold the
    // translation.
    const float r00 = toReference[0][0], r01 = toReference[0][1], r02 = toReference[0][2];
    const float r10 = toReference[1][0], r11 = toReference[1][1], r12 = toReference[1][2];
    const float r20 = toReference[2][0], r21 = toReference[2][1], r22 = toReference[2][2];
    const float r30 = toReference[3][0], r31 = toReference[3][1], r32 = toReference[3][2];
    // The same threshold as in SegmentWeight; a shorter segment leaves u at 1.
    const bool segment = mFalloffLength > MinimumFalloffLength;
    const float startX = mFalloffStart.x, startY = mFalloffStart.y, startZ = mFalloffStart.z;
    const float directionX = mFalloffDirection.x, directionY = mFalloffDirection.y, directionZ = mFalloffDirection.z;
    const float length = mFalloffLength, smoothing = mSmoothing;
    const bool capsule = mUseCapsule;
    // The three flags become compile-time parameters, so the branches on them vanish from the
    // loop. The arguments at the end must keep the order of the lambda's parameters: capsule,
    // segment, smoothing.
    WithFlags([&](auto capsuled, auto segmented, auto smoothed) {
        // The settings by value: captured by reference they would be read again after every store
        // into the column, which might alias them, and the loop would stay one vertex at a time.
        DeformInColumns(batch, mSetupInverse, mSetupMatrix, [=, this](DeformColumn& column) {
            float weights[DeformColumn::Capacity];
            const std::size_t n = column.Count;
            // Runs before the loop because the loop overwrites the coordinates these weights are
            // measured from.
            if constexpr (capsuled) mCapsule.EasedWeights(column.X, column.Y, column.Z, n, mEase, weights);
            for (std::size_t k = 0; k != n; ++k) {
                // All three are read before any is stored, since each output coordinate depends on
                // every input coordinate.
                const float x = column.X[k], y = column.Y[k], z = column.Z[k];
                // SegmentWeight with the choices made on the bits.
                float u = 1.0f;
                if constexpr (segmented) {
                    const float along = ((x - startX) * directionX + (y - startY) * directionY) + (z - startZ) * directionZ;
                    // std::clamp, then 0 for NaN: a clamp through references leaves a branch
                    // in the loop.
                    const float ratio = along / length;
                    const float raised = Select(ratio < 0.0f, 0.0f, ratio);
                    u = Select(1.0f < raised, 1.0f, raised);
                    // NaN passes both selections above unchanged, is the only value unequal to
                    // itself, and becomes 0 here.
                    u = Select(u == u, u, 0.0f);
                    if constexpr (smoothed) {
                        const float v = 1.0f - u;
                        // Both parabolas are evaluated and one is picked, where SegmentWeight
                        // evaluates only the one it needs.
                        const float eased = Select(u < 0.5f, 2.0f * u * u, 1.0f - 2.0f * v * v);
                        u = eased * smoothing + u * (1.0f - smoothing);
                    }
                }
                float w = u;
                if constexpr (capsuled) w = weights[k] * u;
                const float rx = ((r00 * x + r10 * y) + r20 * z) + r30;
                const float ry = ((r01 * x + r11 * y) + r21 * z) + r31;
                const float rz = ((r02 * x + r12 * y) + r22 * z) + r32;
                // Outside the falloffs the vertex stays exactly where it is.
                column.X[k] = DeformColumn::StayPut((w == 0.0f) | !(w == w), rx * w + x * (1.0f - w));
                // Y and Z are written even for a vertex that stays; the decision is carried by X
                // alone.
                column.Y[k] = ry * w + y * (1.0f - w);
                column.Z[k] = rz * w + z * (1.0f - w);
            }
            // No point of this effect asks to be done again.
            return 0;
        }, single);
    }, capsule, segment, smoothing != 0.0f);
}

SceneItem* TransformEffect::GetSetupItem() const {
    // The item of the last Start, as long as it is still registered.
    if (!mSetupItem || mSetupId == 0) return nullptr;
    // The stored pointer is compared, not dereferenced, so an item that is gone, or an id that now
    // belongs to another object, gives null.
    return Registry::FindSceneItem(mSetupId) == mSetupItem ? mSetupItem : nullptr;
}

SceneItem* TransformEffect::mCurrentSetupItem() const {
    const std::uint64_t id = mAttributes.Get(SetupCoordsKey).Get<ItemId>();
    // Follows the attribute as it is now, so Draw does not depend on a pointer kept since the last
    // Start.
    return id != 0 ? Registry::FindSceneItem(id) : nullptr;
}

void TransformEffect::Draw(Viewport& viewport, const Matrix4& projection, const Matrix4&) {
    if (viewport.ViewportPass != 1) return;
    // Without a stack there may be no item to place a gizmo at; that gizmo is then not drawn.
    SceneItem* referenceItem = GetReferenceItem();
    if (!referenceItem) referenceItem = GetMesh();
    SceneItem* setupItem = mCurrentSetupItem();
    if (!setupItem) setupItem = GetMesh();
    if (!referenceItem && !setupItem) return;

    // The GL objects are made at the first draw that needs them; an id of 0 marks one not made
    // yet.
    if (mShader.Id() == 0) mShader = WireShader{};
    if (mPivotMesh.Id() == 0) mPivotMesh = CompileMesh(Primitives::Axis3D());
    if (mConeMesh.Id() == 0) mConeMesh = CompileMesh(Primitives::ConeWireframe(32, 0.5f));

    // Remembered so that the last line can restore it; a return added in between would leave depth
    // testing off for later drawing.
    const bool depthWasOn = GLState::IsEnabled(GLFeature::DepthTest);
    GLState::Disable(GLFeature::DepthTest);
    mShader.SetDimensions(viewport.Size());

    if (referenceItem) {
        WireShader::SetGLLineWidth(2.0f);
        mShader.SetLineWidth(2.0f)
            .SetLineColor(Color4{1.0f, 0.0f, 1.0f, 1.0f})
            .SetModelViewProjectionMatrix(projection * referenceItem->mModelViewMatrix);
        mShader.Draw(mPivotMesh);
    }

    const bool drawSetupPivot = mAttributes.Get(DrawSetupPivotKey).Get<Boolean>();
    // The arrow of a real segment is drawn even with the setup pivot switched off.
    if (setupItem && (drawSetupPivot || mFalloffLength > 0.0f)) {
        const Matrix4 setup = projection * setupItem->mModelViewMatrix;
        WireShader::SetGLLineWidth(1.0f);
        mShader.SetLineWidth(1.0f).SetLineColor(Color4{1.0f, 1.0f, 0.0f, 1.0f});
        if (drawSetupPivot) {
            // Half size keeps this pivot distinguishable from the reference pivot when both sit at
            // the mesh.
            mShader.SetModelViewProjectionMatrix(setup * Math::Scaling(Vector3{0.5f}));
            mShader.Draw(mPivotMesh);
        }
        // Read from the right: the cone is fitted to unit length, laid along the segment, then
        // placed by the setup item. For a zero-length segment it shrinks to a point.
        mShader.SetLineColor(Color4{0.25f, 1.0f, 1.0f, 1.0f})
            .SetModelViewProjectionMatrix(setup * mFalloffFrame * mConeMatrix);
        mShader.Draw(mConeMesh);
        if (mAttributes.Get(CapsuleDrawKey).Get<Boolean>()) {
            WireShader::SetGLLineWidth(2.0f);
            // The frame and both outlines date from the Setup call in Start, so edited capsule
            // attributes show after the next evaluation.
            mShader.SetModelViewProjectionMatrix(setup * mCapsule.Frame()).SetLineWidth(2.0f);
            mShader.SetLineColor(Color4{0.25f, 1.0f, 1.0f, 1.0f});
            mCapsule.OuterOutline().Draw(mShader);
            mShader.SetLineColor(Color4{1.0f, 0.25f, 1.0f, 1.0f});
            mCapsule.InnerOutline().Draw(mShader);
        }
    }
    GLState::SetFeature(GLFeature::DepthTest, depthWasOn);
}

}  // namespace Plastivox
