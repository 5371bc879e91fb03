// CursorPositionStack.h: CursorPositionStack, saved ImGui cursor positions for drawing one widget
// over another.
#pragma once

#include <vector>

#include <imgui.h>

namespace Plastivox {

class CursorPositionStack {
public:
    // Saves the current cursor position (window coordinates).
    static void Push() { mPositions.push_back(ImGui::GetCursorPos()); }
    // Moves the cursor back to the last saved position and forgets it; nothing when empty.
    static void Pop() {
        if (mPositions.empty()) return;
        ImGui::SetCursorPos(mPositions.back());
        mPositions.pop_back();
    }
    static bool Empty() { return mPositions.empty(); }

private:
    static inline std::vector<ImVec2> mPositions;
};

}  // namespace Plastivox
