// Settings.h: Settings, the program's persistent settings store.
#pragma once

class QSettings;

namespace Plastivox {

// Organisation "VELM", application "Plastivox". Made by the main window's constructor and
// deleted (written out) by its destructor; null outside.
inline QSettings* Settings = nullptr;

}  // namespace Plastivox
