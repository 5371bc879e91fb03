// TransformEffect.h: TransformEffect, the deform effect that moves, rotates and scales part of its
// stack's mesh the way a handle item was moved away from a setup item, within a linear falloff
// segment and an optional capsule falloff, with its pivot, arrow and capsule gizmos.
#pragma once

#include <cstdint>
#include <string>

#include "Core/Math.h"
#include "Core/Mesh.h"
#include "Effects/CapsuleFalloff.h"
#include "Effects/DeformEffect.h"
#include "Items/AttributeKey.h"
#include "Shaders/WireShader.h"

namespace Plastivox {

// Two items define the transformation: the setup item named by "SetupCoords" is the rest frame,
// the "ReferenceItem" the handle; a vertex carried in full follows the transformation that takes
// the setup item's frame to the reference item's. Without a setup or reference item the mesh
// stands in for it. Both falloffs live in the setup item's space.
//
// The setup frame is taken relative to the mesh (inverse(mesh) x setup), because vertices are
// in the mesh's local space: only then does the affected region stay where the falloff gizmos,
// drawn at the setup item, show it when the mesh itself is moved, rotated or scaled.
//
// The GL objects (shader, pivot and cone meshes, capsule outlines) are made by the first Draw.
class TransformEffect : public DeformEffect {
public:
    static constexpr AttributeKey SetupCoordsKey{"SetupCoords"};
    static constexpr AttributeKey DrawPivotKey{"DrawPivot"};
    static constexpr AttributeKey DrawSetupPivotKey{"DrawSetupPivot"};
    static constexpr AttributeKey LinearInterpolationKey{"LinearInterpolation"};
    static constexpr AttributeKey FalloffStartXKey{"FalloffStartX"};
    static constexpr AttributeKey FalloffStartYKey{"FalloffStartY"};
    static constexpr AttributeKey FalloffStartZKey{"FalloffStartZ"};
    static constexpr AttributeKey FalloffEndXKey{"FalloffEndX"};
    static constexpr AttributeKey FalloffEndYKey{"FalloffEndY"};
    static constexpr AttributeKey FalloffEndZKey{"FalloffEndZ"};
    static constexpr AttributeKey FalloffSmoothingKey{"FalloffSmoothing"};
    static constexpr AttributeKey CapsuleUseKey{"CapsuleUse"};
    static constexpr AttributeKey CapsuleDrawKey{"CapsuleDraw"};
    static constexpr AttributeKey CapsuleEaseKey{"CapsuleEase"};
    static constexpr AttributeKey CapsuleStartXKey{"CapsuleStartX"};
    static constexpr AttributeKey CapsuleStartYKey{"CapsuleStartY"};
    static constexpr AttributeKey CapsuleStartZKey{"CapsuleStartZ"};
    static constexpr AttributeKey CapsuleEndXKey{"CapsuleEndX"};
    static constexpr AttributeKey CapsuleEndYKey{"CapsuleEndY"};
    static constexpr AttributeKey CapsuleEndZKey{"CapsuleEndZ"};
    static constexpr AttributeKey CapsuleStartRadiusKey{"CapsuleStartRadius"};
    static constexpr AttributeKey CapsuleEndRadiusKey{"CapsuleEndRadius"};
    static constexpr AttributeKey CapsuleStartFalloffKey{"CapsuleStartFalloff"};
    static constexpr AttributeKey CapsuleEndFalloffKey{"CapsuleEndFalloff"};

    // Segments shorter than this count as no segment (u = 1 everywhere).
    static constexpr float MinimumFalloffLength = 0.000001f;

    // The weight u of the falloff segment for a setup-space point: 0 at "FalloffStart" and
    // before, 1 at "FalloffEnd" and beyond, blended toward the eased profile by smoothing.
    static float SegmentWeight(const Vector3& q, const Vector3& start, const Vector3& direction, float length,
                               float smoothing);

    TransformEffect(Scene* scene, std::string name);
    ~TransformEffect() override;

    void Draw(Viewport& viewport, const Matrix4& projection, const Matrix4& camera) override;
    void Start() override;
    void Deform(DeformContext& context) override;
    // The same displacements as Deform, as one inlined loop over the batch.
    void DeformRange(const DeformBatch& batch) override;

    // What the last Start prepared.
    SceneItem* GetSetupItem() const;
    const Matrix4& SetupMatrix() const { return mSetupMatrix; }
    const Matrix4& SetupInverse() const { return mSetupInverse; }
    const Matrix4& SetupToReference() const { return mSetupToReference; }
    const Matrix4& FalloffFrame() const { return mFalloffFrame; }
    float FalloffLength() const { return mFalloffLength; }
    const CapsuleFalloff& Capsule() const { return mCapsule; }
    // False when the frames are degenerate (a zero scale on the mesh or the setup item): the
    // effect then leaves the mesh alone.
    bool IsActive() const { return mActive; }

private:
    // Deform's displacement of one input position, while active.
    Vector3 mDisplacement(const Vector3& p) const;
    // The live item "SetupCoords" names now, for drawing: the item Start resolved may since have
    // been deleted.
    SceneItem* mCurrentSetupItem() const;
    CapsuleShape mCapsuleShape() const;

    SceneItem* mSetupItem = nullptr;
    std::uint64_t mSetupId = 0;
    Vector3 mFalloffStart{0.0f};
    Vector3 mFalloffEnd{0.0f};
    Vector3 mFalloffDirection{0.0f, 1.0f, 0.0f};
    float mFalloffLength = 0.0f;
    Matrix4 mFalloffFrame{1.0f};
    Matrix4 mSetupMatrix{1.0f};
    Matrix4 mSetupInverse{1.0f};
    Matrix4 mSetupToReference{1.0f};
    CapsuleFalloff mCapsule;
    // The attributes Deform reads, taken once per evaluation for the worker threads.
    bool mUseCapsule = false;
    CapsuleEase mEase = CapsuleEase::Linear;
    float mSmoothing = 0.0f;
    bool mActive = false;

    Mesh mPivotMesh{NoCreate};
    Mesh mConeMesh{NoCreate};
    Matrix4 mConeMatrix{1.0f};
    WireShader mShader{NoCreate};
};

}  // namespace Plastivox
