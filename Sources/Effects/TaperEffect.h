// TaperEffect.h: TaperEffect, the deform effect that scales vertices towards or away from the
// vertical axis of its frame by a factor that depends on their height, with its wire gizmo of the
// tapered unit cube.
#pragma once

#include <string>
#include <vector>

#include "Core/Math.h"
#include "Effects/DeformEffect.h"
#include "Items/AttributeKey.h"

namespace Plastivox {

// In the frame (the reference item's, or the mesh's own) the unit cube spans -0.5..0.5. Below
// its bottom face the distance from the Y axis is scaled by 1 - "Flare Down", above its top face
// by 1 - "Flare Up", in between by the blend of the two plus the eased "Bulge".
class TaperEffect : public DeformEffect {
public:
    static constexpr AttributeKey FlareUpKey{"Flare Up"};
    static constexpr AttributeKey FlareDownKey{"Flare Down"};
    static constexpr AttributeKey BulgeKey{"Bulge"};
    static constexpr AttributeKey EaseTypeKey{"Ease Type"};
    static constexpr AttributeKey EaseAmountKey{"Ease Amount"};
    static constexpr AttributeKey DrawGizmoKey{"Draw Gizmo"};

    TaperEffect(Scene* scene, std::string name);
    ~TaperEffect() override;

    void Start() override;
    void Deform(DeformContext& context) override;
    // The same displacements as Deform, as one inlined loop over the batch.
    void DeformRange(const DeformBatch& batch) override;

    // The factor applied to the distance from the axis at a frame height, with the values of
    // the last Start.
    float ScaleAt(float height) const;

    const Matrix4& ReferenceMatrix() const { return mReferenceMatrix; }
    const Matrix4& LocalToMesh() const { return mLocalToMesh; }
    const std::vector<Vector3>& ProfilePoints() const { return mProfilePoints; }

private:
    Vector3 mEvaluateProfile(const Vector3& p) const;
    // Deform's displacement of one input position, with a valid frame.
    Vector3 mDisplacement(const Vector3& p) const;
    void mBuildGizmo();

    Matrix4 mReferenceMatrix{1.0f};
    Matrix4 mLocalToMesh{1.0f};
    Matrix4 mMeshToLocal{1.0f};
    Matrix4 mFlareDownMatrix{1.0f};
    Matrix4 mFlareUpMatrix{1.0f};
    Matrix4 mBulgeMatrix{1.0f};
    std::vector<Vector3> mProfilePoints;
    std::vector<Vector3> mSquarePoints;

    // The scalars behind the three matrices and the ease, as Deform reads them.
    float mFlareDown = 0.0f;
    float mFlareUp = 0.0f;
    float mBulge = 0.0f;
    float mEaseAmount = 1.0f;
    int mEaseType = 0;
    bool mFrameValid = true;
};

}  // namespace Plastivox
