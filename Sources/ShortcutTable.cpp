/*
 * Maps a key press to a shortcut by key first and modifier second, keeping no state. Modifiers are
 * tested as single bits, so others held down do not block a match, and duringTextInput matters to
 * F alone.
 */
#include "ShortcutTable.h"

#include <QKeyEvent>

namespace Plastivox {

Shortcut ShortcutTable::Find(const QKeyEvent& press, bool duringTextInput) {
    const Qt::KeyboardModifiers modifiers = press.modifiers();
    switch (press.key()) {
        case Qt::Key_Z: return (modifiers & Qt::ControlModifier) ? Shortcut::Undo : Shortcut::None;
        case Qt::Key_Y: return (modifiers & Qt::ControlModifier) ? Shortcut::Redo : Shortcut::None;
        case Qt::Key_F:
            if (duringTextInput) return Shortcut::None;
            return (modifiers & Qt::ShiftModifier) ? Shortcut::FrameSelection : Shortcut::FrameAll;
        default: return Shortcut::None;
    }
}

}  // namespace Plastivox
