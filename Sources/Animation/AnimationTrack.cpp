/*
 * Adds and erases entries of AnimationTracks. Creation turns the value kind a record holds at run
 * time into a track type fixed for the track's life.
 */
#include "Animation/AnimationTrack.h"

#include <cstdio>
#include <variant>

#include <fmt/format.h>

namespace Plastivox {

void CreateAnimationTrack(Attribute& record) {
    if (record.Value.IsView()) return;
    const TrackKey key = TrackKeyOf(record);
    // The emplace below would refuse a duplicate key anyway; leaving here avoids building a track
    // only to discard it.
    if (AnimationTracks.contains(key)) return;
    std::unique_ptr<AbstractAnimationTrack> track = std::visit(
        [&record]<typename K>(const K&) -> std::unique_ptr<AbstractAnimationTrack> {
            // std::visit instantiates this lambda for every kind, so the view kinds need a branch
            // that does not instantiate AnimationTrack for them.
            if constexpr (std::is_same_v<K, MeshPropertyView3> || std::is_same_v<K, MeshPropertyView2>)
                return nullptr;
            else
                return std::make_unique<AnimationTrack<K>>(record);
        },
        record.Value.Variant());
    if (track) AnimationTracks.emplace(key, std::move(track));
}

void ReportMeshKeyCountMismatch(const std::string& track, std::size_t keyCount, std::size_t attributeCount) {
    fmt::print(stderr,
               "The animation track of \"{}\" skips its keys of {} elements: the attribute has {} (the mesh changed "
               "since they were made)\n",
               track, keyCount, attributeCount);
}

void RemoveAnimationTrack(const TrackKey& key) {
    // The ordered map's erase keeps the order of the other entries.
    AnimationTracks.erase(key);
}

}  // namespace Plastivox
