#include "Effects/CapsuleFalloff.h"

#include <algorithm>
#include <cmath>

namespace Plastivox {

namespace {

// 2^-23: closer than this to an anchor, a point has no usable direction and sits inside.
constexpr float Tiny = 1.1920929e-7f;

float Cross(const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; }

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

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
    mInverse = Math::Inverted(mFrame);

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

float CapsuleFalloff::Ease(float weight, CapsuleEase ease) {
    const float w = weight;
    switch (ease) {
        case CapsuleEase::Smooth:
            if (w <= 0.0f) return 0.0f;
            if (w >= 1.0f) return 1.0f;
            return w * w * w * (w * (6.0f * w - 15.0f) + 10.0f);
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
