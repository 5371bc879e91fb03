/*
 * Reads the modifier keys, testing for a context first because ImGui::GetIO needs one.
 */
#include "Tools/KeyModifiers.h"

#include <imgui.h>

namespace Plastivox {

bool ShiftHeld() { return ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().KeyShift; }

bool CtrlHeld() { return ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().KeyCtrl; }

}  // namespace Plastivox
