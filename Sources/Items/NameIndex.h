// NameIndex.h: NameIndex, the names of the registered items counted so that a unique name is
// found without walking the scene, and the items of each name in the order they were counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

namespace Plastivox {

class SceneItem;

// Counts every exact name, and for every base name the suffixes " (n)" in use after it, with the
// smallest free n kept at hand. "Cube (1) (2)" counts as suffix 2 of "Cube (1)" only: a name
// "<base> (n)" has exactly one base, so each name is one entry. Only suffixes as fmt writes them
// count ("(0)", "(01)" and numbers beyond 64 bits do not).
class NameIndex {
public:
    // Counts item under name, in place of the name it was counted under before, if any.
    void Set(const SceneItem* item, const std::string& name);
    // Stops counting item; nothing when it is not counted.
    void Erase(const SceneItem* item);
    void Clear();

    bool Contains(const SceneItem* item) const { return mNameOf.contains(item); }
    std::size_t Count(const std::string& name) const;
    // The first counted item of that name, in the order the items were first counted (a rename
    // keeps an item's place); null when none has it.
    const SceneItem* First(const std::string& name) const;
    // name when no counted item has it; otherwise name + " (n)" with the smallest n >= 1 that no
    // counted item has.
    std::string GetUniqueName(const std::string& name) const;

    // n and the base when name is "<base> (n)"; n = 0 otherwise.
    static std::uint64_t SplitSuffix(const std::string& name, std::string& base);

private:
    // The suffixes taken after one base. Numbers below Cursor are all taken except those in
    // Freed; Cursor itself is free. The cursor only moves up, so it passes each number once.
    struct Suffixes {
        std::unordered_map<std::uint64_t, std::size_t> Taken;  // n -> items with that suffix
        std::set<std::uint64_t> Freed;
        std::uint64_t Cursor = 1;
        std::uint64_t LowestFree() const { return Freed.empty() ? Cursor : *Freed.begin(); }
    };

    struct Entry {
        std::string Name;
        std::uint64_t Order = 0;  // when the item was first counted
    };

    void mAdd(const std::string& name, const SceneItem* item, std::uint64_t order);
    void mRemove(const std::string& name, std::uint64_t order);

    std::unordered_map<const SceneItem*, Entry> mNameOf;
    // name -> (order -> item); the count of a name is the size of its map.
    std::unordered_map<std::string, std::map<std::uint64_t, const SceneItem*>> mItemsByName;
    std::uint64_t mNextOrder = 0;
    std::unordered_map<std::string, Suffixes> mSuffixes;
};

}  // namespace Plastivox
