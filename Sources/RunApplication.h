// RunApplication.h: RunApplication, the body of the program's entry function.
#pragma once

namespace Plastivox {

// Builds the application object and the main window, runs the event loop and tears everything
// down. Returns the process exit code: 0 after a normal close, 1 without a usable OpenGL 4.6
// context, 2 when a start-up file cannot be opened.
int RunApplication(int argc, char** argv);

}  // namespace Plastivox
