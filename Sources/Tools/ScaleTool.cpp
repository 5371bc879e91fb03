#include "Tools/ScaleTool.h"

#include "Items/SceneItem.h"
#include "Tools/TransformEdits.h"

namespace Plastivox {

ScaleTool::ScaleTool()
    : AttributeDragTool("Scale", "\xef\x8c\x9d", {SceneItem::ScaleXKey, SceneItem::ScaleYKey, SceneItem::ScaleZKey}) {}

ScaleTool::~ScaleTool() = default;

void ScaleTool::mEdit(SceneItem& item, const MouseInfo& info, bool rightButton) {
    // The right-button gesture is taken (so the camera stays) but scales nothing.
    if (rightButton) return;
    const float s = 0.5f * (0.01f * (info.Delta.x - info.Delta.y));
    AddToFloat(item, SceneItem::ScaleXKey, s);
    AddToFloat(item, SceneItem::ScaleYKey, s);
    AddToFloat(item, SceneItem::ScaleZKey, s);
}

}  // namespace Plastivox
