/*
 * Implements the vector, matrix, quaternion and box arithmetic behind the Math functions. Matrices
 * are indexed m[column][row] and multiply column vectors, so the first three columns of a
 * transformation are the images of the axes and the last is its translation. Small private helpers
 * for dot products, minors and determinants carry the lengths, orthogonality tests and inverses.
 * The functions share no state; sums are written out in a fixed order, and reordering them can
 * change the last bits of a result. Some functions assert their preconditions, while others divide
 * by a length or determinant that the caller must keep nonzero.
 */
#include "Core/Math.h"

#include <limits>

#include <glm/gtc/matrix_access.hpp>

#include "Core/Assert.h"

namespace Plastivox {

// The lower faces belong to the range and the upper ones do not, so of two ranges sharing a face
// only one claims a point on it. With x from 0 to 1, 0 is inside and 1 is outside.
bool Range3D::Contains(const Vector3& p) const {
    return p.x >= Min.x && p.y >= Min.y && p.z >= Min.z && p.x < Max.x && p.y < Max.y && p.z < Max.z;
}

// Both ends are inclusive here, unlike the point test, so a range contains itself.
bool Range3D::Contains(const Range3D& o) const {
    return o.Min.x >= Min.x && o.Min.y >= Min.y && o.Min.z >= Min.z &&
           o.Max.x <= Max.x && o.Max.y <= Max.y && o.Max.z <= Max.z;
}

namespace Math {

namespace {

// ((0 + a0 b0) + a1 b1) + a2 b2: the summation order every length and normalisation uses.
float mDot(const Vector3& a, const Vector3& b) {
    float out = 0.0f;
    out += a.x * b.x;
    out += a.y * b.y;
    out += a.z * b.z;
    return out;
}

float mDot(const Quaternion& a, const Quaternion& b) {
    return mDot(Vector3{a.x, a.y, a.z}, Vector3{b.x, b.y, b.z}) + a.w * b.w;
}

Vector3 mCross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y};
}

// The arguments go down column 0, then down column 1: (1, 2, 3, 4) gives 1 * 4 - 3 * 2 = -2.
float mDeterminant2(float c0r0, float c0r1, float c1r0, float c1r1) {
    return c0r0 * c1r1 - c1r0 * c0r1;
}

// Expands along column 0, whose three elements carry the signs +, -, +.
float mDeterminant3(const Matrix3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[2][1] * m[1][2]) -
           m[0][1] * (m[1][0] * m[2][2] - m[2][0] * m[1][2]) +
           m[0][2] * (m[1][0] * m[2][1] - m[2][0] * m[1][1]);
}

// The 3x3 matrix left when column `skipColumn` and row `skipRow` are removed.
Matrix3 mMinor(const Matrix4& m, int skipColumn, int skipRow) {
    Matrix3 out{1.0f};
    for (int c = 0, oc = 0; c != 4; ++c) {
        if (c == skipColumn) continue;
        // The output indices advance only past kept rows and columns, which closes the gap: with
        // skipRow 1, source rows 0, 2 and 3 land in rows 0, 1 and 2.
        for (int r = 0, orow = 0; r != 4; ++r) {
            if (r == skipRow) continue;
            out[oc][orow++] = m[c][r];
        }
        ++oc;
    }
    return out;
}

// Checkerboard of cofactor signs, + at (0, 0) and - at (1, 0). It is symmetric, so swapping column
// and row does not change the sign.
float mSign(int column, int row) { return ((column + row) & 1) ? -1.0f : 1.0f; }

// Expansion along row 0, summed in column order from zero.
float mDeterminant4(const Matrix4& m) {
    float out = 0.0f;
    for (int c = 0; c != 4; ++c) out += mSign(c, 0) * m[c][0] * mDeterminant3(mMinor(m, c, 0));
    return out;
}

Quaternion mScaled(const Quaternion& q, float s) { return Quaternion{q.w * s, q.x * s, q.y * s, q.z * s}; }

}  // namespace

// --- Fuzzy comparison ----------------------------------------------------------------------

bool FuzzyEqual(float a, float b) {
    // Catches equal infinities, whose difference would be NaN.
    if (a == b) return true;
    const float difference = std::abs(a - b);
    // Next to zero the relative test below is useless: for 0 and any other finite b it yields 1,
    // however small b is. The plain difference decides instead.
    if (a == 0.0f || b == 0.0f || difference < Constants::Epsilon) return difference < Constants::Epsilon;
    // The difference is measured against the sum of both magnitudes, so the tolerance grows with
    // the values: 1000 and 1001 give 1 / 2001, about 0.0005. A NaN on either side makes the
    // comparison false.
    return difference / (std::abs(a) + std::abs(b)) < Constants::Epsilon;
}

bool FuzzyEqual(const Vector2& a, const Vector2& b) { return FuzzyEqual(a.x, b.x) && FuzzyEqual(a.y, b.y); }

bool FuzzyEqual(const Vector3& a, const Vector3& b) {
    return FuzzyEqual(a.x, b.x) && FuzzyEqual(a.y, b.y) && FuzzyEqual(a.z, b.z);
}

bool FuzzyEqual(const Vector4& a, const Vector4& b) {
    return FuzzyEqual(a.x, b.x) && FuzzyEqual(a.y, b.y) && FuzzyEqual(a.z, b.z) && FuzzyEqual(a.w, b.w);
}

bool FuzzyEqual(const Matrix3& a, const Matrix3& b) {
    for (int c = 0; c != 3; ++c)
        if (!FuzzyEqual(a[c], b[c])) return false;
    return true;
}

bool FuzzyEqual(const Matrix4& a, const Matrix4& b) {
    for (int c = 0; c != 4; ++c)
        if (!FuzzyEqual(a[c], b[c])) return false;
    return true;
}

bool FuzzyEqual(const Range3D& a, const Range3D& b) { return FuzzyEqual(a.Min, b.Min) && FuzzyEqual(a.Max, b.Max); }

// Epsilon bounds the squared length, so the length itself may reach the square root of epsilon.
bool IsZero(const Vector3& v) { return std::abs(mDot(v, v)) < Constants::Epsilon; }

// A length of 1 + e has a square of about 1 + 2e, so twice epsilon on the square allows about
// epsilon on the length.
bool IsNormalized(const Vector3& v) { return std::abs(mDot(v, v) - 1.0f) < 2.0f * Constants::Epsilon; }

// Columns must also have unit length, so a scaled rotation fails. The determinant is not looked
// at, so a mirroring matrix can pass.
bool IsOrthogonal(const Matrix3& m) {
    for (int i = 0; i != 3; ++i)
        if (!IsNormalized(m[i])) return false;
    // Only a positive dot product beyond epsilon fails; the columns are compared without an
    // absolute value, which is the rule the stored scenes were checked with.
    for (int i = 0; i != 3; ++i)
        for (int j = i + 1; j != 3; ++j)
            if (mDot(m[i], m[j]) > Constants::Epsilon) return false;
    return true;
}

// --- Vectors -------------------------------------------------------------------------------

Vector3 Normalized(const Vector3& v) { return v * (1.0f / std::sqrt(mDot(v, v))); }

Vector3 SafeNormalized(const Vector3& v, const Vector3& fallback) {
    const float length = std::sqrt(mDot(v, v));
    // Written as a negation so that a NaN length takes the fallback too. Squaring sets the usable
    // range: a component of 1e30 overflows to infinity and a vector of 1e-30 underflows to zero,
    // and both return the fallback.
    if (!(length > 0.0f) || !std::isfinite(length)) return fallback;
    const Vector3 out = v * (1.0f / length);
    if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z)) return fallback;
    return out;
}

// A tie or a NaN makes the comparison false and returns a, in Max as well. Argument order
// therefore matters: Min(1, NaN) is 1, but Min(NaN, 1) is NaN.
float Min(float a, float b) { return b < a ? b : a; }
float Max(float a, float b) { return a < b ? b : a; }

Vector3 Min(const Vector3& a, const Vector3& b) { return {Min(a.x, b.x), Min(a.y, b.y), Min(a.z, b.z)}; }
Vector3 Max(const Vector3& a, const Vector3& b) { return {Max(a.x, b.x), Max(a.y, b.y), Max(a.z, b.z)}; }

// --- Transformation constructors -----------------------------------------------------------

Matrix4 Translation(const Vector3& v) {
    Matrix4 out{1.0f};
    // The last column is multiplied by w, so it moves points (w = 1) and leaves directions (w = 0)
    // alone.
    out[3] = Vector4{v, 1.0f};
    return out;
}

Matrix4 Scaling(const Vector3& v) {
    Matrix4 out{1.0f};
    out[0][0] = v.x;
    out[1][1] = v.y;
    out[2][2] = v.z;
    return out;
}

// Column 1 is the image of the y axis, (0, c, s): a positive angle turns y towards z.
Matrix4 RotationX(Rad angle) {
    const float s = std::sin(angle.Value), c = std::cos(angle.Value);
    return Matrix4{Vector4{1.0f, 0.0f, 0.0f, 0.0f}, Vector4{0.0f, c, s, 0.0f}, Vector4{0.0f, -s, c, 0.0f},
                   Vector4{0.0f, 0.0f, 0.0f, 1.0f}};
}

// The minus sign sits in column 0 here because a positive angle turns z towards x, and so x
// towards -z.
Matrix4 RotationY(Rad angle) {
    const float s = std::sin(angle.Value), c = std::cos(angle.Value);
    return Matrix4{Vector4{c, 0.0f, -s, 0.0f}, Vector4{0.0f, 1.0f, 0.0f, 0.0f}, Vector4{s, 0.0f, c, 0.0f},
                   Vector4{0.0f, 0.0f, 0.0f, 1.0f}};
}

Matrix4 RotationZ(Rad angle) {
    const float s = std::sin(angle.Value), c = std::cos(angle.Value);
    return Matrix4{Vector4{c, s, 0.0f, 0.0f}, Vector4{-s, c, 0.0f, 0.0f}, Vector4{0.0f, 0.0f, 1.0f, 0.0f},
                   Vector4{0.0f, 0.0f, 0.0f, 1.0f}};
}

Matrix4 Rotation(Rad angle, const Vector3& axis) {
    PLASTIVOX_ASSERT(IsNormalized(axis), "Math::Rotation(): axis ({}, {}, {}) is not normalized", axis.x, axis.y,
                     axis.z);
    const float s = std::sin(angle.Value), c = std::cos(angle.Value);
    // Each element combines c on the diagonal, t times a product of axis components, and s times
    // the remaining component. For axis (0, 0, 1) column 0 becomes (c, s, 0) and the last diagonal
    // element c + t = 1, as in RotationZ. A longer axis would also scale, hence the assertion.
    const float t = 1.0f - c;
    const float xx = axis.x * axis.x, xy = axis.x * axis.y, xz = axis.x * axis.z;
    const float yy = axis.y * axis.y, yz = axis.y * axis.z, zz = axis.z * axis.z;
    return Matrix4{Vector4{c + xx * t, xy * t + axis.z * s, xz * t - axis.y * s, 0.0f},
                   Vector4{xy * t - axis.z * s, c + yy * t, yz * t + axis.x * s, 0.0f},
                   Vector4{xz * t + axis.y * s, yz * t - axis.x * s, c + zz * t, 0.0f},
                   Vector4{0.0f, 0.0f, 0.0f, 1.0f}};
}

Matrix4 From(const Matrix3& r, const Vector3& t) {
    return Matrix4{Vector4{r[0], 0.0f}, Vector4{r[1], 0.0f}, Vector4{r[2], 0.0f}, Vector4{t, 1.0f}};
}

// --- Projections ---------------------------------------------------------------------------

Matrix4 PerspectiveProjection(Rad fovX, float aspectRatio, float near, float far) {
    // k is the width of the near plane, with fovX the full horizontal angle. For 90 degrees, near
    // 1 and aspect ratio 2, the plane is 2 x 1 and the scales below become 1 and 2.
    const float k = (2.0f * near) * std::tan(fovX.Value * 0.5f);
    return PerspectiveProjection(Vector2{k * 1.0f, k * (1.0f / aspectRatio)}, near, far);
}

Matrix4 PerspectiveProjection(const Vector2& size, float near, float far) {
    const Vector2 xyScale{(2.0f * near) / size.x, (2.0f * near) / size.y};
    float m22, m32;
    // These are the limits of the finite formulas as far grows. Computing them with an infinite
    // far would multiply infinity by zero and give NaN.
    if (far == std::numeric_limits<float>::infinity()) {
        m22 = -1.0f;
        m32 = -2.0f * near;
    } else {
        // Depth -near maps to -1 and -far to 1 after the division by w. With near 1 and far 3, m22
        // is -2 and m32 is -3: z = -1 gives -1 / 1, and z = -3 gives 3 / 3.
        const float zs = 1.0f / (near - far);
        m22 = (far + near) * zs;
        m32 = ((2.0f * far) * near) * zs;
    }
    Matrix4 out{0.0f};
    out[0][0] = xyScale.x;
    out[1][1] = xyScale.y;
    out[2][2] = m22;
    // Makes w equal to -z, so the later division shrinks what is farther away.
    out[2][3] = -1.0f;
    out[3][2] = m32;
    return out;
}

Matrix4 OrthographicProjection(const Vector2& size, float near, float far) {
    // Depth is linear here and w stays 1. With near 1 and far 3, zs is -1 and the offset -2, so z
    // = -1 maps to -1 and z = -3 to 1.
    const float zs = 2.0f / (near - far);
    Matrix4 out{1.0f};
    out[0][0] = 2.0f / size.x;
    out[1][1] = 2.0f / size.y;
    out[2][2] = zs;
    out[3][2] = near * zs - 1.0f;
    return out;
}

// The result places the camera in the world, with its axes as columns and eye as translation; a
// view matrix is the inverse of it. The camera looks along its own -z. eye must differ from target
// and up must not be parallel to the line between them, or a normalisation divides by zero.
Matrix4 LookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
    const Vector3 backward = Normalized(eye - target);
    const Vector3 right = Normalized(mCross(up, backward));
    // The cross product of two perpendicular unit vectors already has unit length, so it is not
    // normalised.
    const Vector3 realUp = mCross(backward, right);
    return Matrix4{Vector4{right, 0.0f}, Vector4{realUp, 0.0f}, Vector4{backward, 0.0f}, Vector4{eye, 1.0f}};
}

// --- Inverses and extraction ---------------------------------------------------------------

Matrix4 Inverted(const Matrix4& m) {
    // Works for general matrices, projections included, at the cost of sixteen minors. The
    // determinant must be nonzero, since each element is divided by it.
    const float determinant = mDeterminant4(m);
    Matrix4 out{1.0f};
    // The adjugate is the transposed cofactor matrix: element (c, r) is cofactor (r, c).
    for (int c = 0; c != 4; ++c)
        for (int r = 0; r != 4; ++r) out[c][r] = mSign(r, c) * mDeterminant3(mMinor(m, r, c)) / determinant;
    return out;
}

Matrix4 InvertedRigid(const Matrix4& m) {
    const Matrix3 rotation = RotationScaling(m);
    PLASTIVOX_ASSERT(IsOrthogonal(rotation) && FuzzyEqual(glm::row(m, 3), Vector4{0.0f, 0.0f, 0.0f, 1.0f}),
                     "Math::InvertedRigid(): the matrix is not a rigid transformation");
    // For orthonormal columns the transpose is the inverse. Undoing p' = R p + t gives R^T p' -
    // R^T t, so the translation is negated and then rotated back; without rotation (1, 2, 3)
    // simply becomes (-1, -2, -3).
    const Matrix3 inverse = glm::transpose(rotation);
    return From(inverse, Multiply(inverse, -TranslationPart(m)));
}

Matrix3 RotationScaling(const Matrix4& m) { return Matrix3{Vector3{m[0]}, Vector3{m[1]}, Vector3{m[2]}}; }

// Returns the 3x3 part unchanged after asserting that it has no scale; RotationPart divides the
// scale out instead.
Matrix3 RotationNormalized(const Matrix4& m) {
    const Matrix3 out = RotationScaling(m);
    PLASTIVOX_ASSERT(IsOrthogonal(out), "Math::RotationNormalized(): the rotation part is not orthogonal");
    return out;
}

// Each column is divided by its own length, so no axis may be scaled to zero. A mirrored axis
// stays mirrored.
Matrix3 RotationPart(const Matrix4& m) {
    return Matrix3{Normalized(Vector3{m[0]}), Normalized(Vector3{m[1]}), Normalized(Vector3{m[2]})};
}

// Column lengths carry no sign: a scale of -2 reads back as 2.
Vector3 ScalingPart(const Matrix4& m) {
    return {std::sqrt(mDot(Vector3{m[0]}, Vector3{m[0]})), std::sqrt(mDot(Vector3{m[1]}, Vector3{m[1]})),
            std::sqrt(mDot(Vector3{m[2]}, Vector3{m[2]}))};
}

Vector3 TranslationPart(const Matrix4& m) { return Vector3{m[3]}; }

// The cofactor matrix is the inverse transpose times the determinant, so it keeps normals
// perpendicular without a division and also exists for a singular matrix. Scaling by (2, 1, 1)
// gives the diagonal (1, 2, 2). Results are not unit length, and a negative determinant turns them
// opposite to the inverse transpose.
Matrix3 NormalMatrix(const Matrix4& m) {
    const Matrix3 a = RotationScaling(m);
    Matrix3 out{1.0f};
    // Cofactor (c, r): the signed determinant of the 2x2 left without column c and row r.
    for (int c = 0; c != 3; ++c) {
        // The two remaining columns in ascending order: 1 and 2, 0 and 2, or 0 and 1. Swapping
        // them would flip the determinant's sign.
        const int c0 = c == 0 ? 1 : 0, c1 = c == 2 ? 1 : 2;
        for (int r = 0; r != 3; ++r) {
            const int r0 = r == 0 ? 1 : 0, r1 = r == 2 ? 1 : 2;
            out[c][r] = mSign(c, r) * mDeterminant2(a[c0][r0], a[c0][r1], a[c1][r0], a[c1][r1]);
        }
    }
    return out;
}

// --- Applying transformations --------------------------------------------------------------

Vector4 Multiply(const Matrix4& m, const Vector4& v) {
    Vector4 out;
    for (int r = 0; r != 4; ++r) out[r] = ((m[0][r] * v[0] + m[1][r] * v[1]) + m[2][r] * v[2]) + m[3][r] * v[3];
    return out;
}

Vector3 Multiply(const Matrix3& m, const Vector3& v) {
    Vector3 out;
    for (int r = 0; r != 3; ++r) out[r] = (m[0][r] * v[0] + m[1][r] * v[1]) + m[2][r] * v[2];
    return out;
}

Vector3 TransformPoint(const Matrix4& m, const Vector3& p) {
    const Vector4 q = Multiply(m, Vector4{p, 1.0f});
    // The division by w makes projections work as well; a point that ends up with w = 0 has no
    // finite result.
    return {q.x / q.w, q.y / q.w, q.z / q.w};
}

// With w = 0 the translation drops out, and there is no division afterwards.
Vector3 TransformVector(const Matrix4& m, const Vector3& v) { return Vector3{Multiply(m, Vector4{v, 0.0f})}; }

// --- Quaternions ---------------------------------------------------------------------------

Quaternion QuaternionFrom(const Vector3& vector, float scalar) {
    // The scalar comes last in the parameters but first in the Quaternion constructor.
    return Quaternion{scalar, vector.x, vector.y, vector.z};
}

Quaternion QuaternionRotation(Rad angle, const Vector3& axis) {
    PLASTIVOX_ASSERT(IsNormalized(axis), "Math::QuaternionRotation(): axis ({}, {}, {}) is not normalized", axis.x,
                     axis.y, axis.z);
    // Rotating with a quaternion applies it on both sides of the vector, so it stores half the
    // angle: 180 degrees about z gives the vector (0, 0, 1) and a scalar of about 0.
    const float half = angle.Value / 2.0f;
    return QuaternionFrom(axis * std::sin(half), std::cos(half));
}

// Expects a unit quaternion. Every varying term is a product of two components, so q and -q give
// the same matrix.
Matrix3 ToMatrix(const Quaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return Matrix3{Vector3{1.0f - 2.0f * (y * y) - 2.0f * (z * z), 2.0f * x * y + 2.0f * z * w,
                           2.0f * x * z - 2.0f * y * w},
                   Vector3{2.0f * x * y - 2.0f * z * w, 1.0f - 2.0f * (x * x) - 2.0f * (z * z),
                           2.0f * y * z + 2.0f * x * w},
                   Vector3{2.0f * x * z + 2.0f * y * w, 2.0f * y * z - 2.0f * x * w,
                           1.0f - 2.0f * (x * x) - 2.0f * (y * y)}};
}

Quaternion QuaternionFromMatrix(const Matrix3& m) {
    PLASTIVOX_ASSERT(IsOrthogonal(m), "Math::QuaternionFromMatrix(): the matrix is not orthogonal");
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f) {
        // For a rotation the trace is 4w^2 - 1, so s is 2w and t is 1 / (4w), while each
        // difference below is 4w times a vector component. The identity has trace 3, which gives s
        // = 2 and w = 1.
        const float s = std::sqrt(trace + 1.0f);
        const float t = 0.5f / s;
        return QuaternionFrom(Vector3{(m[1][2] - m[2][1]) * t, (m[2][0] - m[0][2]) * t, (m[0][1] - m[1][0]) * t},
                              s * 0.5f);
    }
    // Largest diagonal element; a tie keeps the lower index.
    int i = 0;
    if (m[1][1] > m[0][0]) i = 1;
    if (m[2][2] > m[i][i]) i = 2;
    // Cyclic successors of i, so that the difference for the scalar keeps its sign: i = 1 gives j
    // = 2 and k = 0.
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    // Here s is twice the largest vector component, which keeps the divisor away from zero when w
    // is small. A half turn about x has the diagonal (1, -1, -1), so s = 2, the vector is (1, 0,
    // 0) and the scalar 0.
    const float s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
    const float t = s == 0.0f ? 0.0f : 0.5f / s;
    Vector3 vector;
    vector[i] = s * 0.5f;
    vector[j] = (m[i][j] + m[j][i]) * t;
    vector[k] = (m[i][k] + m[k][i]) * t;
    return QuaternionFrom(vector, (m[j][k] - m[k][j]) * t);
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    const float d = mDot(a, b);
    // Nearly parallel inputs are blended linearly: sin(angle) would be close to zero, and rounding
    // can push d past 1, where acos gives NaN.
    if (std::abs(d) > 1.0f - 0.5f * Constants::Epsilon) {
        // q and -q are the same rotation; without the flip, opposite inputs would cancel to zero
        // at t = 0.5.
        const Quaternion from = d < 0.0f ? mScaled(a, -1.0f) : a;
        const Quaternion p = mScaled(from, 1.0f - t), q = mScaled(b, t);
        return Quaternion{p.w + q.w, p.x + q.x, p.y + q.y, p.z + q.z};
    }
    const float angle = std::acos(d);
    // The weights are sines of the partial angles over the sine of the whole, so t = 0 gives a and
    // t = 1 gives b. At 90 degrees and t = 0.5 both weights are about 0.707, which keeps unit
    // length.
    const Quaternion p = mScaled(a, std::sin((1.0f - t) * angle)), q = mScaled(b, std::sin(t * angle));
    const float s = std::sin(angle);
    return Quaternion{(p.w + q.w) / s, (p.x + q.x) / s, (p.y + q.y) / s, (p.z + q.z) / s};
}

// --- Ranges --------------------------------------------------------------------------------

Range3D Join(const Range3D& a, const Range3D& b) {
    // A range whose corners nearly coincide counts as empty wherever it lies, so it does not
    // stretch the result. One that is flat along a single axis still counts.
    if (FuzzyEqual(a.Min, a.Max)) return b;
    if (FuzzyEqual(b.Min, b.Max)) return a;
    return PlainJoin(a, b);
}

// No range is treated as empty here, so a single point extends the result; use this to gather
// points.
Range3D PlainJoin(const Range3D& a, const Range3D& b) { return Range3D{Min(a.Min, b.Min), Max(a.Max, b.Max)}; }

// Strict comparisons: 0 to 1 and 1 to 2 only touch, so they do not intersect.
bool Intersects(const Range3D& a, const Range3D& b) {
    return a.Max.x > b.Min.x && a.Max.y > b.Min.y && a.Max.z > b.Min.z && a.Min.x < b.Max.x && a.Min.y < b.Max.y &&
           a.Min.z < b.Max.z;
}

Range3D Intersect(const Range3D& a, const Range3D& b) {
    // Without an overlap the corners computed below could come out with Min above Max. Ranges 0 to
    // 2 and 1 to 3 give 1 to 2.
    if (!Intersects(a, b)) return Range3D{};
    return Range3D{Max(a.Min, b.Min), Min(a.Max, b.Max)};
}

}  // namespace Math
}  // namespace Plastivox
