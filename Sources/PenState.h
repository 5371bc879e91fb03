// PenState.h: the pen state the tablet events keep (the deraro brush reads it).
#pragma once

namespace Plastivox {

// The pen is near the tablet / touching it; its pressure 0 to 1 from the last tablet event.
inline bool PenInProximity = false;
inline bool PenDown = false;
inline float PenPressure = 0.0f;

}  // namespace Plastivox
