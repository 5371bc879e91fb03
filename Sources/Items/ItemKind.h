// ItemKind.h: the kind code every item class reports; the registry keeps items by kind.
#pragma once

#include <cstdint>

namespace Plastivox {

// A 16-bit code; 0 and 8 are unused. Bone, SDF and Spline have no item class (the outliner only
// has icon labels for them).
enum class ItemKind : std::uint16_t {
    None = 0,
    Bone = 1,
    Camera = 2,
    Effect = 3,
    DeformEffect = 3,
    Stack = 4,
    DeformStack = 4,
    Environment = 5,
    Grid = 6,
    Image = 7,
    Mesh = 9,
    Null = 10,
    SDF = 11,
    Spline = 12,
    Volumetric = 13,
    NoiseGenerator = 14,
    Material = 15,
    PBRMaterial = 16,
    MatCapMaterial = 17,
};

}  // namespace Plastivox
