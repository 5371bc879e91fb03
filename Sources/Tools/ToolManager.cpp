/*
 * Keeps the viewport tools and lets the active one receive the main region's mouse signals.
 * CreateTools fills an owning list and ToolMap, which holds plain pointers into it; SetActiveTool
 * and DeactivateActiveTool keep ActiveToolId, the signal connections and the Activate and
 * Deactivate calls in step. Connections are made only on activation, so SetUpTools has to run
 * again whenever the region is replaced.
 */
#include "Tools/ToolManager.h"

#include <memory>
#include <vector>

#include "Items/Registry.h"
#include "Tools/AbstractTool.h"
#include "Tools/DeraroTool.h"
#include "Tools/MoveTool.h"
#include "Tools/RotateTool.h"
#include "Tools/ScaleTool.h"
#include "Tools/SelectTool.h"
#include "ViewportRegion.h"

namespace Plastivox {

namespace {

// The tools CreateTools made; ToolMap only refers to them.
std::vector<std::unique_ptr<AbstractTool>>& OwnedTools() {
    static std::vector<std::unique_ptr<AbstractTool>> tools;
    return tools;
}

void ConnectToRegion(AbstractTool* tool) {
    ViewportRegion* region = MainViewportRegion;
    if (!region) return;
    region->MouseMove.Connect(tool, &AbstractTool::MouseMove);
    region->MouseWheel.Connect(tool, &AbstractTool::MouseWheel);
    region->MousePress.Connect(tool, &AbstractTool::MousePress);
    region->MouseDrag.Connect(tool, &AbstractTool::MouseDrag);
    region->MouseRelease.Connect(tool, &AbstractTool::MouseRelease);
}

}  // namespace

void SetActiveTool(const std::uint64_t& id) {
    // Runs even when id is already the active tool, so its old connections are dropped before
    // ConnectToRegion makes new ones.
    if (ActiveToolId != 0) DeactivateActiveTool();
    const auto found = ToolMap.find(id);
    if (found == ToolMap.end()) return;
    AbstractTool* tool = found->second;
    ActiveToolId = id;
    tool->Activate();
    // Activate may have made the registry switch tools (a fallback inside it); the tool that is
    // active now has been connected by that nested call, and this one must stay silent.
    if (ActiveToolId == id) ConnectToRegion(tool);
    SceneChanged = true;
}

AbstractTool* GetActiveTool() {
    if (ActiveToolId == 0) return nullptr;
    const auto found = ToolMap.find(ActiveToolId);
    return found == ToolMap.end() ? nullptr : found->second;
}

void DeactivateActiveTool() {
    if (ActiveToolId == 0) return;
    AbstractTool* active = GetActiveTool();
    // Cleared first so that anything Deactivate triggers sees no active tool.
    ActiveToolId = 0;
    if (active) {
        active->Deactivate();
        active->DisconnectAllSignals();
    }
    SceneChanged = true;
}

void CreateTools() {
    if (!ToolMap.empty()) return;
    std::vector<std::unique_ptr<AbstractTool>>& owned = OwnedTools();
    auto add = [&](std::unique_ptr<AbstractTool> tool) {
        AbstractTool* raw = tool.get();
        owned.push_back(std::move(tool));
        ToolMap.insert({raw->Id, raw});
        raw->Initialize();
        // The first tool finds no active id and is activated here, which lets DefaultToolId be
        // copied from ActiveToolId right after. The tool must already be in ToolMap, where
        // SetActiveTool looks it up.
        if (ActiveToolId == 0) SetActiveTool(raw->Id);
    };
    add(std::make_unique<SelectTool>());
    DefaultToolId = ActiveToolId;
    add(std::make_unique<MoveTool>());
    add(std::make_unique<RotateTool>());
    add(std::make_unique<ScaleTool>());
    add(std::make_unique<DeraroTool>());
}

void ReconnectActiveTool() {
    // A copy is needed: SetActiveTool takes a reference and zeroes ActiveToolId while
    // deactivating, so passing ActiveToolId itself would make it look up 0.
    const std::uint64_t id = ActiveToolId != 0 ? ActiveToolId : DefaultToolId;
    if (id != 0) SetActiveTool(id);
}

void SetUpTools() {
    if (ToolMap.empty())
        CreateTools();
    else
        ReconnectActiveTool();
    Registry::NotifyTools();
}

void DestroyTools() {
    // Has to come first, because the active tool is found through ToolMap and must still be alive
    // to be deactivated.
    DeactivateActiveTool();
    ToolMap.clear();
    ActiveToolId = 0;
    DefaultToolId = 0;
    OwnedTools().clear();
}

}  // namespace Plastivox
