#include "Tools/ScaleTool.h"

#include "Items/SceneItem.h"
#include "Tools/TransformEdits.h"

namespace Plastivox {

namespace {

std::vector<SceneItem*> Eligible() {
    return EligibleItems({SceneItem::ScaleXKey, SceneItem::ScaleYKey, SceneItem::ScaleZKey});
}

void AutoKey(SceneItem& item) { AutoKeyAttributes(item, {SceneItem::ScaleXKey, SceneItem::ScaleYKey, SceneItem::ScaleZKey}); }

}  // namespace

ScaleTool::ScaleTool() : AbstractTool("Scale", "\xef\x8c\x9d") {}

ScaleTool::~ScaleTool() = default;

void ScaleTool::SelectionChanged() { Enabled = true; }

void ScaleTool::Activate() {
    for (SceneItem* item : Eligible()) item->Attributes().Get(SceneItem::TransformCoordinatesKey).Hidden = false;
}

void ScaleTool::Deactivate() {
    for (SceneItem* item : Eligible()) item->Attributes().Get(SceneItem::TransformCoordinatesKey).Hidden = true;
}

void ScaleTool::MousePress(MouseInfo&& info, bool& handled) {
    handled = false;
    for (SceneItem* item : Eligible()) {
        RecordUndoOf(*item, {SceneItem::ScaleXKey, SceneItem::ScaleYKey, SceneItem::ScaleZKey});
        handled = true;
        mRightButton = info.Button == 2;
    }
}

void ScaleTool::MouseDrag(MouseInfo&& info) {
    for (SceneItem* item : Eligible()) {
        // The right-button gesture is taken (so the camera stays) but scales nothing.
        if (!mRightButton) {
            const float s = 0.5f * (0.01f * (info.Delta.x - info.Delta.y));
            AddToFloat(*item, SceneItem::ScaleXKey, s);
            AddToFloat(*item, SceneItem::ScaleYKey, s);
            AddToFloat(*item, SceneItem::ScaleZKey, s);
        }
        AutoKey(*item);
    }
}

void ScaleTool::MouseRelease(MouseInfo&&) {
    for (SceneItem* item : Eligible()) AutoKey(*item);
}

}  // namespace Plastivox
