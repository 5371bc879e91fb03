// RotateTool.h: RotateTool, the viewport tool that edits the rotation of the selected items: -0.2 degrees of heading and pitch per pixel of a left drag, of bank per pixel of a right drag to the side.
#pragma once

#include "Tools/AttributeDragTool.h"

namespace Plastivox {

class RotateTool : public AttributeDragTool {
public:
    RotateTool();
    ~RotateTool() override;

protected:
    void mEdit(SceneItem& item, const MouseInfo& info, bool rightButton) override;
};

}  // namespace Plastivox
