// KeyModifiers.h: the Shift and Ctrl state the tools read, from the interface library's
// keyboard state of the current frame.
#pragma once

namespace Plastivox {

// Both are up when no interface context exists (the model driven without a window).
bool ShiftHeld();
bool CtrlHeld();

}  // namespace Plastivox
