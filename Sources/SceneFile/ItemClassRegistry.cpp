/*
 * Pairs a hash map for lookup with a vector that keeps registration order.
 */
#include "SceneFile/ItemClassRegistry.h"

#include <utility>

namespace Plastivox {

const ItemFactory* ItemClassRegistry::Find(std::string_view className) {
    const auto found = mFactories.find(className);
    // The pointer survives later registrations, because unordered_map does not move its elements
    // when it grows.
    return found == mFactories.end() ? nullptr : &found->second;
}

void RegisterItemClass(const char* className, ItemFactory factory) {
    if (!className || !factory) return;
    const auto [entry, inserted] = ItemClassRegistry::mFactories.try_emplace(className, std::move(factory));
    if (inserted) ItemClassRegistry::mOrder.push_back(entry->first);
}

}  // namespace Plastivox
