// FirstSelectedItem.h: FirstSelectedItem, the item the menu entries and command-panel buttons
// test and act on.
#pragma once

#include "Items/Registry.h"
#include "Items/SceneItem.h"

namespace Plastivox {

// The registered item whose id stands first in the selection, or null.
inline SceneItem* FirstSelectedItem() {
    if (Registry::Selection.empty()) return nullptr;
    return Registry::FindSceneItem(*Registry::Selection.begin());
}

// The first selected item when it is a T (a subclass counts), else null.
template <class T>
T* FirstSelected() {
    return dynamic_cast<T*>(FirstSelectedItem());
}

}  // namespace Plastivox
