// AttributeDragState.h: AttributeDragState, the one drag in progress on an attribute editor drag
// handle: which attribute, and the pixels moved but not yet turned into steps.
#pragma once

#include <cstdint>

namespace Plastivox {

struct AttributeDragState {
    // {owner item id, attribute id}; Active false when no handle is held.
    bool Active = false;
    std::uint64_t ItemId = 0;
    std::uint64_t AttributeId = 0;
    float Remainder = 0.0f;

    bool Is(std::uint64_t item, std::uint64_t attribute) const {
        return Active && ItemId == item && AttributeId == attribute;
    }
    void Clear() {
        Active = false;
        ItemId = 0;
        AttributeId = 0;
        Remainder = 0.0f;
    }
};

// Shared by every row for the life of the program. GUI thread only.
inline AttributeDragState DraggedAttribute;

}  // namespace Plastivox
