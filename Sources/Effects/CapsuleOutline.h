// CapsuleOutline.h: class Plastivox::CapsuleOutline, the tangent geometry and the wire outline of
// one shape of the transform effect's capsule falloff.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Core/Buffer.h"
#include "Core/Math.h"
#include "Core/Mesh.h"
#include "Core/ShaderProgram.h"

namespace Plastivox {

// A shape made of a start circle of radius r0 around (0, 0) and an end circle of radius r1
// around (0, L) in the profile plane (y along the capsule axis, x away from it), joined by the
// line that touches both; the capsule is this profile turned about the axis.
//
// The outline is drawn in the capsule frame's XY and ZY planes: the far arcs of both circles
// (33 points per arc and plane, 132 in all) and the four touching lines (points 132 to 139).
// When one circle contains the other there is no touching line ("nested"): the outline is then
// the larger circle alone in both planes and the touching lines are not drawn.
//
// The arrays have their final sizes from the constructor on (140 points, 264 indices); later
// builds overwrite the points in place. The GL objects are made by the first Draw (which needs
// a current context), so the outline can be built and tested without one.
class CapsuleOutline {
public:
    enum class Kind : std::int32_t { Nested = 0, Tangent = 1 };

    static constexpr std::uint32_t Segments = 32;
    static constexpr std::size_t PointCount = 4 * (Segments + 1) + 8;
    static constexpr std::size_t ArcIndexCount = 8 * Segments;
    static constexpr std::size_t TangentIndexCount = ArcIndexCount + 8;

    // Builds with (1, 1, 1). No GL call.
    CapsuleOutline();
    CapsuleOutline(const CapsuleOutline&) = delete;
    CapsuleOutline& operator=(const CapsuleOutline&) = delete;

    // Recomputes the kind and the points of contact and overwrites the outline's points.
    // Negative or non-finite values are the caller's to avoid (the falloff clamps them).
    void Build(float length, float startRadius, float endRadius);

    Kind GetKind() const { return mKind; }
    // P: contact of the touching line with the start circle, on the -x side of the profile
    // plane; Q: its contact with the end circle. A nested build leaves both as they were.
    const Vector2& TangentStart() const { return mTangentStart; }
    const Vector2& TangentEnd() const { return mTangentEnd; }

    std::span<const Vector3> Points() const { return mPoints; }
    std::span<const std::uint32_t> Indices() const { return mIndices; }
    // The indices drawn: the touching lines only when they exist.
    std::uint32_t DrawnIndexCount() const {
        return static_cast<std::uint32_t>(mKind == Kind::Tangent ? TangentIndexCount : ArcIndexCount);
    }

    // Draws the outline as lines with `shader`, uploading the points when a build changed them.
    // The first call makes the GL objects; it needs a current context.
    void Draw(const ShaderProgram& shader);

private:
    void mCreateGLObjects();

    // The vertex buffer is declared before the mesh that reads it, so the mesh goes first.
    Buffer mVertexBuffer{NoCreate};
    Buffer mIndexBuffer{NoCreate};
    Mesh mMesh{NoCreate};
    std::vector<std::uint32_t> mIndices;
    std::vector<Vector3> mPoints;
    std::uint32_t mSegments = 0;
    Vector2 mTangentStart{0.0f};
    Vector2 mTangentEnd{0.0f};
    Kind mKind = Kind::Nested;
    bool mUploadPending = true;
};

}  // namespace Plastivox
