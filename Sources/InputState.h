// InputState.h: the input the handlers store for the next frame: the last key press and
// release, and the pen state.
#pragma once

#include <optional>

#include <QKeyEvent>

namespace Plastivox {

// Copies of the last key events ImGui did not take; the next frame reads them and drops them
// at its end. GUI thread only.
inline std::optional<QKeyEvent> LastKeyPress;
inline std::optional<QKeyEvent> LastKeyRelease;
// Whether ImGui was taking text input when LastKeyPress arrived: a letter typed into a field
// must not also trigger its shortcut.
inline bool LastKeyPressDuringTextInput = false;

inline bool PenInProximity = false;
inline bool PenDown = false;
// The last stored pen pressure, 0 to 1; meaningful only while PenInProximity.
inline float PenPressure = 0.0f;

// The pressure a brush uses: the pen's while it is in proximity, else full (a mouse).
inline float BrushPressure() { return PenInProximity ? PenPressure : 1.0f; }

}  // namespace Plastivox
