// ShortcutTable.h: Shortcut and ShortcutTable, the frame's keyboard shortcuts.
#pragma once

class QKeyEvent;

namespace Plastivox {

enum class Shortcut { None, Undo, Redo, FrameAll, FrameSelection };

class ShortcutTable {
public:
    // Ctrl+Z (Shift or not) undoes, Ctrl+Y redoes, F frames everything and Shift+F the
    // selection. A letter typed while ImGui took text input is text, not a shortcut.
    static Shortcut Find(const QKeyEvent& press, bool duringTextInput);
};

}  // namespace Plastivox
