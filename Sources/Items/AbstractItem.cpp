/*
 * Turns scene-graph nodes into items by dynamic_cast, so a null node or a node of another class
 * comes out as null.
 */
#include "Items/AbstractItem.h"

#include "Core/SceneNode.h"
#include "Items/SceneItem.h"
#include "Items/UniqueId.h"

namespace Plastivox {

AbstractItem::AbstractItem(std::string name, std::string typeName)
    : Id{NewUniqueId()}, Name{std::move(name)}, TypeName{std::move(typeName)} {}

AbstractItem::~AbstractItem() = default;

// Node() is pure virtual here, so this must not be called from this class's constructor or
// destructor.
AbstractItem* AbstractItem::GetParent() const { return ItemOf(Node().Parent()); }

AbstractItem* AbstractItem::ItemOf(SceneNode* node) { return dynamic_cast<AbstractItem*>(node); }

SceneItem* AbstractItem::SceneItemOf(SceneNode* node) { return dynamic_cast<SceneItem*>(node); }

const SceneItem* AbstractItem::SceneItemOf(const SceneNode* node) { return dynamic_cast<const SceneItem*>(node); }

}  // namespace Plastivox
