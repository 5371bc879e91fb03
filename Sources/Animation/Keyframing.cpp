#include "Animation/Keyframing.h"

#include <memory>
#include <variant>

#include "Animation/AnimationPlayerController.h"
#include "Animation/AnimationTrack.h"

namespace Plastivox {

namespace {

AbstractAnimationTrack* FindTrack(const Attribute& record) {
    if (!record.Owner) return nullptr;
    const auto found = AnimationTracks.find(TrackKey{*record.Owner, record.Id});
    return found == AnimationTracks.end() ? nullptr : found->second.get();
}

}  // namespace

void CreateKeyframe(Attribute& record) {
    AbstractAnimationTrack* track = FindTrack(record);
    if (!track) return;
    const int frame = GetAnimationPlayerController().GetCurrentFrame();
    std::visit(
        [&]<typename K>(const K& value) {
            if constexpr (!std::is_same_v<K, MeshPropertyView3> && !std::is_same_v<K, MeshPropertyView2>) {
                auto* typed = dynamic_cast<AnimationTrack<K>*>(track);
                if (typed) typed->mKeys[frame] = std::make_unique<Keyframe<K>>(K{value});
            }
        },
        record.Value.Variant());
}

void DeleteKeyframe(Attribute& record) {
    AbstractAnimationTrack* track = FindTrack(record);
    if (!track) return;
    const int frame = GetAnimationPlayerController().GetCurrentFrame();
    std::visit(
        [&]<typename K>(const K&) {
            if constexpr (!std::is_same_v<K, MeshPropertyView3> && !std::is_same_v<K, MeshPropertyView2>) {
                if (auto* typed = dynamic_cast<AnimationTrack<K>*>(track)) typed->mKeys.erase(frame);
            }
        },
        record.Value.Variant());
}

bool HasKeyframeAtCurrentFrame(const TrackKey& key) {
    const auto found = AnimationTracks.find(key);
    if (found == AnimationTracks.end()) return false;
    const int frame = GetAnimationPlayerController().GetCurrentFrame();
    bool has = false;
    // The track's kind is not known here; every kind's track keeps its keys the same way.
    auto probe = [&]<typename K>() {
        if (auto* typed = dynamic_cast<AnimationTrack<K>*>(found->second.get())) has = typed->mKeys.contains(frame);
    };
    probe.operator()<Boolean>();
    probe.operator()<Integer>();
    probe.operator()<Float>();
    probe.operator()<ColorRgb>();
    probe.operator()<ColorRgba>();
    probe.operator()<MeshProperty3>();
    probe.operator()<MeshProperty2>();
    probe.operator()<File>();
    probe.operator()<ItemId>();
    probe.operator()<Choice>();
    return has;
}

}  // namespace Plastivox
