// MoveTool.h: MoveTool, the viewport tool that translates the selected items: along an axis
// handle of an item's gizmo, in a camera-facing plane (left or middle drag elsewhere), or up and
// down (right drag).
#pragma once

#include "Core/Math.h"
#include "Tools/AbstractTool.h"

namespace Plastivox {

struct CanvasHandle;
struct CanvasShape;
class SceneItem;

// Eligible items are the selected items whose three position attributes are shown. The gizmo
// belongs to each item (its "Transform" canvas); the tool fills in the callbacks of the "XAxis",
// "YAxis" and "ZAxis" handles of the eligible items while it is active and tests the first
// eligible item's handles against the cursor.
class MoveTool : public AbstractTool {
public:
    MoveTool();
    ~MoveTool() override;

    // Always enabled.
    void SelectionChanged() override;
    void Activate() override;
    void Deactivate() override;
    void Reactivate() override;
    // The hover test of the handles.
    void MouseMove(MouseInfo&& info) override;
    void MouseWheel(MouseInfo&&) override {}
    void MousePress(MouseInfo&& info, bool& handled) override;
    void MouseDrag(MouseInfo&& info) override;
    void MouseRelease(MouseInfo&& info) override;
    // Measures the camera's backward axis against the hovered handle's frame; draws nothing.
    void Draw(Viewport& viewport, const Matrix4& projection, const Matrix4& camera) override;

    const CanvasHandle* Hovered() const { return mHovered; }

private:
    void mAttachCallbacks(SceneItem& item);
    void mHandlePress(int axis, CanvasShape& shape);
    void mHandleDrag(int axis, SceneItem& item, CanvasShape& shape);
    void mAutoKeyPosition(SceneItem& item);
    // Moves the item by a displacement given in its parent's frame.
    static void mMoveBy(SceneItem& item, const Vector3& parentDelta);

    bool mRightButton = false;
    CanvasHandle* mHovered = nullptr;
    Vector3 mViewAxes{0.0f};
    Vector3 mPlanePoint{0.0f};
    Vector3 mPlaneNormal{0.0f};
    Vector3 mLastHit{0.0f};
    // The event being handled, for the handle callbacks that take no mouse record.
    MouseInfo mCurrentInfo;
};

}  // namespace Plastivox
