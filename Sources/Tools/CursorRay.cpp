/*
 * Turns a mouse position into a world-space ray by undoing the projection's scale and applying the
 * camera's transformation. CursorRay looks up the main viewport's camera and size and leaves the
 * arithmetic to CursorRayThrough.
 */
#include "Tools/CursorRay.h"

#include <cmath>

#include "Items/CameraItem.h"
#include "Viewport.h"

namespace Plastivox {

namespace {

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

std::optional<Ray> CursorRayThrough(const CameraItem& camera, const Vector2& size, const Vector2& position) {
    // Below a pixel the division by the size would put the ray anywhere (or nowhere).
    if (!(size.x >= 1.0f) || !(size.y >= 1.0f)) return std::nullopt;
    const Matrix4& projection = camera.ProjectionMatrix();
    // Places the pixel on the view plane at distance 1. With width 800 and projection[0][0] = 1,
    // position 600 gives (0.75 - 0.5) * 2 = 0.5; y is flipped because pixels count downwards.
    const float x = (position.x / size.x - 0.5f) * (2.0f / projection[0][0]);
    const float y = (0.5f - position.y / size.y) * (2.0f / projection[1][1]);
    const Matrix4 m = camera.AbsoluteTransformation();
    // The camera looks along its negative z axis, hence the minus.
    const Vector3 d = x * Vector3{m[0]} + y * Vector3{m[1]} - Vector3{m[2]};
    Ray ray;
    ray.Origin = Vector3{m[3]};
    ray.Direction = Math::Normalized(d);
    if (!IsFinite(ray.Origin) || !IsFinite(ray.Direction)) return std::nullopt;
    return ray;
}

std::optional<Ray> CursorRay(const MouseInfo& info) {
    const Viewport* viewport = MainViewport;
    if (!viewport) return std::nullopt;
    const auto* camera = viewport->mCamera;
    if (!camera) return std::nullopt;
    return CursorRayThrough(*camera, viewport->Size(), info.Position);
}

}  // namespace Plastivox
