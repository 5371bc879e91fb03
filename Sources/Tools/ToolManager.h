// ToolManager.h: the tool map, the active and default tool ids and the active-tool operations.
#pragma once

#include <cstdint>

#include <tsl/ordered_map.h>

#include "Items/IdSet.h"

namespace Plastivox {

class AbstractTool;

// Tool id -> tool, in the order select, move, rotate, scale, deraro. Tools are not owned here.
inline tsl::ordered_map<std::uint64_t, AbstractTool*, IdHash> ToolMap;
inline std::uint64_t ActiveToolId = 0;   // 0 when none
inline std::uint64_t DefaultToolId = 0;  // activated when the active tool becomes disabled

// Deactivates the current tool and activates the tool of that id (nothing when the id is not a
// tool); raises SceneChanged.
void SetActiveTool(const std::uint64_t& id);
// The active tool, null when none.
AbstractTool* GetActiveTool();
// Deactivates the active tool, if any; ActiveToolId becomes 0 and SceneChanged is raised.
void DeactivateActiveTool();

}  // namespace Plastivox
