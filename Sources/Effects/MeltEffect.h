// MeltEffect.h: MeltEffect, the deform effect that makes its stack's mesh look as if it melted
// onto a base plane.
#pragma once

#include <string>

#include "Core/Math.h"
#include "Effects/DeformEffect.h"
#include "Items/AttributeKey.h"

namespace Plastivox {

// Works in the melt frame A = mesh world matrix x inverse(reference world matrix). Near the base
// plane y = 0 of that frame the mesh spreads by "Expansion" and flattens, parts below it are
// lifted onto it, and from the height "Falloff" upwards nothing moves. No gizmo; the command
// panel does not offer it, scene files can hold it.
class MeltEffect : public DeformEffect {
public:
    static constexpr AttributeKey ExpansionKey{"Expansion"};
    static constexpr AttributeKey FalloffKey{"Falloff"};
    static constexpr AttributeKey FalloffEaseKey{"FalloffEase"};

    // What one evaluation precomputes. Active is false when the frame is degenerate (a zero
    // scale on the mesh or the reference item): the effect then moves nothing.
    struct Frame {
        Matrix4 A{1.0f};
        Matrix4 B{1.0f};  // inverse(A)
        Matrix4 G{1.0f};  // A x diag(E sx, sy, E sz, 1)
        Vector3 Up{0.0f, 1.0f, 0.0f};
        float Falloff = 1.0f;
        bool Active = true;
    };

    // The frame for the mesh's and the reference item's absolute transformations (null: no
    // reference item, the mesh's own frame), "Expansion", "Falloff" and the effect's own scale.
    static Frame MakeFrame(const Matrix4& meshTransformation, const Matrix4* referenceTransformation, float expansion,
                           float falloff, const Vector3& effectScale);
    // The displacement of a mesh-local point. A falloff of 0 (allowed by the editor) or less is a
    // step: points above the base plane keep their place, points on or below it melt fully.
    static Vector3 Displacement(const Frame& frame, const Vector3& p);

    MeltEffect(Scene* scene, std::string name);
    ~MeltEffect() override;

    void Start() override;
    void Deform(DeformContext& context) override;
    // The same displacements as Deform, as one inlined loop over the batch.
    void DeformRange(const DeformBatch& batch) override;

    const Frame& CurrentFrame() const { return mFrame; }
    // "FalloffEase" as the last evaluation read it; the ramp itself is linear.
    float FalloffEase() const { return mFalloffEase; }

private:
    Frame mFrame;
    float mExpansion = 0.0f;
    float mFalloffEase = 0.0f;
    Vector3 mEffectScale{0.0f};
};

}  // namespace Plastivox
