// ViewportRegionInput.h: ViewportRegionInput, what the viewport region reads of the interface
// library in one frame, so that its press, drag and release logic runs (and is tested) apart
// from ImGui.
#pragma once

#include "Core/Math.h"

namespace Plastivox {

// Buttons are numbered as in MouseInfo: 1 left, 2 right, 3 middle, 0 none. Positions are in
// screen coordinates of the interface.
struct ViewportRegionInput {
    Vector2 Origin{0.0f};         // the image's top-left corner
    Vector2 MousePosition{0.0f};
    Vector2 MouseDelta{0.0f};     // movement of this frame
    float Wheel = 0.0f;           // vertical wheel steps of this frame
    bool Hovered = false;         // the image is hovered
    int Clicked = 0;              // first button clicked on the image this frame
    int Dragging = 0;             // first button held and moved past the drag threshold
    Vector2 ClickPosition[3]{};   // where each button went down
    Vector2 DragDelta[3]{};       // position minus the press position, per button
    int Released = 0;             // first button that came up this frame, anywhere
    bool KeyPressStored = false;  // a key press is stored for this frame...
    bool KeyPressAlt = false;     // ...and it carried Alt
    bool KeyReleaseStored = false;
};

}  // namespace Plastivox
