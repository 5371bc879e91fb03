// ItemClassRegistry.h: ItemClassRegistry, the item classes by class name, and RegisterItemClass,
// which fills it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "SceneFile/ItemFactory.h"

namespace Plastivox {

// A scene file names each item's class; the reader finds the class's factory here. Filled once at
// start-up (RegisterItemClasses) and only read afterwards; GUI thread only. Names are compared as
// whole byte strings, case included.
class ItemClassRegistry {
public:
    // The factory of that class, or null when no class of that name is registered.
    static const ItemFactory* Find(std::string_view className);
    static std::size_t Size() { return mFactories.size(); }
    // The class names in the order they were registered (the reader, the writer's tests and the
    // fuzzing corpus take the class list from here).
    static const std::vector<std::string>& ClassNames() { return mOrder; }

private:
    friend void RegisterItemClass(const char* className, ItemFactory factory);

    // 32-bit FNV-1 over the bytes of the name.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept {
            std::uint32_t hash = 2166136261u;
            for (const char byte : name) {
                hash *= 16777619u;
                hash ^= static_cast<unsigned char>(byte);
            }
            return hash;
        }
    };

    static inline std::unordered_map<std::string, ItemFactory, NameHash, std::equal_to<>> mFactories;
    static inline std::vector<std::string> mOrder;
};

// Adds the class under a copy of the name. When that name is registered already, the new
// factory is dropped: the first registration of a name wins. Reports nothing.
void RegisterItemClass(const char* className, ItemFactory factory);

}  // namespace Plastivox
