#include "Tools/RotateTool.h"

#include "Items/SceneItem.h"
#include "Tools/TransformEdits.h"

namespace Plastivox {

namespace {

constexpr float kDegreesPerPixel = -0.2f;

std::vector<SceneItem*> Eligible() {
    return EligibleItems({SceneItem::RotationHKey, SceneItem::RotationPKey, SceneItem::RotationBKey});
}

void AutoKey(SceneItem& item) {
    AutoKeyAttributes(item, {SceneItem::RotationHKey, SceneItem::RotationPKey, SceneItem::RotationBKey});
}

}  // namespace

RotateTool::RotateTool() : AbstractTool("Rotate", "\xef\x80\xa1") {}

RotateTool::~RotateTool() = default;

void RotateTool::SelectionChanged() { Enabled = true; }

void RotateTool::Activate() {
    for (SceneItem* item : Eligible()) item->Attributes().Get(SceneItem::TransformCoordinatesKey).Hidden = false;
}

void RotateTool::Deactivate() {
    for (SceneItem* item : Eligible()) item->Attributes().Get(SceneItem::TransformCoordinatesKey).Hidden = true;
}

void RotateTool::MousePress(MouseInfo&& info, bool& handled) {
    handled = false;
    for (SceneItem* item : Eligible()) {
        RecordUndoOf(*item, {SceneItem::RotationHKey, SceneItem::RotationPKey, SceneItem::RotationBKey});
        handled = true;
        mRightButton = info.Button == 2;
    }
}

void RotateTool::MouseDrag(MouseInfo&& info) {
    for (SceneItem* item : Eligible()) {
        if (!mRightButton) {
            AddToFloat(*item, SceneItem::RotationHKey, kDegreesPerPixel * info.Delta.x);
            AddToFloat(*item, SceneItem::RotationPKey, kDegreesPerPixel * info.Delta.y);
        } else {
            AddToFloat(*item, SceneItem::RotationBKey, kDegreesPerPixel * info.Delta.x);
        }
        AutoKey(*item);
    }
}

void RotateTool::MouseRelease(MouseInfo&&) {
    for (SceneItem* item : Eligible()) AutoKey(*item);
}

}  // namespace Plastivox
