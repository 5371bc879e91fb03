/*
 * Keeps records on the heap under their ids and completes each one in place: id, name and owner
 * are set on the stored object before its serial is registered. Both Get overloads rest on Find
 * and turn its null into an exception.
 */
#include "Items/AttributeMap.h"

#include <stdexcept>

#include <fmt/format.h>

namespace Plastivox {

Attribute& AttributeMap::Add(const AttributeKey& key, std::string name, Attribute record) {
    auto [entry, inserted] = Entries.try_emplace(key.Id);
    if (inserted) entry.value() = std::make_unique<Attribute>(std::move(record));
    Attribute& stored = *entry->second;
    stored.Id = key.Id;
    stored.Name = std::move(name);
    stored.Owner = Owner;
    // Must act on the stored record, not on the parameter, because the live table keeps this
    // address.
    stored.mMakeLive();
    return stored;
}

Attribute& AttributeMap::Get(std::uint64_t id) {
    Attribute* record = Find(id);
    if (!record) throw std::out_of_range(fmt::format("AttributeMap::Get(): no attribute with id {:#x}", id));
    return *record;
}

const Attribute& AttributeMap::Get(std::uint64_t id) const {
    const Attribute* record = Find(id);
    if (!record) throw std::out_of_range(fmt::format("AttributeMap::Get(): no attribute with id {:#x}", id));
    return *record;
}

Attribute* AttributeMap::Find(std::uint64_t id) {
    const auto found = Entries.find(id);
    return found == Entries.end() ? nullptr : found->second.get();
}

const Attribute* AttributeMap::Find(std::uint64_t id) const {
    const auto found = Entries.find(id);
    return found == Entries.end() ? nullptr : found->second.get();
}

// Erasing destroys the record, which takes its serial out of the live table, so handles to it
// return null from then on.
void AttributeMap::Remove(std::uint64_t id) {
    // erase (not unordered_erase) keeps the order of the records behind it.
    Entries.erase(id);
}

}  // namespace Plastivox
