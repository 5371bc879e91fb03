// RegisterItemClasses.h: RegisterItemClasses, the registration of every item class that a scene
// file can name.
#pragma once

namespace Plastivox {

// Registers the item classes in their fixed order. Called by the main window's constructor before
// anything else, and by tests; calling it again changes nothing (the first registration wins).
void RegisterItemClasses();

}  // namespace Plastivox
