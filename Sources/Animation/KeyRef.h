// KeyRef.h: KeyRef, a key of an animation track named by item id, attribute id and frame.
#pragma once

#include <compare>
#include <cstdint>

#include "Animation/TrackKey.h"

namespace Plastivox {

// Names a key without pointing at it, so a selection survives keys coming and going. Ordered by
// item id, then attribute id (both unsigned), then frame.
struct KeyRef {
    std::uint64_t ItemId = 0;
    std::uint64_t AttributeId = 0;
    std::int32_t Frame = 0;

    TrackKey Track() const { return {ItemId, AttributeId}; }
    auto operator<=>(const KeyRef&) const = default;
};

}  // namespace Plastivox
