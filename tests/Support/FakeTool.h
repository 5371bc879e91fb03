// FakeTool.h: FakeTool, a tool that does nothing but count how the tool manager and the registry
// call it. It is enabled from the start so it stays active unless a test disables it.
#pragma once

#include <string>

#include "Tools/AbstractTool.h"

namespace Plastivox {

class FakeTool : public AbstractTool {
public:
    explicit FakeTool(std::string name) : AbstractTool(std::move(name), "") { Enabled = true; }
    void SelectionChanged() override { ++Notifications; }
    void Reactivate() override { ++Reactivations; }
    void Activate() override { ++Activations; }
    void Deactivate() override { ++Deactivations; }
    void MouseMove(MouseInfo&&) override {}
    void MouseWheel(MouseInfo&&) override {}
    void MousePress(MouseInfo&&, bool&) override {}
    void MouseDrag(MouseInfo&&) override {}
    void MouseRelease(MouseInfo&&) override {}
    int Notifications = 0;
    int Reactivations = 0;
    int Activations = 0;
    int Deactivations = 0;
};

}  // namespace Plastivox
