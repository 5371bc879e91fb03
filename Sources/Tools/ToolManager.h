// ToolManager.h: the tool map, the active and default tool ids, the active-tool operations and
// the tools' part of the shell's resource set-up.
#pragma once

#include <cstdint>

#include <tsl/ordered_map.h>

#include "Items/IdSet.h"

namespace Plastivox {

class AbstractTool;

// Tool id -> tool, in the order select, move, rotate, scale, deraro. The map refers to the tools;
// the ones CreateTools made are owned by the manager until DestroyTools.
inline tsl::ordered_map<std::uint64_t, AbstractTool*, IdHash> ToolMap;
inline std::uint64_t ActiveToolId = 0;   // 0 when none
inline std::uint64_t DefaultToolId = 0;  // activated when the active tool becomes disabled

// Deactivates the active tool (dropping its connections), then activates the tool of that id and
// connects MainViewportRegion's five signals to it. An id that is not a tool leaves no tool
// active. A tool whose Activate already handed over to another tool (the deraro tool's first
// commit can make the registry fall back to the default tool) is not connected: the tool that
// took over is.
void SetActiveTool(const std::uint64_t& id);
// The active tool, null when none.
AbstractTool* GetActiveTool();
// Deactivates the active tool, if any, and drops its connections; ActiveToolId becomes 0 and
// SceneChanged is raised.
void DeactivateActiveTool();

// The tools' part of every run of the shell's resource set-up, called once MainViewportRegion
// names the new region: the first run creates the five tools (CreateTools), later runs connect
// the active tool to the new region (ReconnectActiveTool); then every tool hears SelectionChanged
// with the usual fallback to the default tool.
void SetUpTools();
// When ToolMap is empty: constructs the select, move, rotate, scale and deraro tools in that
// order, puts each into ToolMap, initialises it and activates the first; the select tool becomes
// the default tool.
void CreateTools();
// Activates the active tool again so that it receives the current region's signals; with none
// active (the deraro layer went with the old scene) the default tool.
void ReconnectActiveTool();
// Deactivates the active tool, empties ToolMap, forgets both ids and destroys the tools
// CreateTools made (tests, and the end of the process).
void DestroyTools();

}  // namespace Plastivox
