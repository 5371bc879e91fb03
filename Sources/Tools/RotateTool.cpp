/*
 * Supplies the rotation attributes and the per-item edit; AttributeDragTool is the base for the
 * rest.
 */
#include "Tools/RotateTool.h"

#include "Items/SceneItem.h"
#include "Tools/TransformEdits.h"

namespace Plastivox {

namespace {
// Negative, so dragging 10 pixels to the right changes heading by -2 degrees.
constexpr float kDegreesPerPixel = -0.2f;
}  // namespace

RotateTool::RotateTool()
    : AttributeDragTool("Rotate", "\xef\x80\xa1", {SceneItem::RotationHKey, SceneItem::RotationPKey, SceneItem::RotationBKey}) {}

RotateTool::~RotateTool() = default;

void RotateTool::mEdit(SceneItem& item, const MouseInfo& info, bool rightButton) {
    if (!rightButton) {
        AddToFloat(item, SceneItem::RotationHKey, kDegreesPerPixel * info.Delta.x);
        AddToFloat(item, SceneItem::RotationPKey, kDegreesPerPixel * info.Delta.y);
    } else {
        // Vertical movement is ignored here, so bank follows sideways motion alone.
        AddToFloat(item, SceneItem::RotationBKey, kDegreesPerPixel * info.Delta.x);
    }
}

}  // namespace Plastivox
