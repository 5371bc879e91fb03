/*
 * Builds a two-level tree of nulls in the shared Registry, replaces the selection, then processes
 * the changes before clearing SceneChanged.
 */
#include "NestedNullScene.h"

#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"

namespace Plastivox {

void FillNestedNullScene(int count, int selected) {
    NullItem* parent = nullptr;
    for (int i = 0; i < count; ++i) {
        auto* null = new NullItem(Registry::SceneRoot, "Null", Color4{1.0f}, Color4{1.0f});
        Registry::AddItem(null, false);
        // Index 0 opens a group, so parent is set before Reparent needs it; a count of 25 gives
        // parents 0, 10 and 20.
        if (i % 10 == 0) {
            parent = null;
            Registry::Expanded.insert(parent->Id);
        } else {
            Registry::Reparent(null, parent);
        }
    }
    Registry::Selection.clear();
    int picked = 0;
    for (const auto& [id, item] : Registry::Items) {
        if (picked++ >= selected) break;
        Registry::Selection.insert(id);
    }
    Registry::ProcessChanges();
    SceneChanged = false;
}

}  // namespace Plastivox
