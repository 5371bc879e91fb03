// DeraroToolState.h: the deraro tool's state shared with the scene model and the deraro layer.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace Plastivox {

// Mesh id -> id of its deraro layer; emptied by Registry::NewScene.
inline std::unordered_map<std::uint64_t, std::uint64_t> DeraroLayerByMesh;
// True while the deraro tool is active and playback is stopped. GUI thread writes only.
inline bool DeraroModeActive = false;

// The deraro tool's current brush settings; a new deraro layer starts with them.
inline float BrushRadius = 50.0f;
inline float BrushHardness = 0.0f;
inline float BrushStrength = 0.5f;
inline float BrushSpacing = 0.2f;

}  // namespace Plastivox
