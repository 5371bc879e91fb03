// AttributeMap.h: AttributeMap, an item's attribute records in insertion order, keyed by id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <tsl/ordered_map.h>

#include "Items/Attribute.h"
#include "Items/AttributeKey.h"

namespace Plastivox {

// The insertion order is the order of the attribute editor and of the scene file; a record
// removed and added again comes last. Records are held behind pointers, so they keep their
// address whatever is added or removed (the ordered map moves its values on erase).
class AttributeMap {
public:
    using EntryMap = tsl::ordered_map<std::uint64_t, std::unique_ptr<Attribute>>;

    explicit AttributeMap(const std::uint64_t* owner) : Owner{owner} {}
    AttributeMap(const AttributeMap&) = delete;
    AttributeMap& operator=(const AttributeMap&) = delete;

    // Stores the record under key.Id and returns the stored record. When the id is present the
    // stored record is kept (value, default, metadata and flags) and the new one discarded;
    // either way the stored record's id, name and owner are set.
    Attribute& Add(const AttributeKey& key, std::string name, Attribute record);
    Attribute& Add(const AttributeKey& key, Attribute record) { return Add(key, key.Name, std::move(record)); }

    // The record of that id; throws std::out_of_range when the item has none.
    Attribute& Get(const AttributeKey& key) { return Get(key.Id); }
    const Attribute& Get(const AttributeKey& key) const { return Get(key.Id); }
    Attribute& Get(std::uint64_t id);
    const Attribute& Get(std::uint64_t id) const;
    // Null when absent.
    Attribute* Find(const AttributeKey& key) { return Find(key.Id); }
    const Attribute* Find(const AttributeKey& key) const { return Find(key.Id); }
    Attribute* Find(std::uint64_t id);
    const Attribute* Find(std::uint64_t id) const;
    bool Contains(std::uint64_t id) const { return Entries.find(id) != Entries.end(); }

    // Removes the record if present; the others keep their order.
    void Remove(const AttributeKey& key) { Remove(key.Id); }
    void Remove(std::uint64_t id);

    std::size_t Size() const { return Entries.size(); }

    // Iteration yields the records (Attribute&) in insertion order.
    template <typename MapIterator, typename Record>
    class BasicIterator {
    public:
        explicit BasicIterator(MapIterator it) : mIt{it} {}
        Record& operator*() const { return *mIt->second; }
        Record* operator->() const { return mIt->second.get(); }
        BasicIterator& operator++() {
            ++mIt;
            return *this;
        }
        BasicIterator operator++(int) {
            BasicIterator previous = *this;
            ++mIt;
            return previous;
        }
        bool operator==(const BasicIterator& other) const { return mIt == other.mIt; }
        bool operator!=(const BasicIterator& other) const { return mIt != other.mIt; }

    private:
        MapIterator mIt;
    };
    using Iterator = BasicIterator<EntryMap::iterator, Attribute>;
    using ConstIterator = BasicIterator<EntryMap::const_iterator, const Attribute>;
    Iterator begin() { return Iterator{Entries.begin()}; }
    Iterator end() { return Iterator{Entries.end()}; }
    ConstIterator begin() const { return ConstIterator{Entries.begin()}; }
    ConstIterator end() const { return ConstIterator{Entries.end()}; }

    const std::uint64_t* Owner;
    EntryMap Entries;
};

}  // namespace Plastivox
