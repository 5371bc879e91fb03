// RayHit.h: struct Plastivox::RayHit, where a ray first hits a mesh.
#pragma once

#include <cstdint>

#include "Core/Math.h"

namespace Plastivox {

// All fields are in the space of the ray that was cast. Transform is the identity as the mesh's
// ray query returns it; consumers map Position through it.
struct RayHit {
    Vector3 Position{0.0f};   // origin + Distance * direction
    float Distance = 0.0f;    // ray parameter of the hit
    std::uint32_t Face = 0;   // index of the triangle hit
    Vector3 Normal{0.0f};     // unit normal of that triangle, from its corner order
    Matrix4 Transform{1.0f};
};

}  // namespace Plastivox
