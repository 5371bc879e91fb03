// TrackKey.h: TrackKey, the key of an animation track in AnimationTracks: the owning item's id and
// the attribute's id.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>

namespace Plastivox {

// Ordered by item id, then attribute id (the editor's set of selected rows).
struct TrackKey {
    std::uint64_t ItemId = 0;
    std::uint64_t AttributeId = 0;
    auto operator<=>(const TrackKey&) const = default;
};

// Item id XOR attribute id.
struct TrackKeyHash {
    std::size_t operator()(const TrackKey& key) const noexcept { return static_cast<std::size_t>(key.ItemId ^ key.AttributeId); }
};

}  // namespace Plastivox
