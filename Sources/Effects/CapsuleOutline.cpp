/*
 * Turns a length and two radii into a wire outline: four point strips for the arcs and four
 * straight touching lines, drawn as GL lines. Build works on the CPU arrays and raises
 * mUploadPending; Draw reads that flag, so several builds between two draws cost one upload. The
 * indices depend on the segment count alone and outlive every build, while the kind found by the
 * last build decides how many of them are drawn.
 */
#include "Effects/CapsuleOutline.h"

#include <algorithm>
#include <cmath>

namespace Plastivox {

CapsuleOutline::CapsuleOutline() { Build(1.0f, 1.0f, 1.0f); }

void CapsuleOutline::Build(float length, float startRadius, float endRadius) {
    const float L = length;
    const float r0 = startRadius;
    const float r1 = endRadius;

    const bool fresh = mPoints.empty() || mSegments != Segments;
    mSegments = Segments;
    if (fresh) {
        mPoints.assign(PointCount, Vector3{0.0f});
        mIndices.clear();
        mIndices.reserve(TangentIndexCount);
        for (std::uint32_t k = 0; k != Segments; ++k)
            for (std::uint32_t j = 0; j != 4; ++j) {
                // The four strips are interleaved, four points per step, so a strip's next point
                // lies 4 further on. The last pair ends at 4 * 31 + 3 + 4 = 131, just before the
                // touching lines.
                mIndices.push_back(4 * k + j);
                mIndices.push_back(4 * k + j + 4);
            }
        for (std::uint32_t j = 0; j != 4; ++j) {
            mIndices.push_back(132 + 2 * j);
            mIndices.push_back(133 + 2 * j);
        }
    }

    // One circle inside the other (or touching it from inside): no line touches both.
    const float dr = r0 - r1;
    float c = 0.0f;
    // Equality counts as nested, which also catches a length of 0 and keeps the division by L
    // below defined.
    if (dr * dr >= L * L) {
        mKind = Kind::Nested;
    } else {
        mKind = Kind::Tangent;
        // Sine of the touching line's tilt. With L = 1, r0 = 1 and r1 = 0.5, c is 0.5 and h about
        // 0.866, so P is (-0.866, 0.5) and Q (-0.433, 1.25).
        c = dr / L;
        const float h = std::sqrt(std::max(0.0f, 1.0f - c * c));
        mTangentStart = Vector2{-h * r0, c * r0};
        mTangentEnd = Vector2{-h * r1, L + c * r1};
    }

    // The arcs run over the far side of each circle, between the points of contact. asin(c) is
    // asin(P.y / r0) without the division, so a start radius of 0 stays defined.
    float alpha = 0.0f;
    float step1 = Constants::Pi / Segments;
    float step2 = step1;
    // Nested defaults: both half-turn arcs lie on the end circle, one below its centre and one
    // above, and together close it.
    float a = r1, y1 = L, b = r1, y2 = L;
    if (mKind == Kind::Tangent) {
        alpha = std::asin(std::clamp(c, -1.0f, 1.0f));
        // The larger circle gets the longer arc: for c = 0.5, alpha is 30 degrees and the arcs
        // span 240 and 120 degrees, ending exactly at the points of contact.
        step1 = (Constants::Pi + 2.0f * alpha) / Segments;
        step2 = (Constants::Pi - 2.0f * alpha) / Segments;
        a = r0, y1 = 0.0f, b = r1, y2 = L;
    } else if (r0 > r1) {
        a = r0, y1 = 0.0f, b = r0, y2 = 0.0f;
    }

    for (std::uint32_t i = 0; i <= Segments; ++i) {
        const float theta1 = static_cast<float>(i) * step1 - alpha;
        const float theta2 = alpha + static_cast<float>(i) * step2;
        const float x1 = a * std::cos(theta1), h1 = y1 - a * std::sin(theta1);
        const float x2 = b * std::cos(theta2), h2 = y2 + b * std::sin(theta2);
        mPoints[4 * i + 0] = Vector3{x1, h1, 0.0f};
        mPoints[4 * i + 1] = Vector3{0.0f, h1, x1};
        mPoints[4 * i + 2] = Vector3{x2, h2, 0.0f};
        mPoints[4 * i + 3] = Vector3{0.0f, h2, x2};
    }

    if (mKind == Kind::Tangent) {
        const Vector2& P = mTangentStart;
        const Vector2& Q = mTangentEnd;
        const Vector3 lines[8] = {{P.x, P.y, 0.0f},  {Q.x, Q.y, 0.0f}, {-P.x, P.y, 0.0f}, {-Q.x, Q.y, 0.0f},
                                  {0.0f, P.y, P.x},  {0.0f, Q.y, Q.x}, {0.0f, P.y, -P.x}, {0.0f, Q.y, -Q.x}};
        std::copy(std::begin(lines), std::end(lines), mPoints.begin() + 132);
    }
    mUploadPending = true;
}

void CapsuleOutline::mCreateGLObjects() {
    mVertexBuffer = Buffer{};
    mIndexBuffer = Buffer{};
    // Every index is below 140: 16 bits are enough.
    std::vector<std::uint16_t> indices(mIndices.begin(), mIndices.end());
    mIndexBuffer.SetData(std::span<const std::uint16_t>{indices}, BufferUsage::StaticDraw);
    mVertexBuffer.SetData(std::span<const Vector3>{mPoints}, BufferUsage::StaticDraw);
    mMesh = Mesh{MeshPrimitive::Lines};
    mMesh.AddVertexBuffer(mVertexBuffer, 0, sizeof(Vector3), {VertexAttribute{0, 3, VertexType::Float, 0}})
        .SetIndexBuffer(mIndexBuffer, 0, MeshIndexType::UnsignedShort);
    mUploadPending = false;
}

void CapsuleOutline::Draw(const ShaderProgram& shader) {
    if (mMesh.Id() == 0) {
        mCreateGLObjects();
    } else if (mUploadPending) {
        // Same size as before: overwrite, no reallocation.
        mVertexBuffer.SetSubData(0, std::span<const Vector3>{mPoints});
        mUploadPending = false;
    }
    // Set at each draw, since a build may have changed the kind: 264 indices with touching lines,
    // 256 without.
    mMesh.SetCount(static_cast<GLsizei>(DrawnIndexCount()));
    shader.Draw(mMesh);
}

}  // namespace Plastivox
