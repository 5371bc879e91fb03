/*
 * Binds a track to its attribute and finds the attribute again by its ids when the handle no
 * longer resolves.
 */
#include "Animation/AbstractAnimationTrack.h"

#include "Items/Registry.h"
#include "Items/SceneItem.h"

namespace Plastivox {

namespace {
std::uint64_t gNextTrackSerial = 1;
}  // namespace

// An attribute without an owner is keyed under item 0.
AbstractAnimationTrack::AbstractAnimationTrack(Attribute& attribute)
    : Serial{gNextTrackSerial++}, mName{attribute.Name}, mAttribute{&attribute}, mKey{attribute.Owner ? *attribute.Owner : 0, attribute.Id} {}

Attribute* AbstractAnimationTrack::GetAttribute() {
    if (Attribute* record = mAttribute.Get()) return record;
    SceneItem* item = Registry::FindSceneItem(mKey.ItemId);
    Attribute* record = item ? item->Attributes().Find(mKey.AttributeId) : nullptr;
    // Keeping the new handle spares later calls this search.
    if (record) mAttribute = AttributeHandle{record};
    return record;
}

}  // namespace Plastivox
