// AnimationTracks.h: TrackKey, AbstractAnimationTrack and AnimationTracks, the registry of the
// animation tracks of animated attributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <tsl/ordered_map.h>

namespace Plastivox {

// {owner item id, attribute id}.
struct TrackKey {
    std::uint64_t ItemId = 0;
    std::uint64_t AttributeId = 0;
    bool operator==(const TrackKey&) const = default;
};

struct TrackKeyHash {
    std::size_t operator()(const TrackKey& key) const noexcept { return static_cast<std::size_t>(key.ItemId ^ key.AttributeId); }
};

class AbstractAnimationTrack {
public:
    virtual ~AbstractAnimationTrack() = default;
    // Writes the track's value at the frame into its attribute (raising its changed flag and
    // queuing its item); nothing when the track has no keys or its attribute is gone.
    virtual void Evaluate(int frame) = 0;
};

// Insertion-ordered; the map owns its tracks. Registry::NewScene empties it.
inline tsl::ordered_map<TrackKey, std::unique_ptr<AbstractAnimationTrack>, TrackKeyHash> AnimationTracks;

}  // namespace Plastivox
