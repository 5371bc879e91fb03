// Undo.h: undo and redo of single attribute edits: UndoEntry, UndoStack, RedoStack, RecordUndo,
// Undo and Redo.
#pragma once

#include <vector>

#include "Items/Attribute.h"
#include "Items/AttributeValue.h"

namespace Plastivox {

// A saved value and the record it belongs to. The record is held by handle: an entry whose
// record was deleted with its item, removed by its item or forgotten by Registry::NewScene is
// dropped instead of being put back.
struct UndoEntry {
    AttributeHandle Record;
    AttributeValue Saved;
};

// The last element is the top; no depth limit. GUI thread only.
inline std::vector<UndoEntry> UndoStack;
inline std::vector<UndoEntry> RedoStack;

// Call before changing record: empties RedoStack and saves a copy of the current value (the two
// view kinds are never saved).
void RecordUndo(Attribute* record);
// Puts the last saved value back (skipping entries whose record is gone) and saves the value it
// replaces for Redo.
void Undo();
// The reverse of Undo.
void Redo();

}  // namespace Plastivox
