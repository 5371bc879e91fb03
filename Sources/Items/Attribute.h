// Attribute.h: Attribute, one attribute record of an item (id, name, owner, value, default,
// metadata, hidden and changed flags), and AttributeHandle, a reference to a stored record that
// can tell whether the record still exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>

#include "Core/Assert.h"
#include "Items/AttributeValue.h"

namespace Plastivox {

// A metadata entry: "units" (int), "min"/"max" (Float or Integer, the attribute's own kind),
// "separator" and "disabled" (bool).
using MetaEntry = std::variant<int, bool, Float, Integer>;

// Every write ends the same way: the new value is in Value, Changed is raised and the owner is
// queued with Registry::SetDirty. Records stored in an AttributeMap never move while their item
// lives; whoever keeps one beyond that keeps an AttributeHandle instead of the address.
struct Attribute {
    std::uint64_t Id = 0;
    std::string Name;
    const std::uint64_t* Owner = nullptr;  // the owning item's id
    AttributeValue Value;
    AttributeValue Default;
    std::unordered_map<std::string, MetaEntry> Meta;
    bool Hidden = false;
    bool Changed = true;

    // Value = the moved value, Default = a copy of it (an empty view for the view kinds).
    template <ValueKind K>
    explicit Attribute(K value) : Value(std::move(value)), Default(Value) {}

    Attribute(Attribute&& other) noexcept;
    Attribute& operator=(Attribute&&) = delete;
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;
    ~Attribute();

    // --- Metadata ---------------------------------------------------------------------------
    // Replaces any entry of that key. A plain float is stored as a Float entry. The "min" and
    // "max" of an Integer attribute must be given as Integer.
    Attribute& SetMeta(const std::string& key, int value) { return mSetMeta(key, MetaEntry{value}); }
    Attribute& SetMeta(const std::string& key, bool value) { return mSetMeta(key, MetaEntry{value}); }
    Attribute& SetMeta(const std::string& key, float value) { return mSetMeta(key, MetaEntry{Float{value}}); }
    Attribute& SetMeta(const std::string& key, Float value) { return mSetMeta(key, MetaEntry{std::move(value)}); }
    Attribute& SetMeta(const std::string& key, Integer value) { return mSetMeta(key, MetaEntry{std::move(value)}); }
    // Null when there is no entry; asking for another type than the stored one is fatal.
    template <typename T>
    const T* GetMeta(const std::string& key) const;

    // --- Values -----------------------------------------------------------------------------
    // When the record holds kind K the payload is replaced, Changed raised and the owner queued;
    // otherwise nothing changes. Either way the passed value is destroyed.
    template <ValueKind K>
    Attribute& SetValue(K value);
    // A mesh-property expression (a + (b - a) * t) is evaluated into a MeshProperty first.
    template <MeshPropertyExpression E>
    Attribute& SetValue(const E& expression) { return SetValue(MeshProperty<typename E::Element>(expression)); }
    // SetValue(K{payload}).
    template <ValueKind K>
    Attribute& Set(typename K::DataType payload) { return SetValue(K{std::move(payload)}); }
    // After writing the payload in place: raises Changed and queues the owner.
    void MarkChanged();

    std::size_t Kind() const { return Value.Index(); }
    template <ValueKind K>
    bool Holds() const { return Value.Holds<K>(); }
    // The current payload; asserts that the record holds K.
    template <ValueKind K>
    typename K::DataType& Get() { return Value.Get<K>().Data; }
    template <ValueKind K>
    const typename K::DataType& Get() const { return Value.Get<K>().Data; }
    // The current payload, or null when the record holds another kind.
    template <ValueKind K>
    typename K::DataType* GetIf() {
        K* kind = Value.GetIf<K>();
        return kind ? &kind->Data : nullptr;
    }
    template <ValueKind K>
    const typename K::DataType* GetIf() const {
        const K* kind = Value.GetIf<K>();
        return kind ? &kind->Data : nullptr;
    }

    // Serial number of a stored record (0 while it is in no map); see AttributeHandle.
    std::uint64_t Serial() const { return mSerial; }

private:
    friend class AttributeMap;
    Attribute& mSetMeta(const std::string& key, MetaEntry entry);
    // Called by AttributeMap once the record sits at its final address.
    void mMakeLive();

    std::uint64_t mSerial = 0;
};

// Refers to a stored record by its serial number. Get returns the record while it exists and
// null once it has been removed from its map or destroyed with its item, even when a new record
// took its address.
class AttributeHandle {
public:
    AttributeHandle() = default;
    explicit AttributeHandle(const Attribute* record);

    Attribute* Get() const;
    bool IsAlive() const { return Get() != nullptr; }
    // The address the handle was made from, for comparisons only (may be dangling).
    const Attribute* Address() const { return mAddress; }
    std::uint64_t Serial() const { return mSerial; }
    bool operator==(const AttributeHandle& other) const { return mSerial == other.mSerial; }

private:
    const Attribute* mAddress = nullptr;
    std::uint64_t mSerial = 0;
};

// Registry::SetDirty without including the registry here.
void QueueAttributeOwner(const std::uint64_t& id);

[[noreturn]] void AttributeMetaTypeMismatch(const std::string& key);

template <typename T>
const T* Attribute::GetMeta(const std::string& key) const {
    const auto entry = Meta.find(key);
    if (entry == Meta.end()) return nullptr;
    const T* value = std::get_if<T>(&entry->second);
    if (!value) AttributeMetaTypeMismatch(key);
    return value;
}

template <ValueKind K>
Attribute& Attribute::SetValue(K value) {
    if (K* current = Value.GetIf<K>()) {
        // Swap, so that the passed value (destroyed on return) takes the previous payload.
        std::swap(current->Data, value.Data);
        Changed = true;
        if (Owner) QueueAttributeOwner(*Owner);
    }
    return *this;
}

}  // namespace Plastivox
