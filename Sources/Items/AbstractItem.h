// AbstractItem.h: AbstractItem, the base of every item and of the scene root: id, name, class
// name, changed flag and the hierarchy operations every item answers.
#pragma once

#include <cstdint>
#include <string>

namespace Plastivox {

class SceneItem;
class SceneNode;

class AbstractItem {
public:
    // Takes its id from NewUniqueId; the type name is the class name of the most derived class.
    AbstractItem(std::string name, std::string typeName);
    AbstractItem(const AbstractItem&) = delete;
    AbstractItem& operator=(const AbstractItem&) = delete;

    // The first child of this item's node as a SceneItem; null without children.
    virtual SceneItem* GetFirstChild() = 0;
    virtual const SceneItem* GetFirstChild() const = 0;
    virtual ~AbstractItem();
    virtual bool IsScene() const = 0;
    virtual bool HasChildren() const = 0;
    // Asked before the item is moved from oldParent (its current parent) under newParent.
    virtual bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) = 0;
    // Asked before the item is deleted.
    virtual bool CanDelete() const { return true; }
    // Appends child at the end of this item's children. Nothing changes when this item already
    // is the parent, when child is this item or one of its ancestors. Returns child.
    virtual SceneItem* AddChild(SceneItem* child) = 0;
    // Moves child (a child of this item) in front of before (another child, or null: the end).
    virtual AbstractItem* MoveChildBefore(SceneItem* child, SceneItem* before) = 0;
    // Destroys child with its subtree when it is a child of this item; otherwise nothing.
    virtual void DeleteChild(SceneItem* child) = 0;

    // The scene-graph node this item is.
    virtual SceneNode& Node() = 0;
    virtual const SceneNode& Node() const = 0;
    // The parent node as an item; null for the scene and for detached items.
    AbstractItem* GetParent() const;

    // The item a node is, or null when the node is not an item.
    static AbstractItem* ItemOf(SceneNode* node);
    static SceneItem* SceneItemOf(SceneNode* node);
    static const SceneItem* SceneItemOf(const SceneNode* node);

    const std::uint64_t Id;
    std::string Name;
    const std::string TypeName;
    bool Changed = false;
};

}  // namespace Plastivox
