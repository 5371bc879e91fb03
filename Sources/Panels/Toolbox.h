// Toolbox.h: Toolbox, the window that picks the active viewport tool with icon buttons and the
// keys Q, W, E, R and S.
#pragma once

namespace Plastivox {

class AbstractTool;

class Toolbox {
public:
    // Inside an ImGui frame, once per frame.
    static void Draw();
    // The side of a tool or brush button: the frame height of the 34-pixel light icon font.
    static float ButtonSide();
    // The size of a window holding `count` buttons of side `side` on one row.
    static void SetNextWindowSizeFor(int count, float side);
    // Activates the tool, asking the deraro tool first whether it can work on the selection.
    static void Activate(AbstractTool& tool);
};

}  // namespace Plastivox
