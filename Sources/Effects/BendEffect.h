// BendEffect.h: BendEffect, the deform effect that bends the X axis of its frame into a circular
// arc in the frame's XZ plane, with its gizmo (the bent segment -1..1 of the X axis and a cross at
// the frame's origin).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Math.h"
#include "Core/Mesh.h"
#include "Core/MeshData.h"
#include "Effects/DeformEffect.h"
#include "Items/AttributeKey.h"
#include "Shaders/WireShader.h"

namespace Plastivox {

// The frame is the reference item's, or the mesh's own. A point's frame X decides how far it is
// turned about the frame's Y axis (the full "BendAngle" over the distance "BendRadius"), its Z
// becomes an offset from the arc; points on the frame's YZ plane stay put.
class BendEffect : public DeformEffect {
public:
    static constexpr AttributeKey BendAngleKey{"BendAngle"};
    static constexpr AttributeKey BendRadiusKey{"BendRadius"};
    static constexpr AttributeKey DrawGizmoKey{"Draw Gizmo"};

    // The editor's lower bound of "BendRadius"; smaller values (from a file or an animation)
    // bend as this radius, since a zero radius would bend by an infinite angle.
    static constexpr float MinimumRadius = 0.001f;

    // The bent image of a bend-frame point for the angle theta (radians) and the distance radius:
    // ((z + rho) sin phi, y, (z + rho) cos phi - rho) with rho = radius / theta and
    // phi = theta x / radius, computed without rho so that small angles stay accurate.
    static Vector3 Bend(const Vector3& p, float theta, float radius);

    BendEffect(Scene* scene, std::string name);
    ~BendEffect() override;

    void Draw(Viewport& viewport, const Matrix4& projection, const Matrix4& camera) override;
    void Start() override;
    void Deform(DeformContext& context) override;
    // The same displacements as Deform, as one inlined loop over the batch.
    void DeformRange(const DeformBatch& batch) override;

    // What the last Start prepared, and the gizmo's 33 curve points in the bend frame.
    float Theta() const { return mTheta; }
    float Radius() const { return mRadius; }
    const Matrix4& FrameToMesh() const { return mFrame; }
    const std::vector<Vector3>& GizmoCurve() const { return mCurve.Positions; }

private:
    void mBuildGizmo();

    float mDegrees = 0.0f;
    float mTheta = 0.0f;
    float mRadius = 0.0f;
    bool mFrameValid = true;
    Matrix4 mFrame{1.0f};         // bend frame to the mesh's local space
    Matrix4 mFrameInverse{1.0f};  // the mesh's local space to the bend frame

    // The gizmo on the CPU, compiled into the GL meshes at the next draw.
    MeshData mCurve;
    MeshData mCross;
    bool mCurveStale = true;
    bool mCrossStale = true;
    Mesh mCurveMesh{NoCreate};
    Mesh mCrossMesh{NoCreate};
    WireShader mShader{NoCreate};
};

}  // namespace Plastivox
