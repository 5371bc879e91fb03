#include "Animation/FrameDependentItems.h"

#include "Items/Registry.h"

namespace Plastivox {

void SetFrameDependentItemsDirty() {
    // SetDirty ignores ids of items that no longer exist.
    for (const std::uint64_t id : FrameDependentItems)
        if (Registry::FindSceneItem(id)) Registry::SetDirty(id);
}

}  // namespace Plastivox
