// SelectTool.h: SelectTool, the first and default viewport tool: a left click selects the first
// item, in hierarchy order, whose box the cursor ray passes through; Shift toggles it.
#pragma once

#include "Tools/AbstractTool.h"

namespace Plastivox {

class SceneItem;
struct Ray;

class SelectTool : public AbstractTool {
public:
    SelectTool();
    ~SelectTool() override;

    // Always enabled.
    void SelectionChanged() override;
    void Activate() override {}
    void Deactivate() override {}
    void MouseMove(MouseInfo&&) override {}
    void MouseWheel(MouseInfo&&) override {}
    // Handled exactly when an item was hit (a miss, and every right or middle press, goes to the
    // camera).
    void MousePress(MouseInfo&& info, bool& handled) override;
    void MouseDrag(MouseInfo&&) override {}
    void MouseRelease(MouseInfo&&) override {}

    // Whether the world ray meets the item's cached box, in the item's own space. Items without
    // a box, and items whose transformation cannot be inverted (a zero scale), are never hit.
    static bool HitsBox(const SceneItem& item, const Ray& ray);
};

}  // namespace Plastivox
