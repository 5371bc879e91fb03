/*
 * Pulls the points inside a unit sphere along their radius toward its surface, the sphere being
 * reached from mesh space through a frame that carries the ellipsoid's scaling. Start copies the
 * attributes and both matrices into members, and Deform and DeformRange work from those copies, so
 * Start has to run before either. DeformRange repeats the formula of Displacement over columns, so
 * a change to one belongs in the other too. The gizmo reads the attributes directly instead, which
 * lets Draw and Update rebuild it between evaluations.
 */
#include "Effects/SpherifyEffect.h"

#include <algorithm>
#include <cmath>

#include "Core/Primitives.h"
#include "Effects/DeformColumn.h"
#include "Items/ShapeCanvas.h"
#include "Items/ShapeStyle.h"
#include "Items/Units.h"
#include "Items/ValueKinds.h"
#include "Viewport.h"

namespace Plastivox {

Vector3 SpherifyEffect::Displacement(const Matrix4& localToMesh, const Matrix4& meshToLocal, float strength,
                                     const Vector3& p) {
    Vector3 q = TransformPointInline(meshToLocal, p);
    const float o = q.x * q.x + q.y * q.y + q.z * q.z;
    // Written as a negated comparison so that a NaN length also counts as outside and yields no
    // displacement.
    if (!(o <= 1.0f)) return Vector3{0.0f};
    float v = std::sqrt(o);
    if (v == 0.0f) {
        if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f) return Vector3{0.0f};
        // So close to the centre that the squared length underflows: measure the direction on a
        // rescaled copy instead.
        const float largest = std::max(std::abs(q.x), std::max(std::abs(q.y), std::abs(q.z)));
        // The largest component of r is 1 in magnitude, so its squared length lies between 1 and 3
        // and cannot underflow; multiplying by largest afterwards restores the true length.
        const Vector3 r = q / largest;
        v = largest * std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        if (v == 0.0f) return Vector3{0.0f};
    }
    // The new radius is v + (1 - v) * strength. With v = 0.5 and strength 0.5 it is 0.75, a factor
    // of 1.5; strength 1 lands on the surface and strength 0 leaves the point alone.
    q = q * ((v + (1.0f - v) * strength) / v);
    return FiniteOrZero(TransformPointInline(localToMesh, q) - p);
}

const std::vector<Vector3>& SpherifyEffect::GizmoSegments() {
    static const std::vector<Vector3> segments = [] {
        const MeshData sphere = Primitives::UVSphereWireframe(16, 32);
        std::vector<Vector3> points;
        points.reserve(sphere.Indices.size());
        // Expands the index list into one point per index, so that consecutive pairs form segments
        // and the canvas needs no indices.
        for (const std::uint32_t index : sphere.Indices) points.push_back(sphere.Positions[index]);
        return points;
    }();
    return segments;
}

SpherifyEffect::SpherifyEffect(Scene* scene, std::string name) : DeformEffect(scene, std::move(name), "SpherifyEffect") {
    mAttributes.Add(RadiusKey, Attribute(Float{1.0f})).SetMeta("units", Units::Distance);
    mAttributes.Add(SizeXKey, Attribute(Float{1.0f})).SetMeta("min", 0.0f).SetMeta("units", Units::Distance);
    mAttributes.Add(SizeYKey, Attribute(Float{1.0f})).SetMeta("min", 0.0f).SetMeta("units", Units::Distance);
    mAttributes.Add(SizeZKey, Attribute(Float{1.0f})).SetMeta("min", 0.0f).SetMeta("units", Units::Distance);
    mAttributes.Add(StrengthKey, Attribute(Float{0.5f})).SetMeta("units", Units::Percent);
    mAttributes.Add(DrawGizmoKey, Attribute(Boolean{true})).Hidden = true;
}

SpherifyEffect::~SpherifyEffect() = default;

void SpherifyEffect::Draw(Viewport& viewport, const Matrix4&, const Matrix4&) {
    // The canvases are drawn right after this, in the transparent pass only; placing the gizmo
    // here keeps it on its frame item even when that moved without this effect being updated.
    if (viewport.ViewportPass == 1) mRebuildGizmo();
}

void SpherifyEffect::Update() {
    DeformEffect::Update();
    mRebuildGizmo();
}

void SpherifyEffect::Start() {
    const float radius = mAttributes.Get(RadiusKey).Get<Float>();
    const Vector3 size{mAttributes.Get(SizeXKey).Get<Float>(), mAttributes.Get(SizeYKey).Get<Float>(),
                       mAttributes.Get(SizeZKey).Get<Float>()};
    mStrength = mAttributes.Get(StrengthKey).Get<Float>();
    // Radius 2 with sizes 1, 0.5 and 1 gives half-axes of 2, 1 and 2.
    mScale = Math::Scaling(radius * size);
    // A zero radius or size, or a zero scale on the mesh or the reference item, leaves no unit
    // space to measure vertices in: nothing moves then.
    mActive = GetMesh() != nullptr && radius != 0.0f && ComputeFrame(mLocalToMesh, mMeshToLocal, mScale);
    mRebuildGizmo();
}

void SpherifyEffect::Deform(DeformContext& context) {
    *context.Displacement = mActive ? Displacement(mLocalToMesh, mMeshToLocal, mStrength, *context.Position) : Vector3{0.0f};
}

void SpherifyEffect::DeformRange(const DeformBatch& batch) {
    // Nothing is written for an inactive effect, whereas Deform stores an explicit zero.
    if (!mActive) return;
    const Matrix4 localToMesh = mLocalToMesh;
    const Matrix4 meshToLocal = mMeshToLocal;
    const float strength = mStrength;
    // Displacement over columns; a point so close to the centre that its squared length
    // underflows is done again by Displacement.
    DeformInColumns(
        batch, meshToLocal, localToMesh,
        [=](DeformColumn& column) {
            int redo = 0;
            for (std::size_t k = 0; k != column.Count; ++k) {
                const float x = column.X[k], y = column.Y[k], z = column.Z[k];
                const float o = x * x + y * y + z * z;
                const bool outside = !(o <= 1.0f);
                const float v = std::sqrt(o);
                const bool underflow = (v == 0.0f) & !outside;
                column.Redo[k] = underflow ? 1 : 0;
                redo += underflow ? 1 : 0;
                // A zero root would give 0 / 0; with length 1 the factor is exactly 1, and the
                // point keeps its place until it is redone.
                const float length = Select(v == 0.0f, 1.0f, v);
                const float factor = (length + (1.0f - length) * strength) / length;
                // Only X carries the outside decision; Y and Z are scaled without a test, which
                // keeps the loop free of branches.
                column.X[k] = DeformColumn::StayPut(outside, x * factor);
                column.Y[k] = y * factor;
                column.Z[k] = z * factor;
            }
            return redo;
        },
        [&](const Vector3& p) { return Displacement(localToMesh, meshToLocal, strength, p); });
}

void SpherifyEffect::mRebuildGizmo() {
    ShapeCanvas& canvas = GetCustomCanvas();
    const SceneItem* frameItem = GetFrameItem();
    if (!frameItem || !mAttributes.Get(DrawGizmoKey).Get<Boolean>()) {
        canvas.RemoveShape(GizmoShapeName);
        return;
    }
    const float radius = mAttributes.Get(RadiusKey).Get<Float>();
    const Vector3 size{mAttributes.Get(SizeXKey).Get<Float>(), mAttributes.Get(SizeYKey).Get<Float>(),
                       mAttributes.Get(SizeZKey).Get<Float>()};
    // Has to be asked before BeginShape. A known shape keeps its points and only gets a new matrix
    // and style; one removed earlier counts as unknown and is filled again.
    const bool known = canvas.FindShape(GizmoShapeName) != nullptr;
    canvas.PushMatrix(frameItem->AbsoluteTransformation() * Math::Scaling(radius * size));
    canvas.BeginShape(GizmoShapeName, known)
        .SetColor(Color4{1.0f, 0.0f, 1.0f, 1.0f})
        .SetLineWidth(2.0f)
        .SetLineMode(ShapeStyle::Lines | ShapeStyle::Segments)
        .SetFlags(ShapeStyle::NoDepthTest | ShapeStyle::DoubleSided);
    if (!known) canvas.AddPoints(GizmoSegments().size(), GizmoSegments().data());
    canvas.EndShape();
    canvas.PopMatrix();
}

}  // namespace Plastivox
