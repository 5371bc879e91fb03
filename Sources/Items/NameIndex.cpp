/*
 * Keeps three tables in step: item to name, name to its items by age, and base name to the numbers
 * taken after it. Set and Erase change them through mAdd and mRemove, which update the last two
 * tables together. GetUniqueName then answers from the suffix table without trying numbers one by
 * one.
 */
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
    // For "Cube (12)" last is 8 and first is 6, so the base is the first 4 characters. The returns
    // of 0 above leave base untouched.
    base.assign(name, 0, first - 2);
    return n;
}

void NameIndex::Set(const SceneItem* item, const std::string& name) {
    const auto [entry, inserted] = mNameOf.try_emplace(item, Entry{name, mNextOrder});
    if (inserted) {
        ++mNextOrder;
    } else {
        if (entry->second.Name == name) return;
        // mRemove needs the old name, so it runs before the assignment overwrites it.
        mRemove(entry->second.Name, entry->second.Order);
        entry->second.Name = name;
    }
    mAdd(name, item, entry->second.Order);
}

void NameIndex::Erase(const SceneItem* item) {
    const auto entry = mNameOf.find(item);
    if (entry == mNameOf.end()) return;
    // mRemove reads the name through a reference into the entry, so the entry may be erased only
    // afterwards.
    mRemove(entry->second.Name, entry->second.Order);
    mNameOf.erase(entry);
}

void NameIndex::Clear() {
    mNameOf.clear();
    mItemsByName.clear();
    mSuffixes.clear();
    mNextOrder = 0;
}

std::size_t NameIndex::Count(const std::string& name) const {
    const auto found = mItemsByName.find(name);
    return found == mItemsByName.end() ? 0 : found->second.size();
}

const SceneItem* NameIndex::First(const std::string& name) const {
    const auto found = mItemsByName.find(name);
    return found == mItemsByName.end() || found->second.empty() ? nullptr : found->second.begin()->second;
}

// The result is not reserved: a second call before Set returns the same name. With "Cube" and
// "Cube (1)" counted, "Cube" gives "Cube (2)".
std::string NameIndex::GetUniqueName(const std::string& name) const {
    if (Count(name) == 0) return name;
    const auto found = mSuffixes.find(name);
    const std::uint64_t n = found == mSuffixes.end() ? 1 : found->second.LowestFree();
    return fmt::format("{} ({})", name, n);
}

void NameIndex::mAdd(const std::string& name, const SceneItem* item, std::uint64_t order) {
    mItemsByName[name].emplace(order, item);
    std::string base;
    const std::uint64_t n = SplitSuffix(name, base);
    if (n == 0) return;
    Suffixes& suffixes = mSuffixes[base];
    // Items may share a name; only the first one to take n affects Freed and Cursor.
    if (++suffixes.Taken[n] != 1) return;
    if (n < suffixes.Cursor) {
        suffixes.Freed.erase(n);
    } else if (n == suffixes.Cursor) {
        // With 1, 2 and 4 taken the cursor is 3; adding 3 moves it past 4 to 5. An n above the
        // cursor needs only its entry in Taken, which this loop meets later.
        do ++suffixes.Cursor;
        while (suffixes.Taken.contains(suffixes.Cursor));
    }
}

void NameIndex::mRemove(const std::string& name, std::uint64_t order) {
    const auto items = mItemsByName.find(name);
    if (items == mItemsByName.end() || items->second.erase(order) == 0) return;
    if (items->second.empty()) mItemsByName.erase(items);
    std::string base;
    const std::uint64_t n = SplitSuffix(name, base);
    if (n == 0) return;
    const auto found = mSuffixes.find(base);
    if (found == mSuffixes.end()) return;
    Suffixes& suffixes = found->second;
    const auto taken = suffixes.Taken.find(n);
    if (taken == suffixes.Taken.end() || --taken->second != 0) return;
    // For a number above the cursor this is enough, since the cursor has not passed it; one below
    // must also go into Freed to be found again.
    suffixes.Taken.erase(taken);
    // Nothing taken after this base any more: the smallest free suffix is 1 again.
    if (suffixes.Taken.empty()) mSuffixes.erase(found);
    else if (n < suffixes.Cursor) suffixes.Freed.insert(n);
}

}  // namespace Plastivox
