// Registry.h: Registry, the static store of the current scene (items by id and by kind,
// selection and flag sets, change queue, item references, hierarchy edits, unique names,
// deletion, new scenes), and the SceneChanged flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <tsl/ordered_set.h>

#include "Items/Attribute.h"
#include "Items/IdSet.h"
#include "Items/ItemKind.h"
#include "Items/NameIndex.h"

namespace Plastivox {

class AbstractItem;
class DeformEffect;
class NullItem;
class Scene;
class SceneItem;

// Raised by every edit that must be shown; the frame loop then processes the change queue,
// redraws the viewport and lowers it.
inline bool SceneChanged = false;

// GUI thread only. Every subsystem that edits the scene goes through it. The flag sets may hold
// ids of items that no longer exist: readers look ids up in Items first or only test membership.
class Registry {
public:
    // (item, depth, stop) -> whether to go down into the item's children.
    using Visitor = std::function<bool(SceneItem* item, std::size_t& depth, bool& stop)>;

    // Every registered item (not owned; the scene owns them).
    static inline std::unordered_map<std::uint64_t, AbstractItem*> Items;
    // Registered items by the kind they reported when registered: registration number -> item,
    // so that they iterate in registration order and leave in logarithmic time.
    static inline std::unordered_map<ItemKind, std::map<std::uint64_t, SceneItem*>> ItemsByKind;
    static inline IdSet Selection;  // in the order of selection; commands act on the first
    static inline IdSet Expanded;
    static inline IdSet Disabled;
    static inline IdSet Hidden;
    static inline IdSet Locked;
    static inline IdSet ChangeQueue;
    static inline IdSet QueuedThisRound;
    static inline IdSet PendingDelete;  // filled by the callers of DeleteItems
    // For a target item, every ItemId record bound to it (a null or a material may be shared by
    // several items). Handles of records that no longer exist are ignored and swept away.
    static inline std::unordered_map<std::uint64_t, std::vector<AttributeHandle>> References;
    static inline Scene* SceneRoot = nullptr;
    // Raised by every registry operation that can change which items the outliner lists or in
    // what order (adding, deleting, re-parenting, expanding, a new scene); panels that keep a
    // flattened copy of the hierarchy rebuild it when this moves. Code that reorders children or
    // edits Expanded directly raises it too.
    static inline std::uint64_t HierarchyVersion = 0;

    // --- Items --------------------------------------------------------------------------------
    // Registers a constructed item (unique name unless keepName), queues it and makes it the only
    // selected item. The name is cleaned first (CleanSceneText). Returns a reference to its id.
    static const std::uint64_t& AddItem(SceneItem* item, bool keepName);
    // name, or name + " (n)" with the smallest n >= 1 that no item in the scene uses. Looks the
    // names up in an index of the registered items (and of the item being added) instead of
    // walking the scene, so adding many items of one name stays linear. Items constructed under
    // the root and not registered yet are not counted: they are about to be added, and they get
    // their own unique name then; the registered ones are what the user sees in the outliner.
    static std::string GetUniqueName(std::string name);
    // Gives a registered item a new name (cleaned like AddItem's). Renames go through here so that the unique names
    // stay right; a name written directly is picked up only when the item is added again.
    static void Rename(SceneItem* item, std::string name);
    // Pre-order walk of start's descendants (start itself is not visited; depth 1 for its
    // children). The visitor must not add, move or delete items.
    static void ForEachItem(const Visitor& visitor, AbstractItem* start = nullptr);
    // The first registered item of that name (registration order, kept across renames).
    static SceneItem* FindByName(const std::string& name);
    static std::vector<SceneItem*> GetItemsOfKind(const ItemKind& kind);
    // The registered item of that id, or null.
    static AbstractItem* Find(const std::uint64_t& id);
    static SceneItem* FindSceneItem(const std::uint64_t& id);

    // --- Selection and flags ------------------------------------------------------------------
    static void Select(const std::uint64_t& id);
    static void Deselect(const std::uint64_t& id);
    static void SelectHierarchy(const std::uint64_t& id);
    static void ExpandHierarchy(const std::uint64_t& id);
    static void CollapseHierarchy(const std::uint64_t& id);
    static void ToggleDisabled(const std::uint64_t& id);
    static void ToggleHidden(const std::uint64_t& id);
    static void ToggleLocked(const std::uint64_t& id);
    static void ToggleExpanded(const std::uint64_t& id);

    // --- Hierarchy and lifetime ---------------------------------------------------------------
    // Moves item to the end of newParent's children if the item accepts it. False when refused,
    // and when the move would put an item below itself (nothing is asked or changed then).
    static bool Reparent(SceneItem* item, AbstractItem* newParent);
    // Deletes the items in PendingDelete: children that accept the deleted item's parent move up,
    // the others are destroyed with it; records bound to a deleted item are set to 0.
    static void DeleteItems();
    // Deletes every item, destroys the old root with whatever refused deletion, makes a new root
    // and empties every map and set.
    static Scene* NewScene(std::string name);
    // The same with a root prepared by the caller (the scene reader builds the loaded items
    // under it before anything of the current scene is touched). Its items are not registered.
    static Scene* NewScene(Scene* root);

    // --- Item references ----------------------------------------------------------------------
    // Binds an ItemId record to a target id; a record is kept once per target.
    static void AddReference(const std::uint64_t& target, Attribute* record);
    // Unbinds record from target (both given), if bound.
    static void RemoveReference(const std::uint64_t& target, const Attribute* record);
    // The records bound to target that still exist and still hold target's id.
    static std::vector<Attribute*> GetReferrers(const std::uint64_t& target);

    // --- Change propagation -------------------------------------------------------------------
    // Queues the item for the next ProcessChanges (once per processing; an item edited again
    // after its own update in a processing is updated once more, or in the next processing).
    static void SetDirty(const std::uint64_t& id);
    // Processes the queue until it stays empty.
    static void ProcessChanges();
    // Whether the item was queued in this processing only because its parent was updated: not
    // asked for with SetDirty, nor queued as the parent or a referrer of an updated item. An item
    // that feeds its parent (a deform stack its mesh, an effect its stack) has then nothing new
    // for it and must not ask for the parent's update again.
    static bool QueuedOnlyByParent(const std::uint64_t& id);

    // --- Tools --------------------------------------------------------------------------------
    // Tells every tool that the selection or the scene changed; falls back to the default tool
    // when the active one becomes disabled.
    static void NotifyTools();
    // Reactivate on the active tool, if any.
    static void ReactivateActiveTool();

    // --- Composite commands (RegistryCommands.cpp) ----------------------------------------------
    // Takes the effect over: registers it and places it for the first selected item, or, with
    // nothing (valid) selected, destroys it and returns false.
    static bool AddDeformEffect(DeformEffect* effect, const bool& withReference);
    static NullItem* AddReferenceNull(DeformEffect* effect, std::string name, bool fit, float size);
    static const std::uint64_t& AddMatCapMaterial(SceneItem* mesh);
    static void AssignMaterial(const std::uint64_t& meshId, const std::uint64_t& materialId);

private:
    friend class SceneItem;
    // Queuing by change propagation itself (parent, children, referrers): refused for every id
    // already queued in this processing.
    static void mQueueNeighbour(const std::uint64_t& id);
    // The same for a child of an updated item, remembered as queued only by its parent.
    static void mQueueChild(const std::uint64_t& id);
    static void mEnqueue(const std::uint64_t& id, SceneItem* item);
    static void mUnregister(SceneItem* item);
    // Moves every descendant of `top` that refuses deletion to the scene root.
    static void mRescueUndeletable(SceneItem* top);
    // Called by a SceneItem being destroyed: drops it from Items and ItemsByKind.
    static void mForget(SceneItem* item);
    static void mSweepReferences();

    // Where each registered item sits in ItemsByKind.
    static inline std::unordered_map<const SceneItem*, std::pair<ItemKind, std::uint64_t>> mKindEntries;
    static inline std::uint64_t mRegistrations = 0;
    // The names of the registered items, kept by AddItem, Rename, mForget and NewScene.
    static inline NameIndex mNames;
    static inline bool mProcessing = false;
    static inline std::uint64_t mUpdating = 0;  // id whose ApplyChanges is running
    static inline IdSet mProcessed;             // ids updated in this processing
    static inline IdSet mRequeued;              // ids queued again after their update
    static inline IdSet mDeferred;              // ids left for the next processing
    static inline IdSet mQueuedByParent;        // ids queued only as a child of an updated item
};

// Places, turns and scales the effect's reference item so that it covers the effect's mesh.
void FitToBoundingBox(DeformEffect* effect);

}  // namespace Plastivox
