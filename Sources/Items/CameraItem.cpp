#include "Items/CameraItem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Items/Attribute.h"
#include "Items/Units.h"

namespace Plastivox {

namespace {

constexpr float MinFieldOfView = 0.001f;
constexpr float MaxFieldOfView = 179.999f;
constexpr float MinClipping = 0.001f;
constexpr float MaxClipping = 1000.0f;
// A far plane at or before the near plane is moved this far (relative to near) beyond it: the
// visible depth range is then nearly empty, as asked, but the projection stays invertible.
constexpr float MinDepthRange = 1.0e-3f;
// Beyond these the products of the projection overflow float.
constexpr float MaxNear = 1.0e6f;
constexpr float MaxFar = 1.0e30f;

}  // namespace

CameraItem::CameraItem(Scene* scene, std::string name, const float& fieldOfView, const float& aspectRatio,
                       const float& nearClipping, const float& farClipping)
    : SceneItem(scene, std::move(name), "CameraItem") {
    mAttributes.Add(FieldOfViewKey, Attribute(Float{fieldOfView}))
        .SetMeta("units", Units::Degrees)
        .SetMeta("min", MinFieldOfView)
        .SetMeta("max", MaxFieldOfView);
    mAttributes.Add(AspectRatioKey, Attribute(Float{aspectRatio})).Hidden = true;
    mAttributes.Add(NearClippingKey, Attribute(Float{nearClipping}))
        .SetMeta("units", Units::Distance)
        .SetMeta("min", MinClipping)
        .SetMeta("max", MaxClipping);
    mAttributes.Add(FarClippingKey, Attribute(Float{farClipping}))
        .SetMeta("units", Units::Distance)
        .SetMeta("min", MinClipping)
        .SetMeta("max", MaxClipping);

    mAttributes.Get(RotationBKey).SetMeta("separator", true);
    for (const AttributeKey& key : {ScaleXKey, ScaleYKey, ScaleZKey}) mAttributes.Get(key).Hidden = true;

    // The lens is usable before the first processed change already.
    mRebuildProjection();
}

CameraItem::~CameraItem() = default;

bool CameraItem::AcceptParent(AbstractItem*, AbstractItem*) { return true; }

void CameraItem::Update() {
    const bool lensChanged = mAttributes.Get(FieldOfViewKey).Changed || mAttributes.Get(AspectRatioKey).Changed ||
                             mAttributes.Get(NearClippingKey).Changed || mAttributes.Get(FarClippingKey).Changed;
    if (lensChanged) mRebuildProjection();
}

Matrix4 CameraItem::CameraMatrix() const { return Math::Inverted(AbsoluteTransformation()); }

Matrix4 CameraItem::Projection(float fieldOfView, float aspectRatio, float nearClipping, float farClipping,
                               float fallbackAspect) {
    const float fov = std::isfinite(fieldOfView) ? std::clamp(fieldOfView, MinFieldOfView, MaxFieldOfView) : 47.92f;
    const float a = std::isfinite(aspectRatio) && aspectRatio > 0.0f ? aspectRatio : fallbackAspect;
    const float n = std::isfinite(nearClipping) && nearClipping > 0.0f ? std::min(nearClipping, MaxNear) : MinClipping;
    // +infinity passes (the infinite projection); NaN and anything at or before n do not. Far
    // planes so far away that 2 far near would overflow are as good as infinitely far.
    float f = farClipping > n ? farClipping : n * (1.0f + MinDepthRange);
    if (f > MaxFar) f = std::numeric_limits<float>::infinity();

    // The field of view is horizontal: the visible width at distance 1 is 2 tan(fov / 2), the
    // height that divided by the aspect ratio.
    return Math::PerspectiveProjection(Deg{fov}, a, n, f);
}

void CameraItem::mRebuildProjection() {
    const float aspect = mAttributes.Get(AspectRatioKey).Get<Float>();
    if (std::isfinite(aspect) && aspect > 0.0f) mLastAspectRatio = aspect;
    mProjection = Projection(mAttributes.Get(FieldOfViewKey).Get<Float>(), aspect,
                             mAttributes.Get(NearClippingKey).Get<Float>(), mAttributes.Get(FarClippingKey).Get<Float>(),
                             mLastAspectRatio);
}

}  // namespace Plastivox
