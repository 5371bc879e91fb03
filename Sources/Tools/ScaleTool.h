// ScaleTool.h: ScaleTool, the viewport tool that edits the uniform scale of the selected items: 0.005 per pixel of a left drag to the right or up.
#pragma once

#include "Tools/AbstractTool.h"

namespace Plastivox {

// Eligible items are the selected items whose three edited attributes are shown. A press over
// the viewport with eligible items records their undo (three entries per item) and takes the
// gesture; with none the camera navigates. Values are not clamped.
class ScaleTool : public AbstractTool {
public:
    ScaleTool();
    ~ScaleTool() override;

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
