// KeyModes.h: KeyModes, the interpolation modes that the animation editor's interpolation menu
// gives the selected keys.
#pragma once

#include <optional>

namespace Plastivox {

// An empty side is left as it is.
struct KeyModes {
    std::optional<int> EaseIn;
    std::optional<int> EaseOut;
};

}  // namespace Plastivox
