// RotateTool.h: RotateTool, the viewport tool that edits the rotation of the selected items: -0.2 degrees of heading and pitch per pixel of a left drag, of bank per pixel of a right drag to the side.
#pragma once

#include "Tools/AbstractTool.h"

namespace Plastivox {

// Eligible items are the selected items whose three edited attributes are shown. A press over
// the viewport with eligible items records their undo (three entries per item) and takes the
// gesture; with none the camera navigates. Values are not clamped.
class RotateTool : public AbstractTool {
public:
    RotateTool();
    ~RotateTool() override;

    // Always enabled.
    void SelectionChanged() override;
    // Show and hide "TransformCoordinates" of the eligible items.
    void Activate() override;
    void Deactivate() override;
    void MouseMove(MouseInfo&&) override {}
    void MouseWheel(MouseInfo&&) override {}
    void MousePress(MouseInfo&& info, bool& handled) override;
    void MouseDrag(MouseInfo&& info) override;
    void MouseRelease(MouseInfo&& info) override;

private:
    bool mRightButton = false;
};

}  // namespace Plastivox
