// CameraItem.h: class Plastivox::CameraItem, the viewpoint of the viewport: lens attributes and
// the perspective projection kept up to date from them.
#pragma once

#include <string>

#include "Core/Math.h"
#include "Items/AttributeKey.h"
#include "Items/SceneItem.h"

namespace Plastivox {

// Positioned and rotated through the transform attributes, never scaled (the scale attributes are
// hidden). The viewport renders through it (CameraMatrix and ProjectionMatrix), moves it and
// writes "AspectRatio" whenever it is resized. A camera can go under any parent and cannot be
// deleted.
class CameraItem : public SceneItem {
public:
    static constexpr AttributeKey FieldOfViewKey{"FieldOfView"};  // horizontal, degrees
    static constexpr AttributeKey AspectRatioKey{"AspectRatio"};  // width / height, hidden
    static constexpr AttributeKey NearClippingKey{"NearClipping"};
    static constexpr AttributeKey FarClippingKey{"FarClipping"};  // may be +infinity

    CameraItem(Scene* scene, std::string name, const float& fieldOfView, const float& aspectRatio,
               const float& nearClipping, const float& farClipping);
    ~CameraItem() override;

    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    bool CanDelete() const override { return false; }
    ItemKind Kind() const override { return ItemKind::Camera; }
    // Rebuilds the projection when one of the four lens attributes changed.
    void Update() override;

    // The projection of the lens attributes as of the last update.
    const Matrix4& ProjectionMatrix() const { return mProjection; }
    // The view matrix: the inverse of the camera's absolute transformation.
    Matrix4 CameraMatrix() const;

    // The perspective projection with horizontal field of view (degrees). Values no lens can
    // have are replaced so that the result is always a finite, invertible perspective: the field
    // of view is kept within 0.001 to 179.999 degrees, a near plane that is not positive becomes
    // 0.001 (and one beyond 1e6 is 1e6), a far plane that is not beyond the near plane is moved
    // just beyond it (and one beyond 1e30 counts as infinitely far), and an aspect
    // ratio that is not positive and finite (a zero-size viewport) is replaced by `fallbackAspect`.
    // An infinite far plane gives the infinite projection ([2][2] = -1, [3][2] = -2 near).
    static Matrix4 Projection(float fieldOfView, float aspectRatio, float nearClipping, float farClipping,
                              float fallbackAspect = 1.0f);

private:
    void mRebuildProjection();

    Matrix4 mProjection{1.0f};
    // The last aspect ratio a viewport gave that could be used, for the frames its size is zero.
    float mLastAspectRatio = 1.0f;
};

}  // namespace Plastivox
