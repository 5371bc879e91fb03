// Change propagation: Registry::SetDirty and Registry::ProcessChanges.
#include "Items/Registry.h"

#include "Items/SceneItem.h"

namespace Plastivox {

void Registry::mEnqueue(const std::uint64_t& id, SceneItem* item) {
    item->Changed = true;
    ChangeQueue.insert(id);
    NotifyTools();
    SceneChanged = true;
}

void Registry::SetDirty(const std::uint64_t& id) {
    SceneItem* item = FindSceneItem(id);
    // An id that is not registered (yet) leaves no trace, so that the item's own first update,
    // queued when it is registered, is not refused.
    if (!item) return;
    mQueuedByParent.erase(id);  // asked for: whatever queued it before, it has news for its parent
    if (ChangeQueue.contains(id)) return;
    if (!QueuedThisRound.contains(id)) {
        QueuedThisRound.insert(id);
        mEnqueue(id, item);
        return;
    }
    // Already queued in this processing. Still waiting, or writing to itself in its own update:
    // it will see (or has seen) the change.
    if (!mProcessing || id == mUpdating || !mProcessed.contains(id)) return;
    // Edited after its update by a later item (a mesh whose stack changed): update it once more.
    if (!mRequeued.contains(id)) {
        mRequeued.insert(id);
        mEnqueue(id, item);
        return;
    }
    // Edited yet again: two items feed each other. The rest waits for the next processing, so
    // that nothing is left stale and one processing still ends.
    item->Changed = true;
    mDeferred.insert(id);
    SceneChanged = true;
}

void Registry::mQueueNeighbour(const std::uint64_t& id) {
    SceneItem* item = FindSceneItem(id);
    if (!item) return;
    mQueuedByParent.erase(id);
    if (QueuedThisRound.contains(id)) return;
    QueuedThisRound.insert(id);
    mEnqueue(id, item);
}

void Registry::mQueueChild(const std::uint64_t& id) {
    SceneItem* item = FindSceneItem(id);
    if (!item || QueuedThisRound.contains(id)) return;
    QueuedThisRound.insert(id);
    mQueuedByParent.insert(id);
    mEnqueue(id, item);
}

bool Registry::QueuedOnlyByParent(const std::uint64_t& id) { return mProcessing && mQueuedByParent.contains(id); }

void Registry::ProcessChanges() {
    if (ChangeQueue.empty() || mProcessing) return;
    mProcessing = true;
    while (!ChangeQueue.empty()) {
        IdSet pass = std::move(ChangeQueue);
        ChangeQueue.clear();
        for (const std::uint64_t id : pass) {
            SceneItem* item = FindSceneItem(id);
            if (!item) continue;
            mUpdating = id;
            item->ApplyChanges();
            mUpdating = 0;
            item->Changed = false;
            for (Attribute& record : item->Attributes()) record.Changed = false;
            mProcessed.insert(id);
        }
    }
    QueuedThisRound.clear();
    mProcessed.clear();
    mRequeued.clear();
    mQueuedByParent.clear();
    mProcessing = false;
    if (!mDeferred.empty()) {
        for (const std::uint64_t id : mDeferred) {
            QueuedThisRound.insert(id);
            ChangeQueue.insert(id);
        }
        mDeferred.clear();
        SceneChanged = true;
    }
}

}  // namespace Plastivox
