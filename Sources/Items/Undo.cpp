#include "Items/Undo.h"

#include <utility>

namespace Plastivox {

namespace {
// Pops entries from `from` until one whose record still exists; puts its value back and pushes
// the value it replaces onto `to`. Entries of records that are gone are dropped on the way.
void StepBack(std::vector<UndoEntry>& from, std::vector<UndoEntry>& to) {
    while (!from.empty()) {
        UndoEntry entry = std::move(from.back());
        from.pop_back();
        Attribute* record = entry.Record.Get();
        if (!record || record->Kind() != entry.Saved.Index() || record->Value.IsView()) continue;
        to.push_back({entry.Record, record->Value});
        // Every kind is put back whole (a Choice with its option list); then the usual change flag
        // and queueing. Writing an ItemId does not touch Registry::References.
        record->Value = std::move(entry.Saved);
        record->MarkChanged();
        return;
    }
}
}  // namespace

void RecordUndo(Attribute* record) {
    RedoStack.clear();
    if (!record || record->Value.IsView()) return;
    AttributeHandle handle{record};
    if (!handle.IsAlive()) return;  // a record in no item cannot be put back later
    UndoStack.push_back({handle, record->Value});
}

void Undo() { StepBack(UndoStack, RedoStack); }

void Redo() { StepBack(RedoStack, UndoStack); }

}  // namespace Plastivox
