// StackItem.h: StackItem, the abstract base of item stacks: a SceneItem without transform
// attributes of its own that can be evaluated.
#pragma once

#include <string>

#include "Items/SceneItem.h"

namespace Plastivox {

class Scene;

class StackItem : public SceneItem {
public:
    // Hides the nine transform attributes.
    StackItem(Scene* scene, std::string name, std::string typeName);
    ~StackItem() override;

    virtual void Evaluate() = 0;
};

}  // namespace Plastivox
