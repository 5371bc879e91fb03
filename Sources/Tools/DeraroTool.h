// DeraroTool.h: DeraroTool, the tool that deraros meshes with brushes on a deraro layer.
#pragma once

#include "Tools/AbstractTool.h"

namespace Plastivox {

// So far only what the deraro layer relies on: the class itself, by which a layer tells whether
// the active tool is the deraro tool. The brushes come with the tools.
class DeraroTool : public AbstractTool {
public:
    DeraroTool() : AbstractTool("Deraro", "\xef\x87\xbc") {}
    void SelectionChanged() override {}
    void Activate() override {}
    void Deactivate() override {}
    void MouseMove(MouseInfo&&) override {}
    void MouseWheel(MouseInfo&&) override {}
    void MousePress(MouseInfo&&, bool&) override {}
    void MouseDrag(MouseInfo&&) override {}
    void MouseRelease(MouseInfo&&) override {}
};

}  // namespace Plastivox
