// TwistEffect.h: TwistEffect, the deform effect that turns vertices about the vertical axis of its
// frame by an angle growing with their height, clamped or open at either end, eased, optionally
// confined to a box or a cylinder with a soft edge; with its wire gizmo.
#pragma once

#include <string>
#include <vector>

#include "Core/Math.h"
#include "Effects/DeformEffect.h"
#include "Items/AttributeKey.h"

namespace Plastivox {

// Twist-local space is the frame (the reference item's, or the mesh's own) moved down by 0.5
// along its Y axis: the frame's unit cube spans x, z in [-0.5, 0.5] and heights 0 to 1.
class TwistEffect : public DeformEffect {
public:
    static constexpr AttributeKey AngleKey{"Angle"};
    static constexpr AttributeKey BottomAngleKey{"BottomAngle"};
    static constexpr AttributeKey TopLimitKey{"TopLimit"};
    static constexpr AttributeKey BottomLimitKey{"BottomLimit"};
    static constexpr AttributeKey InfiniteTopKey{"InfiniteTop"};
    static constexpr AttributeKey InfiniteBottomKey{"InfiniteBottom"};
    static constexpr AttributeKey SmoothKey{"Smooth"};
    static constexpr AttributeKey InsideVolumeKey{"InsideVolume"};
    static constexpr AttributeKey VolumeTypeKey{"Volume Type"};
    static constexpr AttributeKey VolumeFalloffKey{"VolumeFalloff"};

    TwistEffect(Scene* scene, std::string name);
    ~TwistEffect() override;

    void Start() override;
    void Deform(DeformContext& context) override;
    // The same displacements as Deform, as one inlined loop over the batch.
    void DeformRange(const DeformBatch& batch) override;

    // The angle (radians) by which a twist-local point turns, with the values of the last Start.
    float AngleAt(const Vector3& local) const;

    const Matrix4& LocalToMesh() const { return mLocalToMesh; }
    const std::vector<Vector3>& CurvePoints() const { return mCurvePoints; }

private:
    void mBuildGizmo();
    // Weight of one axis of the volume's soft edge.
    float mFalloff(float distance) const;
    // Deform's displacement of one input position, with a valid frame.
    Vector3 mDisplacement(const Vector3& p) const;

    float mAngle = 0.0f;
    float mBottomAngle = 0.0f;
    bool mInfiniteTop = false;
    bool mInfiniteBottom = false;
    float mTopLimit = 0.0f;
    float mBottomLimit = 0.0f;
    float mLimitRange = 0.0f;
    float mLimitRangeInverse = 0.0f;
    float mFalloffStart = 0.0f;
    float mFalloffScale = 0.0f;
    Matrix4 mReferenceMatrix{1.0f};
    Matrix4 mLocalToMesh{1.0f};
    Matrix4 mMeshToLocal{1.0f};
    int mPreviousVolumeType = 0;
    std::vector<Vector3> mCurvePoints;

    // Further attribute values Deform reads, cached by Start.
    float mSmooth = 0.0f;
    bool mInsideVolume = false;
    int mVolumeType = 0;
    bool mFrameValid = true;
};

}  // namespace Plastivox
