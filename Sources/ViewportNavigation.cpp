// ViewportNavigation.cpp: the camera navigation of Viewport: unprojection, orbit, pan, zoom and
// framing. Every move writes the camera item's transform attributes (the change processing
// rebuilds its transformation); nothing here needs GL.
#include "Viewport.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Items/CameraItem.h"
#include "Items/Registry.h"
#include "Items/SceneItem.h"

namespace Plastivox {

namespace {

// Zooming in stops this far from the orbit centre, so that the distance never reaches zero or
// turns negative (the camera would pass through the centre and zoom backwards).
constexpr float MinOrbitDistance = 1.0e-3f;

float ReadFloat(const CameraItem& camera, const AttributeKey& key, float fallback = 0.0f) {
    const Attribute* attribute = camera.Attributes().Find(key);
    const float* value = attribute ? attribute->GetIf<Float>() : nullptr;
    return value ? *value : fallback;
}

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The third column of the camera's local transformation: the camera looks along its negative.
Vector3 ZAxis(const CameraItem& camera) { return Vector3{camera.Transformation()[2]}; }

// Every write stores a Float and queues the camera; an attribute of another kind is skipped.
void WriteFloat(CameraItem& camera, const AttributeKey& key, float value) {
    if (Attribute* attribute = camera.Attributes().Find(key); attribute && attribute->Holds<Float>())
        attribute->Set<Float>(value);
}

void WritePosition(CameraItem& camera, const Vector3& position) {
    WriteFloat(camera, SceneItem::PositionXKey, position.x);
    WriteFloat(camera, SceneItem::PositionYKey, position.y);
    WriteFloat(camera, SceneItem::PositionZKey, position.z);
}

Vector3 Position(const CameraItem& camera) {
    return Vector3{ReadFloat(camera, SceneItem::PositionXKey), ReadFloat(camera, SceneItem::PositionYKey),
                   ReadFloat(camera, SceneItem::PositionZKey)};
}

}  // namespace

Vector3 Viewport::Unproject(const Vector2& point, std::optional<float> depth) {
    if (depth) mLastDepth = *depth;
    if (!mCamera) return Vector3{0.0f};
    const Vector2 origin = mViewportRect.Min;
    const Vector2 size = mViewportRect.Size();
    if (!(size.x > 0.0f) || !(size.y > 0.0f)) return Vector3{0.0f};
    const float nx = 2.0f * (point.x - origin.x) / size.x - 1.0f;
    const float ny = 2.0f * (size.y - 1.0f - point.y - origin.y) / size.y - 1.0f;
    const float nz = 2.0f * mLastDepth - 1.0f;
    const Vector4 p = Math::Multiply(Math::Inverted(mCamera->ProjectionMatrix()), Vector4{nx, ny, nz, 1.0f});
    const Vector3 result = Vector3{p} / p.w;
    return IsFinite(result) ? result : Vector3{0.0f};
}

void Viewport::Orbit(const Vector2& delta) {
    if (!mCamera || !std::isfinite(delta.x) || !std::isfinite(delta.y)) return;
    const float h = ReadFloat(*mCamera, SceneItem::RotationHKey);
    const float p = ReadFloat(*mCamera, SceneItem::RotationPKey);
    const float b = ReadFloat(*mCamera, SceneItem::RotationBKey);
    // Upside down, horizontal dragging turns the other way.
    const float f = (p < -90.0f || p > 90.0f) ? 0.2f : -0.2f;
    const float heading = h + f * delta.x;
    const float pitch = std::clamp(p - 0.2f * delta.y, -180.0f, 180.0f);
    const float d = mOrbitDistance;
    const Vector3 centre = Position(*mCamera) - d * ZAxis(*mCamera);
    const Matrix4 r = Math::Translation(centre) * Math::RotationY(Deg{heading}) * Math::RotationX(Deg{pitch}) *
                      Math::RotationZ(Deg{b});
    const Vector3 position = centre + d * Vector3{r[2]};
    if (!std::isfinite(heading) || !IsFinite(position)) return;
    WriteFloat(*mCamera, SceneItem::RotationHKey, heading);
    WriteFloat(*mCamera, SceneItem::RotationPKey, pitch);
    WriteFloat(*mCamera, SceneItem::RotationBKey, b);
    WritePosition(*mCamera, position);
}

void Viewport::Pan(const Vector2& point) {
    if (!mCamera) return;
    const Vector3 q = Unproject(point);
    const Vector3 offset = mPivot - q;
    const Vector3 position = Position(*mCamera) + Math::RotationScaling(mCamera->Transformation()) * offset;
    if (!IsFinite(position)) return;
    WritePosition(*mCamera, position);
    mPivot = q;
}

void Viewport::Zoom(const float& amount) {
    if (!mCamera || !std::isfinite(amount)) return;
    const float distance = std::max(MinOrbitDistance, mOrbitDistance + mOrbitDistance * 0.01f * amount);
    const float change = distance - mOrbitDistance;
    const Vector3 position = Position(*mCamera) + change * ZAxis(*mCamera);
    if (!std::isfinite(distance) || !IsFinite(position)) return;
    WritePosition(*mCamera, position);
    mOrbitDistance = distance;
}

void Viewport::FrameSelection(bool selectionOnly) {
    if (!mCamera) return;
    std::vector<const AbstractItem*> items;
    if (selectionOnly && Registry::Selection.size() != 0) {
        for (const std::uint64_t& id : Registry::Selection)
            if (const AbstractItem* item = Registry::Find(id)) items.push_back(item);
    } else {
        for (const auto& [id, item] : Registry::Items) items.push_back(item);
    }
    Range3D range{};
    for (const AbstractItem* abstract : items) {
        const auto* item = dynamic_cast<const SceneItem*>(abstract);
        if (!item) continue;
        const Range3D box = item->GetBoundingBox();
        const Matrix4 absolute = item->AbsoluteTransformation();
        // All eight corners: a rotated box reaches beyond its transformed minimum and maximum.
        Range3D world{};
        bool first = true;
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3 local{(corner & 1) ? box.Max.x : box.Min.x, (corner & 2) ? box.Max.y : box.Min.y,
                                (corner & 4) ? box.Max.z : box.Min.z};
            const Vector3 p = Math::TransformPoint(absolute, local);
            if (!IsFinite(p)) continue;
            world = first ? Range3D{p, p} : Math::PlainJoin(world, Range3D{p, p});
            first = false;
        }
        if (first || Math::FuzzyEqual(box.Min, box.Max)) continue;
        range = Math::Join(range, world);
    }
    // Nothing to frame: leave the camera where it is rather than fly to the origin.
    if (Math::FuzzyEqual(range.Min, range.Max)) return;
    const Vector3 size = range.Size();
    float extent = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
        if (std::isfinite(size[axis])) extent = std::max(extent, size[axis]);
    const float fov = float(Rad{Deg{ReadFloat(*mCamera, CameraItem::FieldOfViewKey, 47.92f)}}());
    const float aspect = ReadFloat(*mCamera, CameraItem::AspectRatioKey, 1.0f);
    const float d = extent / (2.0f * std::tan(fov / 2.0f));
    const float distance = d * aspect > d ? d * aspect : d;
    const Vector3 position = range.Center() + distance * ZAxis(*mCamera);
    if (!std::isfinite(distance) || !(distance > 0.0f) || !IsFinite(position)) return;
    mOrbitDistance = distance;
    WritePosition(*mCamera, position);
}

}  // namespace Plastivox
