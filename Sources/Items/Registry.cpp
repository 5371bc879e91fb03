#include "Items/Registry.h"

#include <fmt/format.h>

#include "Animation/AnimationTracks.h"
#include "Animation/FrameDependentItems.h"
#include "Items/Scene.h"
#include "Items/SceneItem.h"
#include "Items/SceneText.h"
#include "Tools/AbstractTool.h"
#include "Tools/DeraroToolState.h"
#include "Tools/ToolManager.h"

namespace Plastivox {

// --- Items ------------------------------------------------------------------------------------

const std::uint64_t& Registry::AddItem(SceneItem* item, bool keepName) {
    ++HierarchyVersion;
    PLASTIVOX_ASSERT(item, "Registry::AddItem(): no item");
    // Names are stored on one line of a scene file; whatever enters here is made fit for it.
    CleanSceneText(item->Name);
    // The item is in the scene already, so its own name counts as taken: a unique name always
    // carries a suffix. Counting it again also picks up a name written directly since.
    mNames.Set(item, item->Name);
    if (!keepName) {
        item->Name = GetUniqueName(item->Name);
        mNames.Set(item, item->Name);
    }
    if (Items.emplace(item->Id, item).second) {
        const ItemKind kind = item->Kind();
        const std::uint64_t number = ++mRegistrations;
        ItemsByKind[kind].emplace(number, item);
        mKindEntries[item] = {kind, number};
    }
    SetDirty(item->Id);
    Selection.clear();
    ReactivateActiveTool();
    SceneChanged = true;
    Selection.insert(item->Id);
    NotifyTools();
    ReactivateActiveTool();
    SceneChanged = true;
    return item->Id;
}

std::string Registry::GetUniqueName(std::string name) {
    // Cleaned before the suffix is chosen: cleaning afterwards could turn it into a taken name.
    CleanSceneText(name);
    return mNames.GetUniqueName(name);
}

void Registry::Rename(SceneItem* item, std::string name) {
    if (!item) return;
    item->Name = std::move(name);
    CleanSceneText(item->Name);
    if (mNames.Contains(item)) mNames.Set(item, item->Name);
    SceneChanged = true;
}

void Registry::ForEachItem(const Visitor& visitor, AbstractItem* start) {
    if (!start) start = SceneRoot;
    if (!start || !start->HasChildren()) return;
    const SceneNode* startNode = &start->Node();
    std::size_t depth = 1;
    SceneItem* item = start->GetFirstChild();
    while (item) {
        bool stop = false;
        const bool descend = visitor(item, depth, stop);
        if (descend) {
            if (SceneItem* child = item->GetFirstChild()) {
                ++depth;
                item = child;
                continue;
            }
        }
        if (stop) return;
        SceneItem* next = item->GetNextSibling();
        const SceneNode* level = item;
        while (!next) {
            --depth;
            const SceneNode* parent = level->Parent();
            // Back at the start (or the scene): the walk is done.
            if (!parent || parent == startNode || parent->IsRoot()) return;
            next = AbstractItem::SceneItemOf(parent->NextSibling());
            level = parent;
        }
        item = next;
    }
}

SceneItem* Registry::FindByName(const std::string& name) {
    // The index holds exactly the registered items (the registry's own, so not const).
    return const_cast<SceneItem*>(mNames.First(name));
}

std::vector<SceneItem*> Registry::GetItemsOfKind(const ItemKind& kind) {
    const auto found = ItemsByKind.find(kind);
    std::vector<SceneItem*> items;
    if (found == ItemsByKind.end()) return items;
    items.reserve(found->second.size());
    for (const auto& [number, item] : found->second) items.push_back(item);
    return items;
}

AbstractItem* Registry::Find(const std::uint64_t& id) {
    const auto found = Items.find(id);
    return found == Items.end() ? nullptr : found->second;
}

SceneItem* Registry::FindSceneItem(const std::uint64_t& id) { return dynamic_cast<SceneItem*>(Find(id)); }

// --- Selection and flags ----------------------------------------------------------------------

void Registry::Select(const std::uint64_t& id) {
    Selection.insert(id);
    NotifyTools();
    ReactivateActiveTool();
    SceneChanged = true;
}

void Registry::Deselect(const std::uint64_t& id) {
    Selection.erase(id);
    NotifyTools();
    ReactivateActiveTool();
    SceneChanged = true;
}

void Registry::SelectHierarchy(const std::uint64_t& id) {
    SceneItem* item = FindSceneItem(id);
    if (!item) return;
    Select(id);
    ForEachItem([](SceneItem* descendant, std::size_t&, bool&) {
        Select(descendant->Id);
        return true;
    }, item);
}

void Registry::ExpandHierarchy(const std::uint64_t& id) {
    ++HierarchyVersion;
    SceneItem* item = FindSceneItem(id);
    if (!item) return;
    Expanded.insert(id);
    ForEachItem([](SceneItem* descendant, std::size_t&, bool&) {
        Expanded.insert(descendant->Id);
        return true;
    }, item);
}

void Registry::CollapseHierarchy(const std::uint64_t& id) {
    ++HierarchyVersion;
    SceneItem* item = FindSceneItem(id);
    if (!item) return;
    Expanded.erase(id);
    ForEachItem([](SceneItem* descendant, std::size_t&, bool&) {
        Expanded.erase(descendant->Id);
        return true;
    }, item);
}

namespace {
void Toggle(IdSet& set, const std::uint64_t& id) {
    if (!set.erase(id)) set.insert(id);
}
}  // namespace

void Registry::ToggleDisabled(const std::uint64_t& id) {
    Toggle(Disabled, id);
    SetDirty(id);  // a stack re-evaluates without or with the effect
    NotifyTools();
    SceneChanged = true;
}

void Registry::ToggleHidden(const std::uint64_t& id) {
    Toggle(Hidden, id);
    NotifyTools();
    SceneChanged = true;
}

void Registry::ToggleLocked(const std::uint64_t& id) {
    Toggle(Locked, id);
    NotifyTools();
    SceneChanged = true;
}

void Registry::ToggleExpanded(const std::uint64_t& id) {
    ++HierarchyVersion;
    Toggle(Expanded, id);
}

// --- Hierarchy and lifetime -------------------------------------------------------------------

bool Registry::Reparent(SceneItem* item, AbstractItem* newParent) {
    ++HierarchyVersion;
    if (!item || !newParent) return false;
    // Under itself or one of its descendants the move cannot happen: refuse before the item is
    // asked, so that it notes no side effects of a move that does not take place.
    if (newParent->Node().IsDescendantOf(item)) return false;
    AbstractItem* oldParent = item->GetParent();
    if (!item->AcceptParent(oldParent, newParent)) return false;
    newParent->AddChild(item);
    SetDirty(item->Id);
    if (oldParent && !oldParent->IsScene()) SetDirty(oldParent->Id);
    if (!newParent->IsScene()) SetDirty(newParent->Id);
    NotifyTools();
    return true;
}

void Registry::mRescueUndeletable(SceneItem* top) {
    std::vector<SceneItem*> undeletable;
    ForEachItem([&](SceneItem* descendant, std::size_t&, bool&) {
        if (descendant->CanDelete()) return true;
        // Moving it moves its subtree with it: nothing below needs a look of its own.
        undeletable.push_back(descendant);
        return false;
    }, top);
    for (SceneItem* item : undeletable)
        if (SceneRoot) Reparent(item, SceneRoot);
}

void Registry::DeleteItems() {
    ++HierarchyVersion;
    const std::vector<std::uint64_t> pending(PendingDelete.begin(), PendingDelete.end());
    // Ids of every item unregistered below (children that go with their parent included): their
    // tracks would point at freed records.
    IdSet deleted;
    const auto unregister = [&deleted](SceneItem* doomed) {
        deleted.insert(doomed->Id);
        mUnregister(doomed);
    };
    for (const std::uint64_t& id : pending) {
        SceneItem* item = FindSceneItem(id);
        if (!item || !item->CanDelete()) continue;
        AbstractItem* parent = item->GetParent();
        if (parent && !parent->IsScene()) SetDirty(parent->Id);

        std::vector<SceneItem*> children;
        for (SceneItem* child = item->GetFirstChild(); child; child = child->GetNextSibling()) children.push_back(child);
        for (SceneItem* child : children) {
            if (parent && Reparent(child, parent)) continue;
            // Refused: the child goes with the item, and so does its subtree; but items that may
            // never be deleted (a camera parented under a deform stack) move to the scene root
            // first, since the viewport keeps pointers to them.
            mRescueUndeletable(child);
            if (!child->CanDelete() && SceneRoot && Reparent(child, SceneRoot)) continue;
            std::vector<SceneItem*> subtree{child};
            ForEachItem([&](SceneItem* descendant, std::size_t&, bool&) {
                subtree.push_back(descendant);
                return true;
            }, child);
            for (SceneItem* doomed : subtree) unregister(doomed);
        }
        unregister(item);
        if (parent) parent->DeleteChild(item);
        else delete item;
    }
    mSweepReferences();
    RemoveAnimationTracksOfItems(deleted);
    PendingDelete.clear();
    Selection.clear();
    ReactivateActiveTool();
    SceneChanged = true;
    NotifyTools();
    SceneChanged = true;
}

Scene* Registry::NewScene(std::string name) { return NewScene(new Scene(std::move(name))); }

Scene* Registry::NewScene(Scene* root) {
    ++HierarchyVersion;
    PLASTIVOX_ASSERT(root, "Registry::NewScene(): no root");
    for (const auto& [id, item] : Items) PendingDelete.insert(id);
    DeleteItems();
    // Items that refused deletion (camera, grid, environment) go with the old root.
    Scene* oldRoot = SceneRoot;
    SceneRoot = root;
    if (oldRoot != root) delete oldRoot;
    Items.clear();
    ItemsByKind.clear();
    mKindEntries.clear();
    mNames.Clear();
    AnimationTracks.clear();
    for (IdSet* set : {&Selection, &Expanded, &Disabled, &Hidden, &Locked, &ChangeQueue, &QueuedThisRound, &PendingDelete})
        set->clear();
    References.clear();
    DeraroLayerByMesh.clear();
    mProcessed.clear();
    mRequeued.clear();
    mDeferred.clear();
    mQueuedByParent.clear();
    return SceneRoot;
}

void Registry::mUnregister(SceneItem* item) {
    ++HierarchyVersion;
    const std::uint64_t id = item->Id;
    Expanded.erase(id);
    mForget(item);
    FrameDependentItems.erase(id);
    const auto bound = References.find(id);
    if (bound == References.end()) return;
    // Take the entry out first: the writes below queue owners and must not see it.
    const std::vector<AttributeHandle> handles = std::move(bound->second);
    References.erase(bound);
    for (const AttributeHandle& handle : handles) {
        Attribute* record = handle.Get();
        if (!record) continue;
        std::uint64_t* target = record->GetIf<ItemId>();
        if (!target || *target != id) continue;  // meanwhile bound to another item
        *target = 0;
        record->MarkChanged();
    }
}

void Registry::mForget(SceneItem* item) {
    mNames.Erase(item);
    const auto found = Items.find(item->Id);
    if (found != Items.end() && found->second == item) Items.erase(found);
    // Not by item->Kind(): this also runs from the item's destructor.
    const auto entry = mKindEntries.find(item);
    if (entry == mKindEntries.end()) return;
    const auto kind = ItemsByKind.find(entry->second.first);
    if (kind != ItemsByKind.end()) {
        kind->second.erase(entry->second.second);
        if (kind->second.empty()) ItemsByKind.erase(kind);
    }
    mKindEntries.erase(entry);
}

// --- Item references --------------------------------------------------------------------------

void Registry::AddReference(const std::uint64_t& target, Attribute* record) {
    if (target == 0 || !record) return;
    const AttributeHandle handle{record};
    if (!handle.IsAlive()) return;  // only records stored in an item can be bound
    std::vector<AttributeHandle>& handles = References[target];
    for (const AttributeHandle& existing : handles)
        if (existing == handle) return;
    handles.push_back(handle);
}

void Registry::RemoveReference(const std::uint64_t& target, const Attribute* record) {
    const auto found = References.find(target);
    if (found == References.end()) return;
    std::erase_if(found->second, [record](const AttributeHandle& handle) { return handle.Get() == record; });
    if (found->second.empty()) References.erase(found);
}

std::vector<Attribute*> Registry::GetReferrers(const std::uint64_t& target) {
    std::vector<Attribute*> records;
    const auto found = References.find(target);
    if (found == References.end()) return records;
    for (const AttributeHandle& handle : found->second) {
        Attribute* record = handle.Get();
        if (!record) continue;
        const std::uint64_t* value = record->GetIf<ItemId>();
        if (value && *value == target) records.push_back(record);
    }
    return records;
}

void Registry::mSweepReferences() {
    for (auto entry = References.begin(); entry != References.end();) {
        std::erase_if(entry->second, [](const AttributeHandle& handle) { return !handle.IsAlive(); });
        if (entry->second.empty()) entry = References.erase(entry);
        else ++entry;
    }
}

// --- Tools ------------------------------------------------------------------------------------

void Registry::NotifyTools() {
    for (const auto& [id, tool] : ToolMap) {
        tool->SelectionChanged();
        if (id == ActiveToolId && !tool->Enabled && DefaultToolId != 0) SetActiveTool(DefaultToolId);
    }
}

void Registry::ReactivateActiveTool() {
    if (AbstractTool* tool = GetActiveTool()) tool->Reactivate();
}

}  // namespace Plastivox
