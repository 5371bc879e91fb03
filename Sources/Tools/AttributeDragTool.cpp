/*
 * Applies a mouse drag to three attributes of the eligible items. A press records undo and
 * remembers the button, each drag event runs the derived class's mEdit and then auto-keys, and the
 * release auto-keys once more. Every handler gathers the eligible items afresh, so no item pointer
 * is kept between events.
 */
#include "Tools/AttributeDragTool.h"

#include "Items/SceneItem.h"
#include "Tools/TransformEdits.h"

namespace Plastivox {

AttributeDragTool::AttributeDragTool(std::string name, const char* icon, const std::array<AttributeKey, 3>& keys)
    : AbstractTool(std::move(name), icon), mKeys{keys} {}

AttributeDragTool::~AttributeDragTool() = default;

std::vector<SceneItem*> AttributeDragTool::mEligible() const { return EligibleItems({mKeys[0], mKeys[1], mKeys[2]}); }

void AttributeDragTool::mAutoKey(SceneItem& item) const { AutoKeyAttributes(item, {mKeys[0], mKeys[1], mKeys[2]}); }

void AttributeDragTool::SelectionChanged() { Enabled = true; }

void AttributeDragTool::Activate() {
    for (SceneItem* item : mEligible()) item->Attributes().Get(SceneItem::TransformCoordinatesKey).Hidden = false;
}

void AttributeDragTool::Deactivate() {
    for (SceneItem* item : mEligible()) item->Attributes().Get(SceneItem::TransformCoordinatesKey).Hidden = true;
}

void AttributeDragTool::MousePress(MouseInfo&& info, bool& handled) {
    handled = false;
    for (SceneItem* item : mEligible()) {
        // Undo is recorded at the press because the first drag event already overwrites the values
        // it has to bring back.
        RecordUndoOf(*item, {mKeys[0], mKeys[1], mKeys[2]});
        handled = true;
        mRightButton = info.Button == 2;
    }
}

void AttributeDragTool::MouseDrag(MouseInfo&& info) {
    for (SceneItem* item : mEligible()) {
        mEdit(*item, info, mRightButton);
        mAutoKey(*item);
    }
}

void AttributeDragTool::MouseRelease(MouseInfo&&) {
    for (SceneItem* item : mEligible()) mAutoKey(*item);
}

}  // namespace Plastivox
