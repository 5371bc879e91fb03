// TriangleMesh.h: struct TriangleMesh, an indexed triangle mesh as the generator builds, writes
// and renders it.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Math.h"

namespace Plastivox::Generator {

struct TriangleMesh {
    std::vector<Vector3> Positions;
    // Three indices per triangle, counter-clockwise seen from outside.
    std::vector<std::uint32_t> Triangles;

    std::size_t TriangleCount() const { return Triangles.size() / 3; }
};

}  // namespace Plastivox::Generator
