// ItemKind.h: the kind code every item class reports; the registry keeps items by kind.
#pragma once

namespace Plastivox {

enum class ItemKind : int {
    None = 0,
    Camera = 2,
    DeformEffect = 3,
    DeformStack = 4,
    Environment = 5,
    Grid = 6,
    Image = 7,
    Mesh = 9,
    Null = 10,
    Volumetric = 13,
    NoiseGenerator = 14,
    Material = 15,
    PBRMaterial = 16,
    MatCapMaterial = 17,
};

}  // namespace Plastivox
