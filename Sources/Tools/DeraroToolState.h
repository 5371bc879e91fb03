// DeraroToolState.h: the deraro tool's state shared with the scene model and the deraro layer.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace Plastivox {

// Mesh id -> id of its deraro layer; emptied by Registry::NewScene.
inline std::unordered_map<std::uint64_t, std::uint64_t> DeraroLayerByMesh;
// True while the deraro tool is active and playback is stopped. GUI thread writes only.
inline bool DeraroModeActive = false;

}  // namespace Plastivox
