// ViewportRegion.h: ViewportRegion, the widget that shows the viewport image inside the
// "Main Viewport" window and turns the mouse activity over it into five signals for the active
// tool, and AltNavigation.
#pragma once

#include "Core/Math.h"
#include "Core/Signal.h"
#include "MouseInfo.h"
#include "ViewportRegionInput.h"

struct ImDrawList;

namespace Plastivox {

class Viewport;

// True while the last stored key press carried the Alt modifier; written and read only by the
// region.
inline bool AltNavigation = false;

class ViewportRegion {
public:
    explicit ViewportRegion(Viewport* viewport) : mViewport{viewport} {}
    ViewportRegion(const ViewportRegion&) = delete;
    ViewportRegion& operator=(const ViewportRegion&) = delete;

    // Draws the widget and dispatches the mouse, once per frame inside the "Main Viewport"
    // window. A size of (0, 0) means the rest of the window.
    void operator()(const char* id, const Vector2& size);

    // The region's own steps, apart from ImGui: UpdateSize resizes the viewport when the
    // available size changed and answers whether the region is at least one pixel each way (a
    // smaller one is neither drawn nor dispatched); Dispatch runs the hover, Alt, press, drag
    // and release logic of one frame.
    bool UpdateSize(const Vector2& available);
    void Dispatch(const ViewportRegionInput& input);

    // The five signals; the tool manager connects the active tool's slots to them.
    Signal<MouseInfo&&> MouseWheel;
    Signal<MouseInfo&&> MouseMove;
    Signal<MouseInfo&&, bool&> MousePress;
    Signal<MouseInfo&&> MouseDrag;
    Signal<MouseInfo&&> MouseRelease;

    // Valid only while the widget is drawn (null and zero outside).
    ImDrawList* mDrawList = nullptr;
    Vector2 mWindowPosition{0.0f};
    Viewport* mViewport = nullptr;  // not owned
    Range2D mRegionRect{};          // (0, 0) to the child's available size, interface units
    Vector2 mImageScale{1.0f};      // drawn size / allocation size of the viewport
    bool mPressed = false;
    bool mHandled = false;
};

// The one region, made with each new Viewport by the shell's resource set-up.
inline ViewportRegion* MainViewportRegion = nullptr;

}  // namespace Plastivox
