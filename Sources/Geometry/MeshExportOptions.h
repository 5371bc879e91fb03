// MeshExportOptions.h: struct Plastivox::MeshExportOptions, the per-vertex output transform that
// every mesh writer applies.
#pragma once

#include "Core/Math.h"

namespace Plastivox {

struct MeshExportOptions {
    // Write world-space positions: each position goes through Transformation (with the divide by w).
    bool WorldCoordinates = false;
    Matrix4 Transformation{1.0f};
    // Negate that axis after the transformation (a sign change: 0 becomes -0).
    bool FlipX = false;
    bool FlipY = false;
    bool FlipZ = false;

    Vector3 Apply(Vector3 p) const {
        if (WorldCoordinates) p = Math::TransformPoint(Transformation, p);
        if (FlipX) p.x = -p.x;
        if (FlipY) p.y = -p.y;
        if (FlipZ) p.z = -p.z;
        return p;
    }
};

}  // namespace Plastivox
