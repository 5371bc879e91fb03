// AttributeValue.h: AttributeValue, the tagged union over the twelve value kinds that holds an
// attribute's value and default (and the values saved by undo).
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

#include "Items/ValueKinds.h"

namespace Plastivox {

using AttributeVariant = std::variant<Boolean, Integer, Float, ColorRgb, ColorRgba, MeshPropertyView3, MeshProperty3,
                                      MeshPropertyView2, MeshProperty2, File, ItemId, Choice>;

template <typename K>
concept ValueKind = (std::is_same_v<K, Boolean> || std::is_same_v<K, Integer> || std::is_same_v<K, Float> ||
                     std::is_same_v<K, ColorRgb> || std::is_same_v<K, ColorRgba> || std::is_same_v<K, MeshPropertyView3> ||
                     std::is_same_v<K, MeshProperty3> || std::is_same_v<K, MeshPropertyView2> ||
                     std::is_same_v<K, MeshProperty2> || std::is_same_v<K, File> || std::is_same_v<K, ItemId> ||
                     std::is_same_v<K, Choice>);

namespace AttributeValueDetail {
template <typename K, typename Variant>
struct IndexOf;
template <typename K, typename... Kinds>
struct IndexOf<K, std::variant<Kinds...>> {
    static constexpr std::size_t Find() {
        constexpr bool matches[] = {std::is_same_v<K, Kinds>...};
        for (std::size_t i = 0; i != sizeof...(Kinds); ++i)
            if (matches[i]) return i;
        return sizeof...(Kinds);
    }
};
}  // namespace AttributeValueDetail

// Index of kind K in the union.
template <ValueKind K>
constexpr std::size_t KindIndexOf() {
    return AttributeValueDetail::IndexOf<K, AttributeVariant>::Find();
}

// True for the two view kinds, which are never copied or saved.
constexpr bool IsViewIndex(std::size_t index) {
    return index == static_cast<std::size_t>(ValueIndex::MeshPropertyView3) ||
           index == static_cast<std::size_t>(ValueIndex::MeshPropertyView2);
}

// Copying: every kind is copied deeply (mesh properties in parallel), except the views: a copy
// from a view yields an empty view of the same kind, and assigning a view leaves the
// destination as it was when it already holds that view kind.
class AttributeValue {
public:
    AttributeValue() = default;
    template <ValueKind K>
    AttributeValue(K value) : mVariant(std::in_place_type<K>, std::move(value)) {}

    AttributeValue(const AttributeValue& other);
    AttributeValue& operator=(const AttributeValue& other);
    AttributeValue(AttributeValue&&) noexcept = default;
    AttributeValue& operator=(AttributeValue&&) noexcept = default;

    std::size_t Index() const { return mVariant.index(); }
    bool IsView() const { return IsViewIndex(Index()); }

    template <ValueKind K>
    bool Holds() const { return std::holds_alternative<K>(mVariant); }
    // Null when the value holds another kind.
    template <ValueKind K>
    K* GetIf() { return std::get_if<K>(&mVariant); }
    template <ValueKind K>
    const K* GetIf() const { return std::get_if<K>(&mVariant); }
    // The kind object; asserts that the value holds K.
    template <ValueKind K>
    K& Get();
    template <ValueKind K>
    const K& Get() const;

    AttributeVariant& Variant() { return mVariant; }
    const AttributeVariant& Variant() const { return mVariant; }

private:
    AttributeVariant mVariant;
};

// Fatal with a message naming the expected and actual kind indices.
[[noreturn]] void AttributeKindMismatch(std::size_t expected, std::size_t actual);

template <ValueKind K>
K& AttributeValue::Get() {
    K* kind = std::get_if<K>(&mVariant);
    if (!kind) AttributeKindMismatch(KindIndexOf<K>(), Index());
    return *kind;
}

template <ValueKind K>
const K& AttributeValue::Get() const {
    const K* kind = std::get_if<K>(&mVariant);
    if (!kind) AttributeKindMismatch(KindIndexOf<K>(), Index());
    return *kind;
}

}  // namespace Plastivox
