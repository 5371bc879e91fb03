// Math.h: the vector, matrix, quaternion, colour, angle and range types of Plastivox, and the
// transformation helpers that follow the program's conventions.
//
// The types are GLM's (column-major, column vectors: in X * Y, Y is applied first), built with
// GLM_FORCE_CTOR_INIT so that nothing is ever left uninitialised. The helpers in namespace
// Math reproduce the conventions the geometry relies on, which differ from GLM's in places:
// the perspective projection takes the HORIZONTAL field of view, LookAt returns the object
// (camera-to-world) matrix rather than a view matrix, fuzzy comparison uses 1e-5 with an
// absolute/relative rule, the normal matrix is the cofactor matrix, and matrix x vector sums
// sequentially. Evaluation orders are kept exactly so that results are bit-reproducible.
#pragma once

#include <cmath>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace Plastivox {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Vector2i = glm::ivec2;
using Vector3i = glm::ivec3;
using Vector4i = glm::ivec4;
using Vector2d = glm::dvec2;
using Vector3d = glm::dvec3;
using Matrix3 = glm::mat3;
using Matrix4 = glm::mat4;
using Matrix3x4 = glm::mat3x4;
using Matrix3x2 = glm::mat3x2;
using Quaternion = glm::quat;  // note: glm::quat(w, x, y, z); use Math::QuaternionFrom for (xyz, w)

// Linear colours, no implicit gamma. Color4() is (0,0,0,0); Math::Color4From(Color3) gives alpha 1.
using Color3 = glm::vec3;
using Color4 = glm::vec4;

namespace Constants {
inline constexpr float Pi = 3.141592654f;
inline constexpr float PiHalf = 1.570796327f;
inline constexpr float Tau = 6.283185307f;
inline constexpr float Epsilon = 1.0e-5f;
}  // namespace Constants

struct Rad;

// Strong angle types. Deg converts to Rad implicitly (as (deg * pi) / 180, multiplying first),
// so every function taking Rad accepts degrees too.
struct Deg {
    float Value = 0.0f;
    constexpr Deg() = default;
    constexpr explicit Deg(float value) : Value{value} {}
    constexpr Deg(Rad rad);
    constexpr float operator()() const { return Value; }
    constexpr Deg operator-() const { return Deg{-Value}; }
};

struct Rad {
    float Value = 0.0f;
    constexpr Rad() = default;
    constexpr explicit Rad(float value) : Value{value} {}
    constexpr Rad(Deg deg) : Value{(deg.Value * Constants::Pi) / 180.0f} {}
    constexpr float operator()() const { return Value; }
    constexpr Rad operator-() const { return Rad{-Value}; }
};

constexpr Deg::Deg(Rad rad) : Value{(180.0f * rad.Value) / Constants::Pi} {}

namespace Literals {
constexpr Deg operator""_degf(long double value) { return Deg{static_cast<float>(value)}; }
constexpr Deg operator""_degf(unsigned long long value) { return Deg{static_cast<float>(value)}; }
constexpr Rad operator""_radf(long double value) { return Rad{static_cast<float>(value)}; }
constexpr Rad operator""_radf(unsigned long long value) { return Rad{static_cast<float>(value)}; }
}  // namespace Literals

// Axis-aligned rectangle: Min and Max, all zero by default.
struct Range2D {
    Vector2 Min{0.0f};
    Vector2 Max{0.0f};

    Vector2 Size() const { return Max - Min; }
    Vector2 Center() const { return (Min + Max) / 2.0f; }
};

// Axis-aligned box: Min and Max, all zero by default.
struct Range3D {
    Vector3 Min{0.0f};
    Vector3 Max{0.0f};

    Vector3 Size() const { return Max - Min; }
    Vector3 Center() const { return (Min + Max) / 2.0f; }
    // Half-open: Min <= p < Max on every axis.
    bool Contains(const Vector3& point) const;
    // Closed: other lies within this range on every axis.
    bool Contains(const Range3D& other) const;
};

namespace Math {

// --- Fuzzy comparison (epsilon 1e-5) -------------------------------------------------------
// Equal when exactly equal; otherwise absolute below 1e-5 when either is zero or the difference
// is tiny, else relative |a-b| / (|a|+|b|) < 1e-5. NaN never compares equal.
bool FuzzyEqual(float a, float b);
bool FuzzyEqual(const Vector2& a, const Vector2& b);
bool FuzzyEqual(const Vector3& a, const Vector3& b);
bool FuzzyEqual(const Vector4& a, const Vector4& b);
bool FuzzyEqual(const Matrix3& a, const Matrix3& b);
bool FuzzyEqual(const Matrix4& a, const Matrix4& b);
bool FuzzyEqual(const Range3D& a, const Range3D& b);
// |dot(v, v)| < 1e-5: squared length below epsilon.
bool IsZero(const Vector3& v);
bool IsNormalized(const Vector3& v);
// Columns normalized and no pairwise dot product above epsilon.
bool IsOrthogonal(const Matrix3& m);

// --- Vectors -------------------------------------------------------------------------------
// v * (1 / length): NaN for a zero vector, as the conventions require; use SafeNormalized when
// the input can be zero.
Vector3 Normalized(const Vector3& v);
// Normalized, or `fallback` when the length is zero or not finite.
Vector3 SafeNormalized(const Vector3& v, const Vector3& fallback = Vector3{0.0f});
// min = (b < a ? b : a) and max = (a < b ? b : a), component-wise: a NaN in the first argument
// propagates, a NaN in the second is ignored.
float Min(float a, float b);
float Max(float a, float b);
Vector3 Min(const Vector3& a, const Vector3& b);
Vector3 Max(const Vector3& a, const Vector3& b);

// --- Transformation constructors (4x4, column-major) ---------------------------------------
Matrix4 Translation(const Vector3& v);
Matrix4 Scaling(const Vector3& v);
Matrix4 RotationX(Rad angle);
Matrix4 RotationY(Rad angle);
Matrix4 RotationZ(Rad angle);
// Rotation about a normalized axis (asserts it is normalized).
Matrix4 Rotation(Rad angle, const Vector3& normalizedAxis);
// Columns (R0,0), (R1,0), (R2,0), (t,1).
Matrix4 From(const Matrix3& rotationScaling, const Vector3& translation);

// --- Projections ---------------------------------------------------------------------------
// Perspective with the HORIZONTAL field of view. far may be +infinity.
Matrix4 PerspectiveProjection(Rad fovX, float aspectRatio, float near, float far);
Matrix4 PerspectiveProjection(const Vector2& size, float near, float far);
Matrix4 OrthographicProjection(const Vector2& size, float near, float far);

// Object (camera-to-world) transformation at eye looking at target: columns
// (right, 0), (realUp, 0), (backward, 0), (eye, 1). NaN when target - eye is parallel to up.
Matrix4 LookAt(const Vector3& eye, const Vector3& target, const Vector3& up);

// --- Inverses and extraction ---------------------------------------------------------------
// Adjugate divided element-wise by the determinant; no singularity check.
Matrix4 Inverted(const Matrix4& m);
// For rigid transformations: transpose the rotation, translation -(R^T t).
Matrix4 InvertedRigid(const Matrix4& m);
Matrix3 RotationScaling(const Matrix4& m);
// Upper 3x3 unchanged; asserts it is orthogonal (IsOrthogonal).
Matrix3 RotationNormalized(const Matrix4& m);
// Upper 3x3 with each column normalized. No check: a zero-length column gives NaN, so callers
// that may see a degenerate scale test IsOrthogonal on the result before using it.
Matrix3 RotationPart(const Matrix4& m);
// Lengths of the three upper columns.
Vector3 ScalingPart(const Matrix4& m);
Vector3 TranslationPart(const Matrix4& m);
// Cofactor matrix of the upper 3x3 (columns b x c, c x a, a x b): the inverse transpose times
// the determinant, so normals transformed by it must be renormalised.
Matrix3 NormalMatrix(const Matrix4& m);

// --- Applying transformations --------------------------------------------------------------
// M x v, summed sequentially ((c0 v0 + c1 v1) + c2 v2) + c3 v3.
Vector4 Multiply(const Matrix4& m, const Vector4& v);
Vector3 Multiply(const Matrix3& m, const Vector3& v);
// M x (p, 1), each component divided by w.
Vector3 TransformPoint(const Matrix4& m, const Vector3& p);
// (M x (v, 0)).xyz: no translation, no divide.
Vector3 TransformVector(const Matrix4& m, const Vector3& v);

// --- Quaternions ---------------------------------------------------------------------------
Quaternion QuaternionFrom(const Vector3& vector, float scalar);
Quaternion QuaternionRotation(Rad angle, const Vector3& normalizedAxis);
Matrix3 ToMatrix(const Quaternion& q);
// Trace-based extraction with ties resolved toward the lower index. Asserts m is orthogonal
// (IsOrthogonal), so test that first when the matrix comes from user data.
Quaternion QuaternionFromMatrix(const Matrix3& m);
// Not shortest-path; near-identical or antipodal inputs fall back to an unnormalized lerp.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);

// --- Colours -------------------------------------------------------------------------------
inline Color4 Color4From(const Color3& rgb, float alpha = 1.0f) { return Color4{rgb, alpha}; }

// --- Ranges --------------------------------------------------------------------------------
// A range whose Min fuzzily equals its Max counts as empty and is dropped; otherwise the
// component-wise union.
Range3D Join(const Range3D& a, const Range3D& b);
// Component-wise min/max union with no empty-range rule (collapsed boxes are kept).
Range3D PlainJoin(const Range3D& a, const Range3D& b);
// Strict overlap: a.Max > b.Min and a.Min < b.Max on every axis.
bool Intersects(const Range3D& a, const Range3D& b);
// The overlap (max of mins, min of maxes), or the all-zero range when they do not intersect.
Range3D Intersect(const Range3D& a, const Range3D& b);

}  // namespace Math
}  // namespace Plastivox
