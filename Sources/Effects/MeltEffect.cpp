/*
 * Blends two images of each mesh point in the melt frame, the plain one and one scaled about the
 * frame's origin, using the height above the base plane as the weight, and maps the blend back to
 * the mesh. Start turns the attributes and transformations into a Frame, and Deform and
 * DeformRange only read that Frame, so Start has to run before them. DeformRange repeats the
 * arithmetic of Displacement over columns, so a change to the formula in one place must be made in
 * the other as well.
 */
#include "Effects/MeltEffect.h"

#include <algorithm>
#include <cmath>

#include "Effects/DeformColumn.h"
#include "Items/ValueKinds.h"

namespace Plastivox {

MeltEffect::Frame MeltEffect::MakeFrame(const Matrix4& meshTransformation, const Matrix4* referenceTransformation,
                                        float expansion, float falloff, const Vector3& effectScale) {
    Frame frame;
    // Without a reference item the frame is the mesh's own: the identity, taken exactly so that
    // points that should stay do not move by rounding.
    if (referenceTransformation) frame.A = meshTransformation * InvertedKeepingAffine(*referenceTransformation);
    frame.B = InvertedKeepingAffine(frame.A);
    // Expansion widens x and z only; y takes just the effect's own scale. The scaling comes after
    // A, so it acts along the melt frame's axes and about its origin, not the mesh's.
    const Matrix4 scaling = Math::Scaling(Vector3{expansion * effectScale.x, effectScale.y, expansion * effectScale.z});
    frame.G = frame.A * scaling;
    // The mesh's local Y axis as seen in the melt frame. It is neither normalised nor scaled by
    // the effect.
    frame.Up = Vector3{frame.A[1][0], frame.A[1][1], frame.A[1][2]};
    frame.Falloff = falloff;
    // A singular mesh or reference matrix leaves infinities in A or B, and every vertex would
    // become NaN.
    const bool frameExists = !referenceTransformation || (IsInvertible(meshTransformation) &&
                                                          IsInvertible(*referenceTransformation) && IsInvertible(frame.A));
    // A NaN falloff would fail the test for a positive one and pass for a step, so it switches the
    // effect off instead.
    frame.Active = frameExists && !std::isnan(falloff);
    return frame;
}

Vector3 MeltEffect::Displacement(const Frame& frame, const Vector3& p) {
    if (!frame.Active) return Vector3{0.0f};
    Vector3 q = TransformPointInline(frame.G, p);
    // Moving by -q.y / Up.y along Up brings the height to 0, and also shifts the point sideways
    // when Up is tilted. The threshold keeps the division away from zero; a mesh whose Y axis lies
    // in the base plane or points below it is not lifted.
    if (q.y < 0.0f && static_cast<double>(frame.Up.y) > 0.000001) q = q + (-q.y / frame.Up.y) * frame.Up;
    float weight;
    if (frame.Falloff > 0.0f)
        weight = std::clamp(q.y / frame.Falloff, 0.0f, 1.0f);
    else
        weight = q.y > 0.0f ? 1.0f : 0.0f;
    const Vector3 a = TransformPointInline(frame.A, p);
    // With expansion 2, falloff 1, unit scales and no reference, the point (1, 0.25, 0) has q =
    // (2, 0.25, 0) and weight 0.25, so r.x = 0.25 * 1 + 0.75 * 2 = 1.75 and the point moves by
    // 0.75 in x. At weight 1 only the plain image is left, which B takes back to p.
    const Vector3 r = weight * a + (1.0f - weight) * q;
    const Vector3 d = TransformPointInline(frame.B, r) - p;
    return FiniteOrZero(d);
}

MeltEffect::MeltEffect(Scene* scene, std::string name) : DeformEffect(scene, std::move(name), "MeltEffect") {
    mAttributes.Add(ExpansionKey, Attribute(Float{2.0f})).SetMeta("min", 0.0f).SetMeta("max", 10.0f);
    mAttributes.Add(FalloffKey, Attribute(Float{1.0f})).SetMeta("min", 0.0f);
    mAttributes.Add(FalloffEaseKey, Attribute(Float{0.5f})).SetMeta("min", 0.0f).SetMeta("max", 1.0f);
}

MeltEffect::~MeltEffect() = default;

void MeltEffect::Start() {
    mExpansion = mAttributes.Get(ExpansionKey).Get<Float>();
    mFalloffEase = mAttributes.Get(FalloffEaseKey).Get<Float>();
    mEffectScale = Vector3{mAttributes.Get(ScaleXKey).Get<Float>(), mAttributes.Get(ScaleYKey).Get<Float>(),
                           mAttributes.Get(ScaleZKey).Get<Float>()};
    const SceneItem* reference = GetReferenceItem();
    const Matrix4 referenceTransformation = reference ? reference->AbsoluteTransformation() : Matrix4{1.0f};
    mFrame = MakeFrame(GetMeshTransformation(), reference ? &referenceTransformation : nullptr, mExpansion,
                       mAttributes.Get(FalloffKey).Get<Float>(), mEffectScale);
    // Without a mesh the frame just computed is switched off, so Deform writes zero displacements.
    if (!GetMesh()) mFrame.Active = false;
}

void MeltEffect::Deform(DeformContext& context) { *context.Displacement = Displacement(mFrame, *context.Position); }

void MeltEffect::DeformRange(const DeformBatch& batch) {
    if (!mFrame.Active) return;
    const Frame frame = mFrame;
    auto single = [&](const Vector3& p) { return Displacement(frame, p); };
    // The column loop is used only when all three matrices are affine; otherwise every vertex goes
    // through Displacement.
    if (!IsAffine(frame.A) || !IsAffine(frame.B) || !IsAffine(frame.G)) return DeformEachVertex(batch, single);
    // Displacement over columns: the position's image in the expanded frame and in the frame,
    // blended by the height's weight, back to the mesh.
    const Matrix4 g = frame.G, a = frame.A;
    const float upX = frame.Up.x, upY = frame.Up.y, upZ = frame.Up.z, falloff = frame.Falloff;
    const bool flatten = static_cast<double>(upY) > 0.000001;
    const bool ramp = falloff > 0.0f;
    // Both conditions are the same for the whole batch, so they are decided once and reach the
    // loop as compile-time flags.
    WithFlags([&](auto flattened, auto ramped) {
        ForEachColumn(
            batch,
            [&](DeformColumn& column, const Vector3* positions, Vector3* displacements) {
                DeformColumn frameImage;
                frameImage.Count = column.Count;
                column.Load(positions, g);
                frameImage.Load(positions, a);
                for (std::size_t k = 0; k != column.Count; ++k) {
                    float qx = column.X[k], qy = column.Y[k], qz = column.Z[k];
                    if constexpr (flattened) {
                        // Below the base plane the point is pushed back onto it along the
                        // frame's Y axis.
                        const bool below = qy < 0.0f;
                        // Computed for points above the plane too, where Select drops the result.
                        // The flag guarantees that upY is above the threshold.
                        const float t = -qy / upY;
                        qx = Select(below, qx + t * upX, qx);
                        qy = Select(below, qy + t * upY, qy);
                        qz = Select(below, qz + t * upZ, qz);
                    }
                    float weight;
                    if constexpr (ramped)
                        weight = std::clamp(qy / falloff, 0.0f, 1.0f);
                    else
                        weight = Select(qy > 0.0f, 1.0f, 0.0f);
                    column.X[k] = weight * frameImage.X[k] + (1.0f - weight) * qx;
                    column.Y[k] = weight * frameImage.Y[k] + (1.0f - weight) * qy;
                    column.Z[k] = weight * frameImage.Z[k] + (1.0f - weight) * qz;
                }
                column.StoreDisplacements(frame.B, positions, displacements);
                // No point has to be done again by the single-point function.
                return 0;
            },
            single);
    }, flatten, ramp);
}

}  // namespace Plastivox
