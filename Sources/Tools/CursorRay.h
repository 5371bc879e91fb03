// CursorRay.h: CursorRay, the camera ray through a mouse position over the main viewport, as the
// select, move and deraro tools cast it.
#pragma once

#include <optional>

#include "Core/Math.h"
#include "Geometry/Ray.h"
#include "MouseInfo.h"

namespace Plastivox {

class CameraItem;

// The world-space ray from the main viewport's camera through info.Position (interface pixels
// from the image's top-left corner): origin at the camera, unit direction. Empty without a main
// viewport or camera, and for a viewport less than a pixel wide or high, where the position
// cannot be placed on the image.
std::optional<Ray> CursorRay(const MouseInfo& info);
// The same through a given camera and image size.
std::optional<Ray> CursorRayThrough(const CameraItem& camera, const Vector2& size, const Vector2& position);

}  // namespace Plastivox
