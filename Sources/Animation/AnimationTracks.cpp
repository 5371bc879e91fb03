/*
 * Derives track keys, looks tracks up by them and drops those of deleted items; the map stays the
 * owner, so a found pointer lasts only as long as its entry.
 */
#include "Animation/AnimationTracks.h"

#include <utility>

namespace Plastivox {

TrackKey TrackKeyOf(const Attribute& attribute) { return {attribute.Owner ? *attribute.Owner : 0, attribute.Id}; }

AbstractAnimationTrack* FindAnimationTrack(const TrackKey& key) {
    const auto found = AnimationTracks.find(key);
    return found == AnimationTracks.end() ? nullptr : found->second.get();
}

void RemoveAnimationTracksOfItems(const IdSet& items) {
    if (items.empty() || AnimationTracks.empty()) return;
    bool any = false;
    for (const auto& [key, track] : AnimationTracks)
        if (items.contains(key.ItemId)) {
            any = true;
            break;
        }
    if (!any) return;
    // One erase per track would shift the rest each time; rebuilding keeps the order in one pass.
    decltype(AnimationTracks) kept;
    kept.reserve(AnimationTracks.size());
    // Iteration exposes the mapped value as const; it.value() gives the mutable pointer that can
    // be moved. With owners 1, 2, 1, 3 and items {1}, the tracks of 2 and 3 remain, in that order.
    for (auto it = AnimationTracks.begin(); it != AnimationTracks.end(); ++it)
        if (!items.contains(it->first.ItemId)) kept.emplace(it->first, std::move(it.value()));
    AnimationTracks = std::move(kept);
}

}  // namespace Plastivox
