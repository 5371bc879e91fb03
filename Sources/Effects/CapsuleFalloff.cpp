#include "Effects/CapsuleFalloff.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "Effects/BatchTrig.h"
#include "Effects/DeformEffect.h"

namespace Plastivox {

namespace {

// 2^-23: closer than this to an anchor, a point has no usable direction and sits inside.
constexpr float Tiny = 1.1920929e-7f;

float Cross(const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; }

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Ease with the mode a constant, the choices on the bits.
template <CapsuleEase TEase>
float EaseInColumn(float w) {
    if constexpr (TEase == CapsuleEase::Smooth) {
        const float eased = w * w * w * (w * (6.0f * w - 15.0f) + 10.0f);
        return Select(w <= 0.0f, 0.0f, Select((w >= 1.0f) | (1.0f < eased), 1.0f, eased));
    } else if constexpr (TEase == CapsuleEase::Curvature) {
        const float v = w - 1.0f;
        return v * v * v + 1.0f;
    } else {
        return w;
    }
}

}  // namespace

Matrix3 AxisFrame(const Vector3& direction) {
    const float length = glm::length(direction);
    if (!(length > 0.0f) || !std::isfinite(length)) return Matrix3{1.0f};
    const Vector3 y = direction / length;
    Vector3 x = glm::cross(y, Vector3{0.0f, 0.0f, 1.0f});
    // Along Z the cross product vanishes; any axis across the direction will do there.
    if (glm::dot(x, x) < 1.0e-12f) x = glm::cross(y, Vector3{1.0f, 0.0f, 0.0f});
    x = glm::normalize(x);
    const Vector3 z = glm::normalize(glm::cross(y, x));
    return Matrix3{x, y, z};
}

void CapsuleFalloff::Setup(const CapsuleShape& shape) {
    mEmpty = !IsFinite(shape.Start) || !IsFinite(shape.End) || !std::isfinite(shape.StartRadius) ||
             !std::isfinite(shape.EndRadius) || !std::isfinite(shape.StartFalloff) || !std::isfinite(shape.EndFalloff);
    const Vector3 axis = shape.End - shape.Start;
    const float length = glm::length(axis);
    if (!std::isfinite(length)) mEmpty = true;
    if (mEmpty) {
        // Nothing sensible to weigh or draw: an empty volume at the origin.
        mStart = mEnd = Vector3{0.0f};
        mFrame = mInverse = Matrix4{1.0f};
        mLength = mInvLength = 0.0f;
        mOuterStartRadius = mOuterEndRadius = mInnerStartRadius = mInnerEndRadius = 0.0f;
        mOuterOutline.Build(0.0f, 0.0f, 0.0f);
        mInnerOutline.Build(0.0f, 0.0f, 0.0f);
        return;
    }

    mStart = shape.Start;
    mEnd = shape.End;
    const float r0 = std::max(0.0f, shape.StartRadius);
    const float r1 = std::max(0.0f, shape.EndRadius);
    // Falloffs outside [0, 1] would put the inner shape outside the outer one.
    const float f0 = std::clamp(shape.StartFalloff, 0.0f, 1.0f);
    const float f1 = std::clamp(shape.EndFalloff, 0.0f, 1.0f);
    mOuterStartRadius = r0;
    mOuterEndRadius = r1;
    mInnerStartRadius = std::max(0.0f, r0 - r0 * f0);
    mInnerEndRadius = std::max(0.0f, r1 - r1 * f1);

    mLength = length;
    mInvLength = length > 0.0f ? 1.0f / length : 0.0f;
    const Matrix3 rotation = length > 0.0f ? AxisFrame(axis) : Matrix3{1.0f};
    mFrame = Math::Translation(mStart) * Math::From(rotation, Vector3{0.0f});
    // Affine, and kept so: the transform into the frame must not divide by a w rounded off 1.
    mInverse = DeformEffect::InvertedKeepingAffine(mFrame);

    mOuterOutline.Build(mLength, r0, r1);
    mInnerOutline.Build(mLength, mInnerStartRadius, mInnerEndRadius);

    // The outer touching line's normal (h, c) straight from its definition: taking it from the
    // points of contact divides by a radius, which may be 0.
    if (mOuterOutline.GetKind() == CapsuleOutline::Kind::Tangent) {
        const float c = (r0 - r1) * mInvLength;
        mOuterNormal = Vector2{std::sqrt(std::max(0.0f, 1.0f - c * c)), c};
    } else {
        mOuterNormal = Vector2{1.0f, 0.0f};
    }
    const Vector2 P = mInnerOutline.TangentStart();
    const Vector2 Q = mInnerOutline.TangentEnd();
    mInnerTangentStart = Vector2{std::abs(P.x), P.y};
    mInnerTangentEnd = Vector2{std::abs(Q.x), Q.y};
}

float CapsuleFalloff::mInnerExit(const Vector2& anchor, const Vector2& direction) const {
    // The inner shape is convex and holds the anchor, so the ray leaves it once: at the farthest
    // exit from the parts it is made of (the two discs and, when they have one, the band between
    // the touching lines, which the ray can only leave through the touching line).
    float exit = 0.0f;
    const Vector2 centres[2] = {Vector2{0.0f, 0.0f}, Vector2{0.0f, mLength}};
    const float radii[2] = {mInnerStartRadius, mInnerEndRadius};
    for (int i = 0; i != 2; ++i) {
        const Vector2 o = anchor - centres[i];
        const float b = glm::dot(o, direction);
        const float discriminant = b * b - (glm::dot(o, o) - radii[i] * radii[i]);
        if (discriminant >= 0.0f) exit = std::max(exit, std::sqrt(discriminant) - b);
    }
    if (mInnerOutline.GetKind() == CapsuleOutline::Kind::Tangent) {
        const Vector2 d = mInnerTangentEnd - mInnerTangentStart;
        const float denominator = Cross(direction, d);
        if (std::abs(denominator) > 1.0e-7f * glm::length(d)) {
            const Vector2 w = mInnerTangentStart - anchor;
            const float k = Cross(w, d) / denominator;
            const float mu = Cross(w, direction) / denominator;
            if (k >= 0.0f && mu >= 0.0f && mu <= 1.0f) exit = std::max(exit, k);
        }
    }
    return exit;
}

float CapsuleFalloff::Weight(const Vector3& q) const {
    if (mEmpty) return 0.0f;
    const Vector3 c = Math::TransformPoint(mInverse, q);
    const Vector2 point{std::sqrt(c.x * c.x + c.z * c.z), c.y};

    // Pick the ray: its anchor on the axis, its direction, how far along it the point lies (s)
    // and where it leaves the outer shape (outer).
    Vector2 anchor{0.0f};
    Vector2 direction{1.0f, 0.0f};
    float s = 0.0f;
    float outer = 0.0f;
    // A touching line so steep that its normal is nearly across the axis: the shape is then all
    // but one sphere, and is weighed as such.
    const bool cone = mOuterOutline.GetKind() == CapsuleOutline::Kind::Tangent && mOuterNormal.x > 1.0e-6f;
    bool capPart = true;
    bool startCap = mOuterStartRadius >= mOuterEndRadius;
    if (cone) {
        // Back along the outer normal to the axis: the foot t tells whether the point faces the
        // cone (0 < t < L) or one of the caps.
        const float along = point.x / mOuterNormal.x;
        const float t = point.y - mOuterNormal.y * along;
        if (t > 0.0f && t < mLength) {
            capPart = false;
            anchor = Vector2{0.0f, t};
            direction = mOuterNormal;
            s = along;
            const float f = t * mInvLength;
            outer = (1.0f - f) * mOuterStartRadius + f * mOuterEndRadius;
        } else {
            // Decided by the side rather than by the nearer centre: near a large start sphere a
            // point can be nearer the small end centre and still lie in the start sphere.
            startCap = !(t > 0.0f);
        }
    }
    if (capPart) {
        // From the centre of the cap the point faces (for nested shapes, the sphere that holds
        // the other).
        anchor = startCap ? Vector2{0.0f, 0.0f} : Vector2{0.0f, mLength};
        outer = startCap ? mOuterStartRadius : mOuterEndRadius;
        const Vector2 offset = point - anchor;
        s = glm::length(offset);
        if (s < Tiny) return 1.0f;
        direction = offset / s;
    }

    const float inner = mInnerExit(anchor, direction);
    if (s <= inner) return 1.0f;
    if (!(s < outer)) return 0.0f;  // also for a NaN point
    const float w = 1.0f - (s - inner) / (outer - inner);
    return std::clamp(w, 0.0f, 1.0f);
}

template <CapsuleEase TEase, bool TCone, bool TInnerTangent>
void CapsuleFalloff::mEasedWeights(const float* xs, const float* ys, const float* zs, std::size_t count,
                                   float* weights) const {
    // Weight step by step, each branch worked out for every point and the taken one selected.
    // Every expression keeps the per-point function's operands and order: the two must agree to
    // the bit, since a vertex may be weighed either way.
    constexpr float kMax = std::numeric_limits<float>::max();
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    const Matrix4& m = mInverse;
    const float m00 = m[0][0], m01 = m[0][1], m02 = m[0][2], m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
    const float m20 = m[2][0], m21 = m[2][1], m22 = m[2][2], m30 = m[3][0], m31 = m[3][1], m32 = m[3][2];
    const float length = mLength, invLength = mInvLength;
    const float r0 = mOuterStartRadius, r1 = mOuterEndRadius;
    const float inner0 = mInnerStartRadius, inner1 = mInnerEndRadius;
    const float normalX = mOuterNormal.x, normalY = mOuterNormal.y;
    const bool nestedStartCap = mOuterStartRadius >= mOuterEndRadius;
    const Vector2 d = mInnerTangentEnd - mInnerTangentStart;
    const float parallel = 1.0e-7f * glm::length(d);
    const float tangentX = mInnerTangentStart.x, tangentY = mInnerTangentStart.y;
    for (std::size_t k = 0; k != count; ++k) {
        const float x = xs[k], y = ys[k], z = zs[k];
        // Into the capsule frame. The per-point transform divides by w, which (the inverse's last
        // row being (0, 0, 0, 1)) is exactly 1 for a finite point and NaN otherwise.
        const bool finite = (std::fabs(x) <= kMax) & (std::fabs(y) <= kMax) & (std::fabs(z) <= kMax);
        const float cx = Select(finite, ((m00 * x + m10 * y) + m20 * z) + m30, kNan);
        const float cy = Select(finite, ((m01 * x + m11 * y) + m21 * z) + m31, kNan);
        const float cz = Select(finite, ((m02 * x + m12 * y) + m22 * z) + m32, kNan);
        const float px = std::sqrt(cx * cx + cz * cz), py = cy;

        // The ray: facing the cone, from the foot on the axis along the outer normal.
        bool inCone = false;
        bool startCap = nestedStartCap;
        float along = 0.0f, t = 0.0f, coneOuter = 0.0f;
        if constexpr (TCone) {
            along = px / normalX;
            t = py - normalY * along;
            inCone = (t > 0.0f) & (t < length);
            const float f = t * invLength;
            coneOuter = (1.0f - f) * r0 + f * r1;
            startCap = !(t > 0.0f);
        }
        // Facing a cap, from its centre.
        const float capY = Select(startCap, 0.0f, length);
        const float offsetY = py - capY;
        const float capS = std::sqrt(px * px + offsetY * offsetY);
        const bool atCentre = !inCone & (capS < Tiny);
        const float anchorY = Select(inCone, t, capY);
        const float directionX = Select(inCone, normalX, px / capS);
        const float directionY = Select(inCone, normalY, offsetY / capS);
        const float s = Select(inCone, along, capS);
        const float outer = Select(inCone, coneOuter, Select(startCap, r0, r1));

        // mInnerExit: the farthest exit from the two inner discs and the inner band. The anchor
        // is on the axis, so its x, and that of its offsets from the centres, is 0.
        float exit = 0.0f;
        const float centres[2] = {0.0f, length};
        const float radii[2] = {inner0, inner1};
        for (int i = 0; i != 2; ++i) {
            const float ox = 0.0f, oy = anchorY - centres[i];
            const float b = ox * directionX + oy * directionY;
            const float discriminant = b * b - ((ox * ox + oy * oy) - radii[i] * radii[i]);
            const float leaves = std::sqrt(discriminant) - b;
            exit = Select((discriminant >= 0.0f) & (exit < leaves), leaves, exit);
        }
        if constexpr (TInnerTangent) {
            const float denominator = directionX * d.y - directionY * d.x;
            const float wx = tangentX, wy = tangentY - anchorY;
            const float reach = (wx * d.y - wy * d.x) / denominator;
            const float mu = (wx * directionY - wy * directionX) / denominator;
            const bool hit = (std::fabs(denominator) > parallel) & (reach >= 0.0f) & (mu >= 0.0f) & (mu <= 1.0f);
            exit = Select(hit & (exit < reach), reach, exit);
        }

        const float inner = exit;
        float w = 1.0f - (s - inner) / (outer - inner);
        w = Select(w < 0.0f, 0.0f, Select(1.0f < w, 1.0f, w));
        w = Select(!(s < outer), 0.0f, w);
        w = Select(atCentre | (s <= inner), 1.0f, w);
        weights[k] = EaseInColumn<TEase>(w);
    }
}

void CapsuleFalloff::EasedWeights(const float* x, const float* y, const float* z, std::size_t count, CapsuleEase ease,
                                  float* weights) const {
    if (mEmpty) {
        std::fill(weights, weights + count, 0.0f);
        return;
    }
    const bool cone = mOuterOutline.GetKind() == CapsuleOutline::Kind::Tangent && mOuterNormal.x > 1.0e-6f;
    const bool innerTangent = mInnerOutline.GetKind() == CapsuleOutline::Kind::Tangent;
    auto run = [&](auto eased) {
        constexpr CapsuleEase kEase = decltype(eased)::value;
        if (cone && innerTangent) return mEasedWeights<kEase, true, true>(x, y, z, count, weights);
        if (cone) return mEasedWeights<kEase, true, false>(x, y, z, count, weights);
        if (innerTangent) return mEasedWeights<kEase, false, true>(x, y, z, count, weights);
        mEasedWeights<kEase, false, false>(x, y, z, count, weights);
    };
    switch (ease) {
        case CapsuleEase::Smooth:
            return run(std::integral_constant<CapsuleEase, CapsuleEase::Smooth>{});
        case CapsuleEase::Curvature:
            return run(std::integral_constant<CapsuleEase, CapsuleEase::Curvature>{});
        case CapsuleEase::Linear:
        default:
            return run(std::integral_constant<CapsuleEase, CapsuleEase::Linear>{});
    }
}

float CapsuleFalloff::Ease(float weight, CapsuleEase ease) {
    const float w = weight;
    switch (ease) {
        case CapsuleEase::Smooth:
            if (w <= 0.0f) return 0.0f;
            if (w >= 1.0f) return 1.0f;
            {
                // Just below 1 the polynomial rounds up past 1.
                const float eased = w * w * w * (w * (6.0f * w - 15.0f) + 10.0f);
                return 1.0f < eased ? 1.0f : eased;
            }
        case CapsuleEase::Curvature: {
            const float v = w - 1.0f;
            return v * v * v + 1.0f;
        }
        case CapsuleEase::Linear:
        default:
            return w;
    }
}

}  // namespace Plastivox
