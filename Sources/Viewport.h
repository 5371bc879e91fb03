// Viewport.h: Viewport, the renderer object every item draw receives, and MainViewport.
//
// Only what item drawing reads lives here so far: the camera, the pass being drawn and the
// rectangle in window pixels. The renderer fills in the rest.
#pragma once

#include "Core/Math.h"

namespace Plastivox {

class SceneItem;

class Viewport {
public:
    virtual ~Viewport() = default;

    // Renders one frame of the scene into the viewport's output (the exporters call it after
    // processing each exported frame's changes).
    virtual void Draw() {}

    float Width() const { return Rectangle.z - Rectangle.x; }
    float Height() const { return Rectangle.w - Rectangle.y; }
    Vector2 Size() const { return {Width(), Height()}; }

    // The camera item rendered through (a CameraItem).
    SceneItem* Camera = nullptr;
    // 0 while the opaque pass is drawn, 1 while the transparent pass is drawn.
    int ViewportPass = 0;
    // Minimum x, minimum y, maximum x, maximum y in window pixels.
    Vector4 Rectangle{0.0f};
};

// The one viewport, set by the shell's resource set-up; null before the window is initialised.
inline Viewport* MainViewport = nullptr;

}  // namespace Plastivox
