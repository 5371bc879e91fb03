// MouseInfo.h: struct Plastivox::MouseInfo, the mouse record the viewport region hands to the
// tools and, through them, to the handles of gizmo shapes.
#pragma once

#include <cstdint>

#include "Core/Math.h"

namespace Plastivox {

// Positions are in pixels relative to the viewport image's top-left corner, y growing
// downwards. A field an event does not set is zero.
struct MouseInfo {
    std::int32_t Button = 0;  // 0 none, 1 left, 2 right, 3 middle
    Vector2 Position{0.0f};
    Vector2 Delta{0.0f};          // movement of this frame
    Vector2 ClickPosition{0.0f};  // where the dragging button went down
    Vector2 DragDelta{0.0f};      // current position minus the press position
    float Wheel = 0.0f;           // wheel steps of this frame
};

}  // namespace Plastivox
