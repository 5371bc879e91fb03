// AutoKey.h: AutoKey, the automatic-keying switch shared by the tools and the panels.
#pragma once

namespace Plastivox {

// While true, an edit of an attribute that has an animation track re-keys it at the current
// frame (ReplaceKeyframe). On at start-up. GUI thread only.
inline bool AutoKey = true;

}  // namespace Plastivox
