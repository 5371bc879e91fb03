// SpherifyEffect.h: SpherifyEffect, the deform effect that inflates the part of its stack's mesh
// inside an ellipsoid toward the ellipsoid's surface, with its wire ellipsoid gizmo.
#pragma once

#include <string>
#include <vector>

#include "Core/Math.h"
#include "Effects/DeformEffect.h"
#include "Items/AttributeKey.h"

namespace Plastivox {

// The ellipsoid is a sphere of "Radius" stretched by "SizeX", "SizeY", "SizeZ" along the axes of
// the reference item's placement, or of the mesh's own without one. A vertex inside moves
// radially (in the ellipsoid's unit space) toward the surface by the fraction "Strength";
// vertices outside do not move.
//
// The gizmo is the shape "Ellipsoid" of the effect's "Custom" canvas: the unit sphere's wireframe
// placed by the frame item's world matrix and the ellipsoid's scaling, rebuilt whenever the
// effect updates or evaluates, so that the canvas (and its lazily made GL objects) does the
// drawing in the transparent pass.
class SpherifyEffect : public DeformEffect {
public:
    static constexpr AttributeKey RadiusKey{"Radius"};
    static constexpr AttributeKey SizeXKey{"SizeX"};
    static constexpr AttributeKey SizeYKey{"SizeY"};
    static constexpr AttributeKey SizeZKey{"SizeZ"};
    static constexpr AttributeKey StrengthKey{"Strength"};
    static constexpr AttributeKey DrawGizmoKey{"Draw Gizmo"};
    static constexpr const char* GizmoShapeName = "Ellipsoid";

    // The displacement of a mesh-local point. Outside the ellipsoid it is exactly zero. A vertex
    // at the centre has no direction to move in and stays where it is.
    static Vector3 Displacement(const Matrix4& localToMesh, const Matrix4& meshToLocal, float strength, const Vector3& p);

    // The unit sphere's wireframe (16 rings, 32 segments) as pairs of segment end points.
    static const std::vector<Vector3>& GizmoSegments();

    SpherifyEffect(Scene* scene, std::string name);
    ~SpherifyEffect() override;

    void Draw(Viewport& viewport, const Matrix4& projection, const Matrix4& camera) override;
    void Update() override;
    void Start() override;
    void Deform(DeformContext& context) override;
    // The same displacements as Deform, as one inlined loop over the batch.
    void DeformRange(const DeformBatch& batch) override;

    const Matrix4& LocalToMesh() const { return mLocalToMesh; }
    const Matrix4& MeshToLocal() const { return mMeshToLocal; }
    const Matrix4& Scale() const { return mScale; }

private:
    // Places the gizmo shape at the frame item with the current attributes, or removes it when
    // "Draw Gizmo" is off or there is no frame item.
    void mRebuildGizmo();

    Matrix4 mLocalToMesh{1.0f};
    Matrix4 mMeshToLocal{1.0f};
    Matrix4 mScale{1.0f};
    // Read once per evaluation, for the worker threads. Inactive: no mesh, "Radius" 0 or a
    // degenerate frame.
    float mStrength = 0.0f;
    bool mActive = false;
};

}  // namespace Plastivox
