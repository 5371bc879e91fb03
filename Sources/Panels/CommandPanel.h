// CommandPanel.h: CommandPanel, the "Command Panel" window through which the user creates scenes,
// materials, imported items, nulls, deform stacks and effects, and exports the selected mesh.
#pragma once

namespace Plastivox {

class AppWindow;

class CommandPanel {
public:
    // Inside an ImGui frame, once per frame.
    static void Draw(AppWindow& window);
};

}  // namespace Plastivox
