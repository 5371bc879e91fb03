// DeraroToolState.h: the deraro tool's state shared with the scene model, the deraro layer, the
// panels and the overlay: the layer of each mesh, the mode flag, the brush globals and the
// stroke state.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "Core/Math.h"

namespace Plastivox {

// Mesh id -> id of its deraro layer; emptied by Registry::NewScene.
inline std::unordered_map<std::uint64_t, std::uint64_t> DeraroLayerByMesh;
// True while the deraro tool is active and playback is stopped. GUI thread writes only.
inline bool DeraroModeActive = false;

// The deraro tool's current brush settings; a new deraro layer starts with them.
inline float BrushRadius = 50.0f;   // screen pixels
inline float BrushHardness = 0.0f;  // 0 to 1
inline float BrushStrength = 0.5f;  // 0 to 1
inline float BrushSpacing = 0.2f;   // fraction of the world radius between dabs
// Where the brush is, in the mesh's local space, and its radius there.
inline float BrushWorldRadius = 0.0f;
inline Vector3 BrushPosition{0.0f};
inline Vector3 BrushNormal{0.0f};

// The stroke in progress. A disengaged optional still has a value, which is read (the value of
// the last stroke that set it).
template <typename T>
struct StrokeValue {
    T Value{};
    bool Engaged = false;

    StrokeValue& operator=(const T& value) {
        Value = value;
        Engaged = true;
        return *this;
    }
    void Reset() { Engaged = false; }
};

struct DeraroStrokeState {
    StrokeValue<Vector3> PrevBrushPosition;  // brush position at the start of the stroke
    StrokeValue<Vector3> PrevBrushNormal;    // brush normal at the start of the stroke
    StrokeValue<Vector3> LastDabPosition;
    StrokeValue<Vector3> LastDabNormal;
    StrokeValue<float> LastDabRadius;
    StrokeValue<float> LastDabStrength;
    float DabSpacing = 0.0f;   // path length between dabs
    float DabStrength = 0.0f;  // strength of one dab
    Vector3 StrokeDelta{0.0f};
    float StrokeDistance = 0.0f;
    Vector3 GrabDelta{0.0f};
    float GrabDistance = 0.0f;

    // Disengages the six optional fields (the mesh was left, or the stroke ended).
    void Disengage() {
        PrevBrushPosition.Reset();
        PrevBrushNormal.Reset();
        LastDabPosition.Reset();
        LastDabNormal.Reset();
        LastDabRadius.Reset();
        LastDabStrength.Reset();
    }
};

inline DeraroStrokeState StrokeState;

}  // namespace Plastivox
