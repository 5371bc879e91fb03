// AbstractTool.h: AbstractTool, the base of the interactive tools, as far as the scene model
// calls it (notification of selection changes, reactivation, enabled state, name).
#pragma once

#include <cstdint>
#include <string>

#include "Items/UniqueId.h"

namespace Plastivox {

class AbstractTool {
public:
    explicit AbstractTool(std::string name) : Id{NewUniqueId()}, Name{std::move(name)} {}
    virtual ~AbstractTool() = default;
    AbstractTool(const AbstractTool&) = delete;
    AbstractTool& operator=(const AbstractTool&) = delete;

    virtual void Activate() {}
    virtual void Deactivate() {}
    // Called on every tool after every selection or scene edit that goes through the registry;
    // the tool recomputes Enabled.
    virtual void SelectionChanged() {}
    // Called on the active tool after the selection changed.
    virtual void Reactivate() {}

    const std::uint64_t Id;
    std::string Name;
    bool Enabled = true;
};

}  // namespace Plastivox
