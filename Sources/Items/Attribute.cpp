/*
 * Gives each stored record a serial number and keeps a table from serial to address, through which
 * a handle finds its record again. A record enters the table once its map has placed it and leaves
 * in its destructor, so a later lookup yields null.
 */
#include "Items/Attribute.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "Items/Registry.h"

namespace Plastivox {

namespace {
// Serial -> stored record, for every record that currently sits in an AttributeMap.
std::unordered_map<std::uint64_t, Attribute*>& LiveRecords() {
    static std::unordered_map<std::uint64_t, Attribute*> records;
    return records;
}
// Starts at 1 because 0 marks a record that is in no map.
std::uint64_t gNextSerial = 1;
}  // namespace

Attribute::Attribute(Attribute&& other) noexcept
    : Id{other.Id}, Name{std::move(other.Name)}, Owner{other.Owner}, Value{std::move(other.Value)},
      Default{std::move(other.Default)}, Meta{std::move(other.Meta)}, Hidden{other.Hidden}, Changed{other.Changed} {
    // A moved record is a new record: whatever handles the source had, they do not follow it.
}

Attribute::~Attribute() {
    if (mSerial != 0) LiveRecords().erase(mSerial);
}

void Attribute::mMakeLive() {
    // A record that is already live keeps its serial, so handles made earlier still find it when
    // AttributeMap::Add meets the same id again.
    if (mSerial != 0) return;
    mSerial = gNextSerial++;
    LiveRecords().emplace(mSerial, this);
}

Attribute& Attribute::mSetMeta(const std::string& key, MetaEntry entry) {
    // emplace would leave an existing entry untouched, so the old one has to go first.
    Meta.erase(key);
    Meta.emplace(key, std::move(entry));
    return *this;
}

void Attribute::MarkChanged() {
    Changed = true;
    if (Owner) QueueAttributeOwner(*Owner);
}

AttributeHandle::AttributeHandle(const Attribute* record)
    : mAddress{record}, mSerial{record ? record->Serial() : 0} {}

Attribute* AttributeHandle::Get() const {
    if (mSerial == 0) return nullptr;
    const auto found = LiveRecords().find(mSerial);
    return found == LiveRecords().end() ? nullptr : found->second;
}

void QueueAttributeOwner(const std::uint64_t& id) { Registry::SetDirty(id); }

void AttributeMetaTypeMismatch(const std::string& key) {
    fmt::print(stderr, "Attribute::GetMeta(): the entry \"{}\" holds another type\n", key);
    std::fflush(stderr);
    std::abort();
}

}  // namespace Plastivox
