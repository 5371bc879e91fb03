#include "Effects/EffectItem.h"

#include <cmath>

#include "Items/Scene.h"
#include "Items/Units.h"

namespace Plastivox {

EffectItem::EffectItem(Scene* scene, std::string name, std::string typeName)
    : SceneItem(scene, std::move(name), std::move(typeName)) {
    // An effect is placed by its stack and its reference item, never by a transform of its own:
    // no transform in the editor, none in the file, none for the move, rotate and scale tools.
    for (const AttributeKey* key : {&PositionXKey, &PositionYKey, &PositionZKey, &RotationHKey, &RotationPKey,
                                    &RotationBKey, &ScaleXKey, &ScaleYKey, &ScaleZKey})
        mAttributes.Get(*key).Hidden = true;
    mAttributes.Add(InfluenceKey, Attribute(Float{1.0f})).SetMeta("units", Units::Percent).SetMeta("separator", true);
}

EffectItem::~EffectItem() = default;

void EffectItem::DeformRange(const DeformBatch& batch) {
    for (std::size_t k = 0; k != batch.Count; ++k) {
        DeformContext context{&batch.Indices[k], &batch.Positions[k], &batch.Displacements[k]};
        Deform(context);
    }
}

float EffectItem::GetInfluence() const {
    const Attribute* influence = mAttributes.Find(InfluenceKey);
    const float* value = influence ? influence->GetIf<Float>() : nullptr;
    return value && std::isfinite(*value) ? *value : 0.0f;
}

}  // namespace Plastivox
