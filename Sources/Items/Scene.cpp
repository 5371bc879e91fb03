/*
 * Implements the root item by passing hierarchy calls on to its node base, where the only
 * additions are a null check on new children and an ownership check before a delete.
 */
#include "Items/Scene.h"

#include "Items/SceneItem.h"

namespace Plastivox {

Scene::Scene(std::string name) : AbstractItem(std::move(name), "Scene"), SceneNode(SceneNode::RootTag{}) {}

// The node's destructor destroys every item still attached, first to last.
Scene::~Scene() = default;

SceneItem* Scene::GetFirstChild() { return SceneItemOf(FirstChild()); }

const SceneItem* Scene::GetFirstChild() const { return SceneItemOf(FirstChild()); }

bool Scene::HasChildren() const { return SceneNode::HasChildren(); }

// Both arguments are ignored, so no parent is accepted, null included.
bool Scene::AcceptParent(AbstractItem*, AbstractItem*) { return false; }

SceneItem* Scene::AddChild(SceneItem* child) {
    if (child) child->SetParent(this);
    return child;
}

AbstractItem* Scene::MoveChildBefore(SceneItem* child, SceneItem* before) {
    SceneNode::MoveChildBefore(child, before);
    return this;
}

void Scene::DeleteChild(SceneItem* child) {
    // An item deeper in the tree is left alone, as its parent is another node.
    if (child && child->Parent() == this) delete child;
}

}  // namespace Plastivox
