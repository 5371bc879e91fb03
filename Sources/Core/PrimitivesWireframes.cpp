// PrimitivesWireframes.cpp: the wireframe spheroid family of Primitives.h (UV sphere, capsule,
// cylinder, cone) and the grid.

#include "Core/Primitives.h"

#include <cmath>

#include "Core/Assert.h"

namespace Plastivox::Primitives {
namespace {

// Appends wireframe pieces bottom to top. Rings are stored interleaved by quadrant: the first
// four vertices of a ring are its +Z, +X, -Z, -X points, then the next step in each quadrant,
// and so on. That puts the four cardinal points at the start of every ring, which is where the
// meridian lines of the hemispheres and the side lines of the cylinder attach.
class WireframeSpheroidBuilder {
public:
    // quarterSegments: ring vertices per quadrant (segments / 4).
    explicit WireframeSpheroidBuilder(unsigned quarterSegments) : mQuarterSegments{quarterSegments} {}

    // Must come first: the bottom pole at (0, endY - 1, 0) and `rings` - 1 meridian quadruples up
    // to (excluding) the equator at endY, each joined to the next four vertices appended.
    void BottomHemisphere(float endY, unsigned rings) {
        mMesh.Positions.push_back(Vector3{0.0f, endY - 1.0f, 0.0f});
        for (unsigned q = 0; q != 4; ++q)
            mLine(0, q + 1);
        const float angleIncrement = Constants::PiHalf / float(rings);
        for (unsigned k = 1; k < rings; ++k) {
            const float angle = float(k) * angleIncrement;
            const float s = std::sin(angle);
            const float c = std::cos(angle);
            mMesh.Positions.push_back(Vector3{0.0f, endY - c, s});
            mMesh.Positions.push_back(Vector3{s, endY - c, 0.0f});
            mMesh.Positions.push_back(Vector3{0.0f, endY - c, -s});
            mMesh.Positions.push_back(Vector3{-s, endY - c, 0.0f});
            const unsigned count = mCount();
            for (unsigned q = 0; q != 4; ++q)
                mLine(count - 4 + q, count + q);
        }
    }

    // A horizontal circle at height y.
    void Ring(float y) {
        const float angleIncrement = Constants::PiHalf / float(mQuarterSegments);
        for (unsigned j = 0; j != mQuarterSegments; ++j) {
            for (unsigned q = 0; q != 4; ++q) {
                const float angle = float(q) * Constants::PiHalf + float(j) * angleIncrement;
                if (j != 0)
                    mLine(mCount() - 4, mCount());
                mMesh.Positions.push_back(Vector3{std::sin(angle), y, std::cos(angle)});
            }
        }
        const unsigned count = mCount();
        for (unsigned q = 0; q != 4; ++q)
            mLine(count - 4 + q, count - 4 * mQuarterSegments + (q + 1) % 4);
    }

    // The four side lines from the last ring's cardinal points to those of the ring that follows.
    void Cylinder() {
        const unsigned count = mCount();
        for (unsigned q = 0; q != 4; ++q)
            mLine(count - 4 * mQuarterSegments + q, count + q);
    }

    // Meridian quadruples above a ring at startY, then the top pole at (0, startY + 1, 0).
    void TopHemisphere(float startY, unsigned rings) {
        if (rings > 1) {
            const unsigned count = mCount();
            for (unsigned q = 0; q != 4; ++q)
                mLine(count - 4 * mQuarterSegments + q, count + q);
        }
        const float angleIncrement = Constants::PiHalf / float(rings);
        for (unsigned k = 1; k < rings; ++k) {
            const float angle = float(k) * angleIncrement;
            const float s = std::sin(angle);
            const float c = std::cos(angle);
            if (k != 1) {
                const unsigned count = mCount();
                for (unsigned q = 0; q != 4; ++q)
                    mLine(count - 4 + q, count + q);
            }
            mMesh.Positions.push_back(Vector3{0.0f, startY + s, c});
            mMesh.Positions.push_back(Vector3{c, startY + s, 0.0f});
            mMesh.Positions.push_back(Vector3{0.0f, startY + s, -c});
            mMesh.Positions.push_back(Vector3{-c, startY + s, 0.0f});
        }
        mMesh.Positions.push_back(Vector3{0.0f, startY + 1.0f, 0.0f});
        const unsigned count = mCount();
        // Join the pole to the last meridian quadruple, or straight to the ring's cardinal
        // points when there is none.
        for (unsigned q = 0; q != 4; ++q) {
            if (rings > 1)
                mLine(count - 5 + q, count - 1);
            else
                mLine(count - 4 * mQuarterSegments - 1 + q, count - 1);
        }
    }

    MeshData Finish() {
        mMesh.Primitive = MeshPrimitive::Lines;
        mMesh.IndexType = MeshIndexType::UnsignedInt;
        return std::move(mMesh);
    }

private:
    unsigned mCount() const { return unsigned(mMesh.Positions.size()); }

    void mLine(unsigned a, unsigned b) {
        mMesh.Indices.push_back(a);
        mMesh.Indices.push_back(b);
    }

    unsigned mQuarterSegments;
    MeshData mMesh;
};

}  // namespace

MeshData UVSphereWireframe(unsigned rings, unsigned segments) {
    PLASTIVOX_ASSERT(rings >= 2 && rings % 2 == 0,
                     "Primitives::UVSphereWireframe(): expected an even number of rings, at least 2, got {}", rings);
    PLASTIVOX_ASSERT(segments >= 4 && segments % 4 == 0,
                     "Primitives::UVSphereWireframe(): expected a multiple of 4 segments, at least 4, got {}", segments);

    WireframeSpheroidBuilder sphere{segments / 4};
    sphere.BottomHemisphere(0.0f, rings / 2);
    sphere.Ring(0.0f);
    sphere.TopHemisphere(0.0f, rings / 2);
    return sphere.Finish();
}

MeshData Capsule3DWireframe(unsigned hemisphereRings, unsigned cylinderRings, unsigned segments, float halfLength) {
    PLASTIVOX_ASSERT(hemisphereRings >= 1, "Primitives::Capsule3DWireframe(): expected at least 1 hemisphere ring, got {}",
                     hemisphereRings);
    PLASTIVOX_ASSERT(cylinderRings >= 1, "Primitives::Capsule3DWireframe(): expected at least 1 cylinder ring, got {}",
                     cylinderRings);
    PLASTIVOX_ASSERT(segments >= 4 && segments % 4 == 0,
                     "Primitives::Capsule3DWireframe(): expected a multiple of 4 segments, at least 4, got {}", segments);

    WireframeSpheroidBuilder capsule{segments / 4};
    // Ring heights are multiplied out, not accumulated (unlike the solid capsule).
    const float increment = 2.0f * halfLength / float(cylinderRings);
    capsule.BottomHemisphere(-halfLength, hemisphereRings);
    capsule.Ring(-halfLength);
    for (unsigned i = 0; i != cylinderRings; ++i) {
        capsule.Cylinder();
        capsule.Ring(-halfLength + float(i + 1) * increment);
    }
    capsule.TopHemisphere(halfLength, hemisphereRings);
    return capsule.Finish();
}

MeshData CylinderWireframe(unsigned rings, unsigned segments, float halfLength) {
    PLASTIVOX_ASSERT(rings >= 1, "Primitives::CylinderWireframe(): expected at least 1 ring, got {}", rings);
    PLASTIVOX_ASSERT(segments >= 4 && segments % 4 == 0,
                     "Primitives::CylinderWireframe(): expected a multiple of 4 segments, at least 4, got {}", segments);

    WireframeSpheroidBuilder cylinder{segments / 4};
    const float increment = 2.0f * halfLength / float(rings);
    cylinder.Ring(-halfLength);
    for (unsigned i = 0; i != rings; ++i) {
        cylinder.Cylinder();
        cylinder.Ring(-halfLength + float(i + 1) * increment);
    }
    return cylinder.Finish();
}

MeshData ConeWireframe(unsigned segments, float halfLength) {
    PLASTIVOX_ASSERT(segments >= 4 && segments % 4 == 0,
                     "Primitives::ConeWireframe(): expected a multiple of 4 segments, at least 4, got {}", segments);

    WireframeSpheroidBuilder cone{segments / 4};
    cone.Ring(-halfLength);
    // A one-ring "hemisphere" is just the apex, one unit above its base height.
    cone.TopHemisphere(halfLength - 1.0f, 1);
    return cone.Finish();
}

MeshData Grid3DWireframe(const Vector2i& subdivisions) {
    PLASTIVOX_ASSERT(subdivisions.x >= 0 && subdivisions.y >= 0,
                     "Primitives::Grid3DWireframe(): expected non-negative subdivisions, got ({}, {})", subdivisions.x,
                     subdivisions.y);

    const int columns = subdivisions.x + 2;
    const int rows = subdivisions.y + 2;
    const float faceColumns = float(subdivisions.x + 1);
    const float faceRows = float(subdivisions.y + 1);

    MeshData mesh;
    mesh.Primitive = MeshPrimitive::Lines;
    mesh.IndexType = MeshIndexType::UnsignedInt;
    mesh.Positions.reserve(std::size_t(columns) * std::size_t(rows));
    for (int y = 0; y != rows; ++y)
        for (int x = 0; x != columns; ++x)
            mesh.Positions.push_back(Vector3{float(x) / faceColumns * 2.0f - 1.0f, float(y) / faceRows * 2.0f - 1.0f, 0.0f});

    for (int y = 0; y != rows; ++y) {
        for (int x = 0; x != columns; ++x) {
            const auto vertex = std::uint32_t(y * columns + x);
            if (x != columns - 1) {
                mesh.Indices.push_back(vertex);
                mesh.Indices.push_back(vertex + 1);
            }
            if (y != rows - 1) {
                mesh.Indices.push_back(vertex);
                mesh.Indices.push_back(vertex + std::uint32_t(columns));
            }
        }
    }
    return mesh;
}

}  // namespace Plastivox::Primitives
