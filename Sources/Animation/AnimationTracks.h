// AnimationTracks.h: AnimationTracks, the one map of all animation tracks, and the lookups over it.
#pragma once

#include <memory>

#include <tsl/ordered_map.h>

#include "Animation/AbstractAnimationTrack.h"
#include "Animation/TrackKey.h"
#include "Items/IdSet.h"

namespace Plastivox {

// Insertion-ordered, which is the evaluation order; erasing keeps the order of the rest. The map
// owns its tracks. Registry::NewScene empties it; deleting items removes theirs.
inline tsl::ordered_map<TrackKey, std::unique_ptr<AbstractAnimationTrack>, TrackKeyHash> AnimationTracks;

// {owner id, attribute id} of a record (owner 0 for a record outside an item).
TrackKey TrackKeyOf(const Attribute& attribute);
// The track under the key, or null.
AbstractAnimationTrack* FindAnimationTrack(const TrackKey& key);
// Removes, in one pass that keeps the order of the rest, every track owned by one of the items.
void RemoveAnimationTracksOfItems(const IdSet& items);

}  // namespace Plastivox
