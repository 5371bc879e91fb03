// AbstractTool.h: AbstractTool, the base of the viewport tools (select, move, rotate, scale,
// deraro): an id, a name, an icon glyph, an enabled flag and the thirteen operations through
// which the shell, the registry and the viewport region drive a tool.
#pragma once

#include <cstdint>
#include <string>

#include "Core/Math.h"
#include "Core/Signal.h"
#include "Items/UniqueId.h"
#include "MouseInfo.h"

namespace Plastivox {

class Viewport;

// A receiver of the viewport region's signals: the tool manager connects the five mouse slots
// of the active tool and drops all of them on deactivation.
class AbstractTool : public SignalReceiver {
public:
    AbstractTool(std::string name, const char* icon) : Id{NewUniqueId()}, Name{std::move(name)}, Icon{icon} {}
    ~AbstractTool() override = default;

    // One-time set-up, right after the tool is put into ToolMap.
    virtual void Initialize() {}
    // Called on every tool after selection and scene edits; sets Enabled and nothing else.
    virtual void SelectionChanged() = 0;
    // Asked by the toolbox before it activates the deraro tool; may prepare the selection.
    virtual bool CanActivate() { return true; }
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    // Called on the active tool after the selection changed; safe at any time.
    virtual void Reactivate() {}

    // Slots of the viewport region's five signals.
    virtual void MouseMove(MouseInfo&& info) = 0;
    virtual void MouseWheel(MouseInfo&& info) = 0;
    virtual void MousePress(MouseInfo&& info, bool& handled) = 0;
    virtual void MouseDrag(MouseInfo&& info) = 0;
    virtual void MouseRelease(MouseInfo&& info) = 0;

    // Overlay drawing, called by the renderer for the active tool only.
    virtual void Draw(Viewport& viewport, const Matrix4& projection, const Matrix4& camera) {
        (void)viewport, (void)projection, (void)camera;
    }

    const std::uint64_t Id;
    std::string Name;
    // UTF-8 text of one glyph of the interface's icon font; not owned.
    const char* Icon = "";
    // Whether the tool can work on the current selection; set by SelectionChanged.
    bool Enabled = false;
};

}  // namespace Plastivox
