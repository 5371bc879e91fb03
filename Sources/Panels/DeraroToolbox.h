// DeraroToolbox.h: DeraroToolbox, the window that picks the brush of the deraro layer, shown only
// while the deraro tool is active.
#pragma once

namespace Plastivox {

class DeraroToolbox {
public:
    // Inside an ImGui frame, once per frame; draws nothing under another tool.
    static void Draw();
};

}  // namespace Plastivox
