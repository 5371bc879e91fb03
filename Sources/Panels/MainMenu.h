// MainMenu.h: MainMenu, the main menu bar: "File", "Edit" and "Starter Objects".
#pragma once

namespace Plastivox {

class AppWindow;

class MainMenu {
public:
    // The first drawing step of the frame, before any window.
    static void Draw(AppWindow& window);
};

}  // namespace Plastivox
