// CanvasHandle.h: struct Plastivox::CanvasHandle, the box or capsule of a canvas shape that a
// tool can hover, press, drag and release, with its four callbacks.
#pragma once

#include <cstdint>
#include <functional>

#include "Core/Math.h"
#include "MouseInfo.h"

namespace Plastivox {

struct CanvasShape;

enum class HandleKind : std::int32_t { None = 0, Box = 1, Capsule = 2 };

// Geometry is in the shape's own coordinates. The callbacks may be empty. A handle is movable,
// not copyable: once installed on a shape it stays there (ShapeCanvas::SetHandle then only moves
// its geometry), and the tool that filled in the callbacks relies on them staying.
struct CanvasHandle {
    // Declared in this order so that they are destroyed release, drag, press, hover.
    std::function<void(const MouseInfo&)> OnHover;
    std::function<void()> OnPress;
    std::function<void(const MouseInfo&)> OnDrag;
    std::function<void()> OnRelease;

    CanvasShape* Owner = nullptr;
    HandleKind Kind = HandleKind::None;
    Vector3 BoxMin{0.0f};
    Vector3 BoxMax{0.0f};
    Vector3 CapsuleStart{0.0f};
    Vector3 CapsuleEnd{0.0f};
    float CapsuleRadius = 0.0f;

    CanvasHandle() = default;
    CanvasHandle(const CanvasHandle&) = delete;
    CanvasHandle& operator=(const CanvasHandle&) = delete;
    CanvasHandle(CanvasHandle&&) noexcept = default;
    CanvasHandle& operator=(CanvasHandle&&) noexcept = default;

    static CanvasHandle MakeBox(const Vector3& min, const Vector3& max) {
        CanvasHandle handle;
        handle.Kind = HandleKind::Box;
        handle.BoxMin = min;
        handle.BoxMax = max;
        return handle;
    }
    static CanvasHandle MakeCapsule(const Vector3& start, const Vector3& end, float radius) {
        CanvasHandle handle;
        handle.Kind = HandleKind::Capsule;
        handle.CapsuleStart = start;
        handle.CapsuleEnd = end;
        handle.CapsuleRadius = radius;
        return handle;
    }
};

}  // namespace Plastivox
