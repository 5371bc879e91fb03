// ScaleTool.h: ScaleTool, the viewport tool that edits the uniform scale of the selected items: 0.005 per pixel of a left drag to the right or up.
#pragma once

#include "Tools/AttributeDragTool.h"

namespace Plastivox {

class ScaleTool : public AttributeDragTool {
public:
    ScaleTool();
    ~ScaleTool() override;

protected:
    void mEdit(SceneItem& item, const MouseInfo& info, bool rightButton) override;
};

}  // namespace Plastivox
