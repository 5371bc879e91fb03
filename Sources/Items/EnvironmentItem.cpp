#include "Items/EnvironmentItem.h"

#include "Items/Attribute.h"
#include "Items/Scene.h"

namespace Plastivox {

EnvironmentItem::EnvironmentItem(Scene* scene, std::string name)
    : SceneItem(scene, std::move(name), "EnvironmentItem") {
    mAttributes.Add(UseEnvironmentKey, Attribute(Boolean{true}));
    mAttributes.Add(ColorKey, Attribute(ColorRgb{Color3{0.8543058f}}));
    for (const AttributeKey& key : {PositionXKey, PositionYKey, PositionZKey, ScaleXKey, ScaleYKey, ScaleZKey}) {
        mAttributes.Get(key).Hidden = true;
    }
    mAttributes.Get(RotationBKey).SetMeta("separator", true);
}

EnvironmentItem::~EnvironmentItem() = default;

bool EnvironmentItem::AcceptParent(AbstractItem*, AbstractItem*) { return false; }

bool EnvironmentItem::UseEnvironment() const { return mAttributes.Get(UseEnvironmentKey).Get<Boolean>(); }

Color3 EnvironmentItem::BackdropColor() const { return mAttributes.Get(ColorKey).Get<ColorRgb>(); }

}  // namespace Plastivox
