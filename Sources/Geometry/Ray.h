// Ray.h: struct Plastivox::Ray, a ray given by its origin and direction.
#pragma once

#include "Core/Math.h"

namespace Plastivox {

// The direction need not be of unit length: distances along the ray are measured in multiples of
// it, so a ray taken into a scaled item's local space measures in that space's units.
struct Ray {
    Vector3 Origin{0.0f};
    Vector3 Direction{0.0f};
};

}  // namespace Plastivox
