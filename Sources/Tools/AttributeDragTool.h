// AttributeDragTool.h: AttributeDragTool, what the rotate and scale tools share: a drag over the
// viewport edits three Float attributes of each eligible item, with one undo entry per attribute
// at the press and auto-keying after every drag event and at the release.
#pragma once

#include <array>
#include <vector>

#include "Items/AttributeKey.h"
#include "Tools/AbstractTool.h"

namespace Plastivox {

class SceneItem;

// Eligible items are the selected items whose three edited attributes are shown. A press over
// the viewport with eligible items records their undo (three entries per item) and takes the
// gesture; with none the camera navigates. Values are not clamped.
class AttributeDragTool : public AbstractTool {
public:
    AttributeDragTool(std::string name, const char* icon, const std::array<AttributeKey, 3>& keys);
    ~AttributeDragTool() override;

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

protected:
    // What one drag event does to one eligible item; rightButton: the gesture began with the
    // right button.
    virtual void mEdit(SceneItem& item, const MouseInfo& info, bool rightButton) = 0;

private:
    std::vector<SceneItem*> mEligible() const;
    void mAutoKey(SceneItem& item) const;

    const std::array<AttributeKey, 3> mKeys;
    bool mRightButton = false;
};

}  // namespace Plastivox
