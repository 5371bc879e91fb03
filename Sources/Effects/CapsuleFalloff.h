// CapsuleFalloff.h: class Plastivox::CapsuleFalloff, the capsule-shaped falloff volume of the
// transform effect (weights, frame and the two outlines), its settings CapsuleShape, the easing
// CapsuleEase and AxisFrame, the frame whose Y axis is a given direction.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/Math.h"
#include "Effects/CapsuleOutline.h"

namespace Plastivox {

// The options of "CapsuleEase", in their order.
enum class CapsuleEase : std::int32_t { Linear = 0, Smooth = 1, Curvature = 2 };

// The attribute values that define the capsule, in the setup item's space.
struct CapsuleShape {
    Vector3 Start{0.0f, 0.0f, 0.0f};
    Vector3 End{0.0f, 1.0f, 0.0f};
    float StartRadius = 0.5f;
    float EndRadius = 0.5f;
    // Fractions of the radii over which the weight falls from 1 to 0.
    float StartFalloff = 0.25f;
    float EndFalloff = 0.25f;
};

// A rotation whose second column is `direction` (normalised), whose first column is
// normalize(direction x Z) and whose third is normalize(direction x first column). A direction
// along Z uses X in place of Z for the first column; a zero or non-finite direction gives the
// identity.
Matrix3 AxisFrame(const Vector3& direction);

// The volume is the convex hull of two spheres, the outer shape, with an inner shape of the same
// centres whose radii are reduced by the falloff fractions. A point inside the inner shape gets
// weight 1, a point outside the outer shape weight 0, and in between the weight falls linearly
// along a ray from an anchor inside the inner shape (a point of the axis) through the point:
// along the outer shape's surface normal where the point faces the cone, from the nearer
// sphere's centre where it faces a cap.
//
// Both shapes are worked out in a profile plane: y along the axis from the start centre, x the
// distance from the axis. Every point outside the outer volume gets 0 whatever the shapes (one
// sphere containing the other included), and no value of the settings gives a NaN weight:
// radii below 0 count as 0, falloffs are kept within [0, 1], and settings that are not finite
// make the whole volume empty (weight 0 everywhere).
//
// Setup runs on the GUI thread; Weight only reads and may run on many threads at once.
class CapsuleFalloff {
public:
    void Setup(const CapsuleShape& shape);

    // The weight of point q (setup space) before easing, in [0, 1].
    float Weight(const Vector3& q) const;
    static float Ease(float weight, CapsuleEase ease);
    // Ease(Weight(q), ease) for `count` points given as coordinate arrays (setup space), into
    // `weights`: the same operations in the same order as the two per-point functions, with
    // every branch worked out and chosen on the bits, so that the loop vectorises and gives the
    // same bits.
    void EasedWeights(const float* x, const float* y, const float* z, std::size_t count, CapsuleEase ease,
                      float* weights) const;

    // From the capsule frame (origin at the start centre, Y along the axis) to setup space, and
    // back. Identity before the first Setup.
    const Matrix4& Frame() const { return mFrame; }
    const Matrix4& Inverse() const { return mInverse; }
    float Length() const { return mLength; }
    float InnerStartRadius() const { return mInnerStartRadius; }
    float InnerEndRadius() const { return mInnerEndRadius; }
    bool IsEmpty() const { return mEmpty; }

    CapsuleOutline& OuterOutline() { return mOuterOutline; }
    CapsuleOutline& InnerOutline() { return mInnerOutline; }
    const CapsuleOutline& OuterOutline() const { return mOuterOutline; }
    const CapsuleOutline& InnerOutline() const { return mInnerOutline; }

private:
    // How far a ray from `anchor` (a point of the axis segment, so inside the inner shape) along
    // the unit vector `direction` runs inside the inner shape.
    float mInnerExit(const Vector2& anchor, const Vector2& direction) const;
    // EasedWeights with the settings that hold for every point as constants: the easing, whether
    // the outer shape has a cone part and whether the inner one has a touching line.
    template <CapsuleEase TEase, bool TCone, bool TInnerTangent>
    void mEasedWeights(const float* x, const float* y, const float* z, std::size_t count, float* weights) const;

    Vector3 mStart{0.0f};
    Vector3 mEnd{0.0f};
    Matrix4 mFrame{1.0f};
    Matrix4 mInverse{1.0f};
    float mLength = 0.0f;
    float mInvLength = 0.0f;
    float mOuterStartRadius = 0.0f;
    float mOuterEndRadius = 0.0f;
    float mInnerStartRadius = 0.0f;
    float mInnerEndRadius = 0.0f;
    // Unit normal of the outer touching line on the +x side: (h, c).
    Vector2 mOuterNormal{1.0f, 0.0f};
    // The inner touching line's points of contact on the +x side.
    Vector2 mInnerTangentStart{0.0f};
    Vector2 mInnerTangentEnd{0.0f};
    bool mEmpty = false;
    CapsuleOutline mOuterOutline;
    CapsuleOutline mInnerOutline;
};

}  // namespace Plastivox
