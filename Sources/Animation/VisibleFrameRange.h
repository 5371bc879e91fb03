// VisibleFrameRange.h: the animation editor's visible frame range.
#pragma once

#include <utility>

namespace Plastivox {

// {first, last} frame shown by the dope sheet; starts as the player's {StartFrame, EndFrame}.
// GUI thread only.
inline std::pair<int, int> VisibleFrameRange{0, 120};

}  // namespace Plastivox
