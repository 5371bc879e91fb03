/*
 * Sets up the part all materials share: a scene item whose placement attributes are hidden.
 */
#include "Items/MaterialItem.h"

#include "Items/Attribute.h"

namespace Plastivox {

MaterialItem::MaterialItem(Scene* scene, std::string name, std::string typeName)
    : SceneItem(scene, std::move(name), std::move(typeName)) {
    for (const AttributeKey& key : {PositionXKey, PositionYKey, PositionZKey, RotationHKey, RotationPKey, RotationBKey,
                                    ScaleXKey, ScaleYKey, ScaleZKey}) {
        // Only flagged, not removed, so lookups by these keys still work.
        mAttributes.Get(key).Hidden = true;
    }
}

}  // namespace Plastivox
