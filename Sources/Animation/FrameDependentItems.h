// FrameDependentItems.h: the ids of items that must update whenever the animation frame changes.
#pragma once

#include "Items/IdSet.h"

namespace Plastivox {

// Inserting a present id changes nothing; Registry::DeleteItems erases deleted items' ids.
inline IdSet FrameDependentItems;

// Registry::SetDirty for every id of FrameDependentItems, in order, that still names a
// registered SceneItem.
void SetFrameDependentItemsDirty();

}  // namespace Plastivox
