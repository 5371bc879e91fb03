#include "Effects/StackItem.h"

#include "Items/Scene.h"

namespace Plastivox {

StackItem::StackItem(Scene* scene, std::string name, std::string typeName)
    : SceneItem(scene, std::move(name), std::move(typeName)) {
    // A stack sits in its mesh's frame; it has no placement of its own.
    for (const AttributeKey* key : {&PositionXKey, &PositionYKey, &PositionZKey, &RotationHKey, &RotationPKey,
                                    &RotationBKey, &ScaleXKey, &ScaleYKey, &ScaleZKey})
        mAttributes.Get(*key).Hidden = true;
}

StackItem::~StackItem() = default;

}  // namespace Plastivox
