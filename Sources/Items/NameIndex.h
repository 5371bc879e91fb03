// NameIndex.h: NameIndex, the names of the registered items counted so that a unique name is
// found without walking the scene.
#pragma once

#include <cstddef>
#include <cstdint>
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

    void mAdd(const std::string& name);
    void mRemove(const std::string& name);

    std::unordered_map<const SceneItem*, std::string> mNameOf;
    std::unordered_map<std::string, std::size_t> mCounts;
    std::unordered_map<std::string, Suffixes> mSuffixes;
};

}  // namespace Plastivox
