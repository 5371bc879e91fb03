// Scene.h: Scene, the root of the item hierarchy; only Registry::NewScene creates one.
#pragma once

#include <string>

#include "Core/SceneNode.h"
#include "Items/AbstractItem.h"

namespace Plastivox {

// A scene-graph root: no parent, never moved, identity transformation for good. Not a SceneItem:
// no attributes, no canvases, never drawn or updated. Destroying it destroys every item still
// attached.
class Scene : public AbstractItem, public SceneNode {
public:
    explicit Scene(std::string name);
    ~Scene() override;

    SceneItem* GetFirstChild() override;
    const SceneItem* GetFirstChild() const override;
    bool IsScene() const override { return true; }
    bool HasChildren() const override;
    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    SceneItem* AddChild(SceneItem* child) override;
    AbstractItem* MoveChildBefore(SceneItem* child, SceneItem* before) override;
    void DeleteChild(SceneItem* child) override;
    SceneNode& Node() override { return *this; }
    const SceneNode& Node() const override { return *this; }
};

}  // namespace Plastivox
