// AnimationTrack.h: AnimationTrack, the track of one value kind, and CreateAnimationTrack /
// RemoveAnimationTrack, which keep AnimationTracks.
#pragma once

#include <cmath>
#include <memory>
#include <type_traits>

#include "Animation/AbstractAnimationTrack.h"
#include "Animation/AnimationTracks.h"
#include "Animation/Keyframe.h"
#include "Items/Attribute.h"

namespace Plastivox {

// Every key of the map is a Keyframe<K>.
template <ValueKind K>
class AnimationTrack : public AbstractAnimationTrack {
public:
    explicit AnimationTrack(Attribute& attribute) : AbstractAnimationTrack{attribute} {}

    void StoreKey(const int& frame) override {
        const auto found = mKeys.find(frame);
        Attribute* attribute = GetAttribute();
        if (found == mKeys.end() || !attribute) return;
        const K* fallback = attribute->Default.GetIf<K>();
        if (!fallback) return;
        auto& value = *static_cast<Keyframe<K>&>(*found->second).mValue;
        value = *fallback;
    }

    void Evaluate(const float& frame) override;

    std::unique_ptr<AbstractKeyframe> NewKeyFromAttribute() override {
        Attribute* attribute = GetAttribute();
        const K* current = attribute ? attribute->Value.GetIf<K>() : nullptr;
        if (!current) return nullptr;
        K copy{*current};
        return std::make_unique<Keyframe<K>>(std::move(copy), Interpolation::Smooth, Interpolation::Smooth);
    }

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
};

template <ValueKind K>
void AnimationTrack<K>::Evaluate(const float& frameArgument) {
    Attribute* record = GetAttribute();
    if (!record || mKeys.empty() || !std::isfinite(frameArgument)) return;
    const int frame = static_cast<int>(frameArgument);
    auto next = mKeys.lower_bound(frame);
    const Keyframe<K>* only = nullptr;
    if (next != mKeys.end() && next->first == frame) only = static_cast<const Keyframe<K>*>(next->second.get());
    else if (next == mKeys.begin()) only = static_cast<const Keyframe<K>*>(next->second.get());
    else if (next == mKeys.end()) only = static_cast<const Keyframe<K>*>(std::prev(next)->second.get());
    if (only) {
        record->SetValue(K{*only->mValue});
        return;
    }
    const auto previous = std::prev(next);
    const auto* before = static_cast<const Keyframe<K>*>(previous->second.get());
    const auto* after = static_cast<const Keyframe<K>*>(next->second.get());
    float t = static_cast<float>(frame - previous->first) / static_cast<float>(next->first - previous->first);
    if (before->mEaseOut == Interpolation::Stepped) t = 0.0f;
    if (before->mEaseOut == Interpolation::Smooth) t = t * t * (3.0f - 2.0f * t);
    record->SetValue(mBlend(*before->mValue, *after->mValue, t));
}

// Makes the track of the record's value kind, without keys, under {owner id, attribute id} at
// the end of the evaluation order. An existing track there is kept with its keys. The two view
// kinds get no track.
void CreateAnimationTrack(Attribute& record);
// Erases that track; the others keep their order. Nothing happens when there is none.
void RemoveAnimationTrack(const TrackKey& key);

}  // namespace Plastivox
