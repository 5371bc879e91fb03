/*
 * Copies a value by visiting the source's current kind and building the same kind in the
 * destination, except that views come out empty. Asking for the wrong kind ends the process with a
 * message.
 */
#include "Items/AttributeValue.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

namespace Plastivox {

namespace {
template <typename K>
constexpr bool kIsViewKind = std::is_same_v<K, MeshPropertyView3> || std::is_same_v<K, MeshPropertyView2>;
}  // namespace

AttributeValue::AttributeValue(const AttributeValue& other) {
    std::visit([this](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (kIsViewKind<K>) mVariant.template emplace<K>();
        else mVariant.template emplace<K>(kind);
    }, other.mVariant);
}

AttributeValue& AttributeValue::operator=(const AttributeValue& other) {
    if (&other == this) return *this;
    std::visit([this](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        // Null when the kinds differ. Assigning an Integer to a value that holds a Float takes the
        // emplace branch: the Float is destroyed and the index goes from 2 to 1.
        K* current = std::get_if<K>(&mVariant);
        if constexpr (kIsViewKind<K>) {
            // A view is never copied: a destination that already is such a view stays as it was.
            if (!current) mVariant.template emplace<K>();
        } else if (current) {
            *current = kind;
        } else {
            mVariant.template emplace<K>(kind);
        }
    }, other.mVariant);
    return *this;
}

void AttributeKindMismatch(std::size_t expected, std::size_t actual) {
    fmt::print(stderr, "Attribute: expected a value of kind {}, the record holds kind {}\n", expected, actual);
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

}  // namespace Plastivox
