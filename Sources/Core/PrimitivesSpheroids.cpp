// PrimitivesSpheroids.cpp: the solid spheroid family of Primitives.h (UV sphere, capsule,
// cylinder, cone), all built from the same rings-then-fans-and-bands scheme.

#include "Core/Primitives.h"

#include <cmath>

#include "Core/Assert.h"

namespace Plastivox::Primitives {
namespace {

// Appends vertex rings bottom to top and then the triangles between them. Angles within a ring
// start at +Z (theta = 0) and turn toward +X. With a seam every ring ends in a copy of its first
// vertex carrying u = 1, so the texture wraps without a jump; without one the last quad of a band
// wraps back to the ring start instead.
class SpheroidBuilder {
public:
    SpheroidBuilder(unsigned segments, Flags flags)
        : mSegments{segments},
          mTextureCoordinates{HasFlag(flags, Flags::TextureCoordinates)},
          mTangents{HasFlag(flags, Flags::Tangents)},
          mSeam{mTextureCoordinates || mTangents},
          mRingVertexCount{segments + (mSeam ? 1u : 0u)},
          mSegmentAngleIncrement{Constants::Tau / float(segments)} {}

    unsigned RingVertexCount() const { return mRingVertexCount; }

    // A pole or cap centre.
    void CapVertex(float y, float normalY, float textureV) {
        mAppend(Vector3{0.0f, y, 0.0f}, Vector3{0.0f, normalY, 0.0f}, Vector4{normalY > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f, 1.0f},
                Vector2{0.5f, textureV});
    }

    // Latitude rings of a unit hemisphere centred at (0, centerY, 0); ring i sits at the angle
    // startAngle + i * angleIncrement above the equator. The normal is the direction from the centre.
    void HemisphereRings(unsigned count, float centerY, float startAngle, float angleIncrement, float startV,
                         float vIncrement) {
        for (unsigned i = 0; i != count; ++i) {
            const float ringAngle = startAngle + float(i) * angleIncrement;
            const float radius = std::cos(ringAngle);
            const float height = std::sin(ringAngle);
            const float v = startV + float(i) * vIncrement;
            const std::size_t first = mMesh.Positions.size();
            for (unsigned j = 0; j != mSegments; ++j) {
                const float angle = float(j) * mSegmentAngleIncrement;
                const float s = std::sin(angle);
                const float c = std::cos(angle);
                mAppend(Vector3{radius * s, centerY + height, radius * c}, Vector3{radius * s, height, radius * c},
                        Vector4{c, 0.0f, -s, 1.0f}, Vector2{float(j) / float(mSegments), v});
            }
            mSeamCopy(first, v);
        }
    }

    // Rings of a straight (cylinder) or slanted (cone) side: the profile point starts at
    // (radius 1, startY) and moves by `increment` per ring. The point is accumulated by float
    // addition ring after ring, which is why a cylinder's top ring can miss its end by an ulp
    // and a cone's apex ring is not at exactly radius 0.
    void CylinderRings(unsigned count, float startY, Vector2 increment, float startV, float vIncrement) {
        // The outward profile normal: the negated, normalized perpendicular (-dy, dx) of the
        // increment, normalized as v * (1 / length).
        // A zero step (a cylinder or capsule of half length 0) has no direction; its side is then
        // taken as vertical, so the normals stay radial instead of becoming NaN.
        const Vector2 perpendicular{-increment.y, increment.x};
        const float lengthSquared = perpendicular.x * perpendicular.x + perpendicular.y * perpendicular.y;
        Vector2 normal{1.0f, -0.0f};
        if (lengthSquared > 0.0f) {
            const float inverseLength = 1.0f / std::sqrt(lengthSquared);
            normal = Vector2{-(perpendicular.x * inverseLength), -(perpendicular.y * inverseLength)};
        }
        Vector2 base{1.0f, startY};
        for (unsigned i = 0; i != count; ++i) {
            const float v = startV + float(i) * vIncrement;
            const std::size_t first = mMesh.Positions.size();
            for (unsigned j = 0; j != mSegments; ++j) {
                const float angle = float(j) * mSegmentAngleIncrement;
                const float s = std::sin(angle);
                const float c = std::cos(angle);
                mAppend(Vector3{base.x * s, base.y, base.x * c}, Vector3{normal.x * s, normal.y, normal.x * c},
                        Vector4{c, 0.0f, -s, 1.0f}, Vector2{float(j) / float(mSegments), v});
            }
            mSeamCopy(first, v);
            base.x = base.x + increment.x;
            base.y = base.y + increment.y;
        }
    }

    // The rim of a flat cap at height y, all vertices with the cap's normal.
    void CapRing(float y, float textureV, const Vector3& normal) {
        const std::size_t first = mMesh.Positions.size();
        for (unsigned j = 0; j != mSegments; ++j) {
            const float angle = float(j) * mSegmentAngleIncrement;
            const float s = std::sin(angle);
            const float c = std::cos(angle);
            mAppend(Vector3{s, y, c}, normal, Vector4{c, 0.0f, -s, 1.0f}, Vector2{float(j) / float(mSegments), textureV});
        }
        mSeamCopy(first, textureV);
    }

    // Triangles from vertex 0 (the bottom centre) to the ring that follows it.
    void BottomFan() {
        for (unsigned j = 0; j != mSegments; ++j) {
            const unsigned next = (j != mSegments - 1 || mSeam) ? j + 2 : 1;
            mTriangle(0, next, j + 1);
        }
    }

    // `count` bands of two triangles per segment between consecutive rings, the first ring
    // starting at vertex `offset`.
    void Bands(unsigned count, unsigned offset) {
        for (unsigned i = 0; i != count; ++i) {
            for (unsigned j = 0; j != mSegments; ++j) {
                const unsigned bottomLeft = offset + i * mRingVertexCount + j;
                const unsigned bottomRight = (j != mSegments - 1 || mSeam) ? bottomLeft + 1 : offset + i * mSegments;
                const unsigned topLeft = bottomLeft + mRingVertexCount;
                const unsigned topRight = bottomRight + mRingVertexCount;
                mTriangle(bottomLeft, bottomRight, topRight);
                mTriangle(bottomLeft, topRight, topLeft);
            }
        }
    }

    // Triangles from the last ring to the last vertex (the top centre); call after all vertices.
    void TopFan() {
        const unsigned vertexCount = unsigned(mMesh.Positions.size());
        for (unsigned j = 0; j != mSegments; ++j) {
            const unsigned left = vertexCount - mRingVertexCount - 1 + j;
            const unsigned right =
                (j != mSegments - 1 || mSeam) ? vertexCount - mRingVertexCount + j : vertexCount - mSegments - 1;
            mTriangle(left, right, vertexCount - 1);
        }
    }

    MeshData Finish() {
        mMesh.Primitive = MeshPrimitive::Triangles;
        mMesh.IndexType = MeshIndexType::UnsignedInt;
        return std::move(mMesh);
    }

private:
    void mAppend(const Vector3& position, const Vector3& normal, const Vector4& tangent, const Vector2& textureCoordinates) {
        mMesh.Positions.push_back(position);
        mMesh.Normals.push_back(normal);
        if (mTangents)
            mMesh.Tangents.push_back(tangent);
        if (mTextureCoordinates)
            mMesh.TextureCoordinates.push_back(textureCoordinates);
    }

    // Closes a ring that started at vertex `first` with a bit-exact copy of that vertex, u = 1.
    void mSeamCopy(std::size_t first, float textureV) {
        if (!mSeam)
            return;
        mMesh.Positions.push_back(mMesh.Positions[first]);
        mMesh.Normals.push_back(mMesh.Normals[first]);
        if (mTangents)
            mMesh.Tangents.push_back(mMesh.Tangents[first]);
        if (mTextureCoordinates)
            mMesh.TextureCoordinates.push_back(Vector2{1.0f, textureV});
    }

    void mTriangle(unsigned a, unsigned b, unsigned c) {
        mMesh.Indices.push_back(a);
        mMesh.Indices.push_back(b);
        mMesh.Indices.push_back(c);
    }

    unsigned mSegments;
    bool mTextureCoordinates;
    bool mTangents;
    bool mSeam;
    unsigned mRingVertexCount;
    float mSegmentAngleIncrement;
    MeshData mMesh;
};

// a / b, or 0 when b is 0: the texture-coordinate step of a side of zero length, which would
// otherwise be 0 / 0.
float StepOrZero(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

}  // namespace

MeshData UVSphereSolid(unsigned rings, unsigned segments, Flags flags) {
    PLASTIVOX_ASSERT(rings >= 2, "Primitives::UVSphereSolid(): expected at least 2 rings, got {}", rings);
    PLASTIVOX_ASSERT(segments >= 3, "Primitives::UVSphereSolid(): expected at least 3 segments, got {}", segments);

    SpheroidBuilder sphere{segments, flags};
    const float vIncrement = 1.0f / float(rings);
    const float ringAngleIncrement = Constants::Pi / float(rings);

    sphere.CapVertex(-1.0f, -1.0f, 0.0f);
    sphere.HemisphereRings(rings - 1, 0.0f, -Constants::PiHalf + ringAngleIncrement, ringAngleIncrement, vIncrement,
                           vIncrement);
    sphere.CapVertex(1.0f, 1.0f, 1.0f);

    sphere.BottomFan();
    sphere.Bands(rings - 2, 1);
    sphere.TopFan();
    return sphere.Finish();
}

MeshData Capsule3DSolid(unsigned hemisphereRings, unsigned cylinderRings, unsigned segments, float halfLength, Flags flags) {
    PLASTIVOX_ASSERT(hemisphereRings >= 1, "Primitives::Capsule3DSolid(): expected at least 1 hemisphere ring, got {}",
                     hemisphereRings);
    PLASTIVOX_ASSERT(cylinderRings >= 1, "Primitives::Capsule3DSolid(): expected at least 1 cylinder ring, got {}",
                     cylinderRings);
    PLASTIVOX_ASSERT(segments >= 3, "Primitives::Capsule3DSolid(): expected at least 3 segments, got {}", segments);

    SpheroidBuilder capsule{segments, flags};
    const float height = 2.0f + 2.0f * halfLength;
    const float hemisphereVIncrement = 1.0f / (float(hemisphereRings) * height);
    const float hemisphereAngleIncrement = Constants::PiHalf / float(hemisphereRings);

    capsule.CapVertex(-height / 2.0f, -1.0f, 0.0f);
    // The bottom hemisphere without its pole and its equator: the equator is the cylinder's
    // first ring, shared rather than duplicated (same normal on both sides).
    capsule.HemisphereRings(hemisphereRings - 1, -halfLength, -Constants::PiHalf + hemisphereAngleIncrement,
                            hemisphereAngleIncrement, hemisphereVIncrement, hemisphereVIncrement);
    capsule.CylinderRings(cylinderRings + 1, -halfLength, Vector2{0.0f, 2.0f * halfLength / float(cylinderRings)},
                          1.0f / height, 2.0f * halfLength / (float(cylinderRings) * height));
    capsule.HemisphereRings(hemisphereRings - 1, halfLength, hemisphereAngleIncrement, hemisphereAngleIncrement,
                            (1.0f + 2.0f * halfLength) / height + hemisphereVIncrement, hemisphereVIncrement);
    capsule.CapVertex(height / 2.0f, 1.0f, 1.0f);

    capsule.BottomFan();
    capsule.Bands(hemisphereRings * 2 - 2 + cylinderRings, 1);
    capsule.TopFan();
    return capsule.Finish();
}

MeshData CylinderSolid(unsigned rings, unsigned segments, float halfLength, Flags flags) {
    PLASTIVOX_ASSERT(rings >= 1, "Primitives::CylinderSolid(): expected at least 1 ring, got {}", rings);
    PLASTIVOX_ASSERT(segments >= 3, "Primitives::CylinderSolid(): expected at least 3 segments, got {}", segments);

    SpheroidBuilder cylinder{segments, flags};
    const bool caps = HasFlag(flags, Flags::CapEnds);
    const float length = 2.0f * halfLength;
    const float capV = caps ? 1.0f / (length + 2.0f) : 0.0f;

    if (caps) {
        cylinder.CapVertex(-halfLength, -1.0f, 0.0f);
        cylinder.CapRing(-halfLength, capV, Vector3{0.0f, -1.0f, 0.0f});
    }
    cylinder.CylinderRings(rings + 1, -halfLength, Vector2{0.0f, length / float(rings)}, capV,
                           StepOrZero(length, float(rings) * (caps ? length + 2.0f : length)));
    if (caps) {
        cylinder.CapRing(halfLength, 1.0f - capV, Vector3{0.0f, 1.0f, 0.0f});
        cylinder.CapVertex(halfLength, 1.0f, 1.0f);
    }

    if (caps)
        cylinder.BottomFan();
    cylinder.Bands(rings, caps ? 1 + cylinder.RingVertexCount() : 0);
    if (caps)
        cylinder.TopFan();
    return cylinder.Finish();
}

MeshData ConeSolid(unsigned rings, unsigned segments, float halfLength, Flags flags) {
    PLASTIVOX_ASSERT(rings >= 1, "Primitives::ConeSolid(): expected at least 1 ring, got {}", rings);
    PLASTIVOX_ASSERT(segments >= 3, "Primitives::ConeSolid(): expected at least 3 segments, got {}", segments);

    SpheroidBuilder cone{segments, flags};
    const bool cap = HasFlag(flags, Flags::CapEnd);
    const float length = 2.0f * halfLength;
    const float capV = cap ? 1.0f / (length + 1.0f) : 0.0f;

    if (cap) {
        cone.CapVertex(-halfLength, -1.0f, 0.0f);
        cone.CapRing(-halfLength, capV, Vector3{0.0f, -1.0f, 0.0f});
    }
    // The radius shrinks by 1/rings per ring, so the last ring is the apex ring.
    cone.CylinderRings(rings + 1, -halfLength, Vector2{-1.0f / float(rings), length / float(rings)}, capV,
                       StepOrZero(length, float(rings) * (cap ? length + 1.0f : length)));

    if (cap)
        cone.BottomFan();
    cone.Bands(rings, cap ? 1 + cone.RingVertexCount() : 0);
    return cone.Finish();
}

}  // namespace Plastivox::Primitives
