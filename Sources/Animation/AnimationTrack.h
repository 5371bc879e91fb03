// AnimationTrack.h: AnimationTrack, the keys of one animated attribute and their evaluation at a
// frame, and CreateAnimationTrack / RemoveAnimationTrack, which keep AnimationTracks.
#pragma once

#include <cmath>
#include <iterator>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include "Animation/AnimationTracks.h"
#include "Animation/Keyframe.h"
#include "Items/Attribute.h"

namespace Plastivox {

// The track reaches its attribute through a handle, so a record removed from its item (an
// effect re-sizing its per-vertex data) is never written after it is gone.
//
// Evaluation: a key at the frame gives its value; before the first key or after the last one
// the nearest key holds. Between two keys, kinds that blend (Float, the mesh properties) follow
// the outgoing side of the earlier key: Linear blends linearly, Smooth with an ease in and out,
// Stepped holds the earlier key; other kinds hold the earlier key.
template <ValueKind K>
class AnimationTrack : public AbstractAnimationTrack {
public:
    explicit AnimationTrack(Attribute& record) : mRecord{&record} {}

    void Evaluate(int frame) override {
        Attribute* record = mRecord.Get();
        if (!record || mKeys.empty()) return;
        const Keyframe<K>* before = nullptr;
        const Keyframe<K>* after = nullptr;
        int beforeFrame = 0;
        int afterFrame = 0;
        for (const auto& [keyFrame, key] : mKeys) {
            const auto* typed = static_cast<const Keyframe<K>*>(key.get());
            if (!typed->mValue) continue;
            if (keyFrame <= frame && (!before || keyFrame > beforeFrame)) before = typed, beforeFrame = keyFrame;
            if (keyFrame >= frame && (!after || keyFrame < afterFrame)) after = typed, afterFrame = keyFrame;
        }
        const Keyframe<K>* only = !before ? after : !after ? before : nullptr;
        if (only || beforeFrame == frame) {
            record->SetValue(K{*(only ? only : before)->mValue});
            return;
        }
        float t = static_cast<float>(frame - beforeFrame) / static_cast<float>(afterFrame - beforeFrame);
        if (before->mEaseOut == Interpolation::Stepped) t = 0.0f;
        if (before->mEaseOut == Interpolation::Smooth) t = t * t * (3.0f - 2.0f * t);
        record->SetValue(mBlend(*before->mValue, *after->mValue, t));
    }

    // Frame -> key; the keys are owned here.
    std::unordered_map<int, std::unique_ptr<AbstractKeyframe>> mKeys;

private:
    static K mBlend(const K& a, const K& b, float t) {
        if constexpr (std::is_same_v<K, Float>) {
            return K{a.Data + (b.Data - a.Data) * t};
        } else if constexpr (std::is_same_v<K, MeshProperty3> || std::is_same_v<K, MeshProperty2>) {
            if (t == 0.0f || a.Size() != b.Size()) return K{a};
            return a * (1.0f - t) + b * t;
        } else {
            return K{a};
        }
    }

    AttributeHandle mRecord;
};

// Creates the track of the record's value kind, without keys, under {owner id, attribute id},
// replacing any track there. The two view kinds get no track.
void CreateAnimationTrack(Attribute& record);
// Erases that track; the others keep their order. Nothing happens when there is none.
void RemoveAnimationTrack(const TrackKey& key);

}  // namespace Plastivox
