#include "Tools/ToolManager.h"

#include "Items/Registry.h"
#include "Tools/AbstractTool.h"

namespace Plastivox {

void SetActiveTool(const std::uint64_t& id) {
    const auto found = ToolMap.find(id);
    if (found == ToolMap.end()) return;
    if (AbstractTool* current = GetActiveTool()) current->Deactivate();
    ActiveToolId = id;
    found->second->Activate();
    SceneChanged = true;
}

AbstractTool* GetActiveTool() {
    if (ActiveToolId == 0) return nullptr;
    const auto found = ToolMap.find(ActiveToolId);
    return found == ToolMap.end() ? nullptr : found->second;
}

void DeactivateActiveTool() {
    AbstractTool* active = GetActiveTool();
    if (!active) return;
    active->Deactivate();
    ActiveToolId = 0;
    SceneChanged = true;
}

}  // namespace Plastivox
