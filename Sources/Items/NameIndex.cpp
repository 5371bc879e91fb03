#include "Items/NameIndex.h"

#include <charconv>

#include <fmt/format.h>

namespace Plastivox {

std::uint64_t NameIndex::SplitSuffix(const std::string& name, std::string& base) {
    if (name.size() < 4 || name.back() != ')') return 0;
    const std::size_t last = name.size() - 1;  // the ')'
    std::size_t first = last;
    while (first > 0 && name[first - 1] >= '0' && name[first - 1] <= '9') --first;
    // first: the first digit; before it "(" and before that " ".
    if (first == last || first < 2 || name[first - 1] != '(' || name[first - 2] != ' ') return 0;
    if (name[first] == '0') return 0;
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(name.data() + first, name.data() + last, n);
    if (error != std::errc{} || end != name.data() + last) return 0;
    base.assign(name, 0, first - 2);
    return n;
}

void NameIndex::Set(const SceneItem* item, const std::string& name) {
    const auto [entry, inserted] = mNameOf.try_emplace(item, name);
    if (!inserted) {
        if (entry->second == name) return;
        mRemove(entry->second);
        entry->second = name;
    }
    mAdd(name);
}

void NameIndex::Erase(const SceneItem* item) {
    const auto entry = mNameOf.find(item);
    if (entry == mNameOf.end()) return;
    mRemove(entry->second);
    mNameOf.erase(entry);
}

void NameIndex::Clear() {
    mNameOf.clear();
    mCounts.clear();
    mSuffixes.clear();
}

std::size_t NameIndex::Count(const std::string& name) const {
    const auto found = mCounts.find(name);
    return found == mCounts.end() ? 0 : found->second;
}

std::string NameIndex::GetUniqueName(const std::string& name) const {
    if (Count(name) == 0) return name;
    const auto found = mSuffixes.find(name);
    const std::uint64_t n = found == mSuffixes.end() ? 1 : found->second.LowestFree();
    return fmt::format("{} ({})", name, n);
}

void NameIndex::mAdd(const std::string& name) {
    ++mCounts[name];
    std::string base;
    const std::uint64_t n = SplitSuffix(name, base);
    if (n == 0) return;
    Suffixes& suffixes = mSuffixes[base];
    if (++suffixes.Taken[n] != 1) return;
    if (n < suffixes.Cursor) {
        suffixes.Freed.erase(n);
    } else if (n == suffixes.Cursor) {
        do ++suffixes.Cursor;
        while (suffixes.Taken.contains(suffixes.Cursor));
    }
}

void NameIndex::mRemove(const std::string& name) {
    const auto count = mCounts.find(name);
    if (count == mCounts.end()) return;
    if (--count->second == 0) mCounts.erase(count);
    std::string base;
    const std::uint64_t n = SplitSuffix(name, base);
    if (n == 0) return;
    const auto found = mSuffixes.find(base);
    if (found == mSuffixes.end()) return;
    Suffixes& suffixes = found->second;
    const auto taken = suffixes.Taken.find(n);
    if (taken == suffixes.Taken.end() || --taken->second != 0) return;
    suffixes.Taken.erase(taken);
    // Nothing taken after this base any more: the smallest free suffix is 1 again.
    if (suffixes.Taken.empty()) mSuffixes.erase(found);
    else if (n < suffixes.Cursor) suffixes.Freed.insert(n);
}

}  // namespace Plastivox
