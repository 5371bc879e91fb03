// AnimationTrack.h: AnimationTrack, the track of one value kind, and CreateAnimationTrack /
// RemoveAnimationTrack, which keep AnimationTracks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "Animation/AbstractAnimationTrack.h"
#include "Animation/AnimationTracks.h"
#include "Animation/KeyNeighbours.h"
#include "Animation/Keyframe.h"
#include "Animation/MeshTrackBlend.h"
#include "Animation/TrackEvaluation.h"
#include "Items/Attribute.h"

namespace Plastivox {

// Writes "<track>: keys of <n> elements skipped; the attribute has <m>" to the error output.
void ReportMeshKeyCountMismatch(const std::string& track, std::size_t keyCount, std::size_t attributeCount);

// Every key of the map is a Keyframe<K>.
//
// Evaluation: a key at the frame, or the first or last key outside them, gives its value (times
// mScale); between two keys the previous key's outgoing mode and the next key's incoming mode
// choose the Hermite blend, the linear blend, a mix of the two or the previous key's value.
// Choices, item references and files hold the previous key between two keys. Mesh keys whose
// element count differs from the attribute's are skipped (and reported once per track).
template <ValueKind K>
class AnimationTrack : public AbstractAnimationTrack {
public:
    explicit AnimationTrack(Attribute& attribute) : AbstractAnimationTrack{attribute} {}

    void StoreKey(const int& frame) override {
        const auto found = mKeys.find(frame);
        Attribute* attribute = found == mKeys.end() ? nullptr : GetAttribute();
        const K* fallback = attribute ? attribute->Default.GetIf<K>() : nullptr;
        if (!fallback) return;
        K& value = *static_cast<Keyframe<K>&>(*found->second).mValue;
        if constexpr (std::is_same_v<K, Choice>) {
            value.Data.Selected = fallback->Data.Selected;
            if (&value != fallback) value.Data.Options = fallback->Data.Options;
        } else {
            value = *fallback;
        }
    }

    void Evaluate(const float& frame) override {
        if (mKeys.empty()) return;
        Attribute* attribute = GetAttribute();
        if (!attribute || !attribute->Holds<K>()) return;
        if constexpr (kMesh) {
            mEvaluateMesh(*attribute, TruncateFrame(frame));
        } else {
            KeyNeighbours keys;
            if (ChooseKeysAt(TruncateFrame(frame), keys)) mEvaluateValue(*attribute, keys);
        }
    }

    bool ChoosesKeysAlone() const override { return !kMesh; }

    void EvaluateChosen(const float& frame, const KeyNeighbours& keys) override {
        if constexpr (kMesh) {
            Evaluate(frame);
        } else {
            if (!keys.Single && !keys.Before) return;  // no keys
            Attribute* attribute = GetAttribute();
            if (attribute && attribute->Holds<K>()) mEvaluateValue(*attribute, keys);
        }
    }

    std::unique_ptr<AbstractKeyframe> NewKeyFromAttribute() override {
        Attribute* attribute = GetAttribute();
        const K* current = attribute ? attribute->Value.GetIf<K>() : nullptr;
        if (!current) return nullptr;
        K copy{*current};
        return std::make_unique<Keyframe<K>>(std::move(copy), Interpolation::Smooth, Interpolation::Smooth);
    }

private:
    static constexpr bool kMesh = std::is_same_v<K, MeshProperty3> || std::is_same_v<K, MeshProperty2>;

    static const K& mValueOf(const AbstractKeyframe* key) { return *static_cast<const Keyframe<K>*>(key)->mValue; }

    // `keys` found (Single or Before set).
    void mEvaluateValue(Attribute& attribute, const KeyNeighbours& keys) {
        using namespace TrackEvaluation;
        const auto interval = [&](auto payload) {
            using V = decltype(payload(mValueOf(keys.Before)));
            return Interval<V>{payload(mValueOf(keys.BeforePrevious)), payload(mValueOf(keys.Before)),
                               payload(mValueOf(keys.After)), payload(mValueOf(keys.AfterNext)), keys.T,
                               keys.EaseOut(), keys.EaseIn()};
        };
        const float scale = mScale;
        if constexpr (std::is_same_v<K, Float> || std::is_same_v<K, ColorRgb> || std::is_same_v<K, ColorRgba>) {
            using V = typename K::DataType;
            V value = keys.Single ? mValueOf(keys.Single).Data : Blend(interval([](const K& k) { return k.Data; }));
            value = value * scale;
            // Keys near the float limit can overflow the blend; a number that is not finite would
            // reach transforms and geometry, so the previous key holds instead.
            if (!mIsFinite(value)) value = (keys.Single ? mValueOf(keys.Single) : mValueOf(keys.Before)).Data;
            attribute.Set<K>(value);
        } else if constexpr (std::is_same_v<K, Integer>) {
            if (keys.Single) {
                attribute.Set<K>(SaturateToInt(static_cast<float>(mValueOf(keys.Single).Data) * scale));
            } else {
                const std::int64_t r = BlendInteger(interval([](const K& k) { return std::int64_t{k.Data}; }));
                attribute.Set<K>(RoundToInt(static_cast<float>(r) * scale));
            }
        } else if constexpr (std::is_same_v<K, Boolean>) {
            if (keys.Single) attribute.Set<K>((mValueOf(keys.Single).Data ? 1.0f : 0.0f) * scale != 0.0f);
            else attribute.Set<K>(BlendBoolean(interval([](const K& k) { return k.Data; })));
        } else {
            // Choice, ItemId and File: whole values; between two keys the previous one holds,
            // whatever the modes.
            const K& source = mValueOf(keys.Single ? keys.Single : keys.Before);
            if constexpr (std::is_same_v<K, Choice>) {
                // Only the index: the attribute keeps its own option list (a volume's "Grids" list
                // changes with its file, and a key's copy of an old list would dangle or lie).
                TChoice& choice = *attribute.GetIf<Choice>();
                const auto last = static_cast<std::int32_t>(choice.Options.size()) - 1;
                choice.Selected = last < 0 ? 0 : std::clamp(source.Data.Selected, 0, last);
                attribute.MarkChanged();
            } else {
                attribute.SetValue(K{source});
            }
        }
    }

    void mEvaluateMesh(Attribute& attribute, int frame) {
        using Element = std::remove_cvref_t<decltype(*std::declval<K>().Data.Data())>;
        const std::size_t count = attribute.Get<K>().Size();
        std::size_t mismatch = SIZE_MAX;
        const auto usable = [&](const AbstractKeyframe& key) {
            const std::size_t size = static_cast<const Keyframe<K>&>(key).mValue->Size();
            if (size != count) mismatch = size;
            return size == count;
        };
        KeyNeighbours keys;
        const bool found = ChooseKeys(mKeys, frame, keys, usable);
        if (mismatch != SIZE_MAX && !mReportedMismatch) {
            mReportedMismatch = true;
            ReportMeshKeyCountMismatch(mName, mismatch, count);
        }
        if (!found) return;
        const auto data = [](const AbstractKeyframe* key) { return mValueOf(key).Data.Data(); };
        PropertyArray<Element> result;
        if (keys.Single) {
            result = MeshTrackBlend<Element>::Scaled(data(keys.Single), count, mScale);
        } else {
            MeshTrackBlend<Element> blend;
            blend.Pm1 = data(keys.BeforePrevious);
            blend.P0 = data(keys.Before);
            blend.P1 = data(keys.After);
            blend.P2 = data(keys.AfterNext);
            blend.Count = count;
            blend.Fraction = keys.T;
            blend.EaseOut = keys.EaseOut();
            blend.EaseIn = keys.EaseIn();
            blend.Scale = mScale;
            result = blend.Run();
        }
        attribute.SetValue(K{std::move(result)});
    }

    template <typename V>
    static bool mIsFinite(const V& value) {
        if constexpr (std::is_same_v<V, float>) return std::isfinite(value);
        else {
            for (int i = 0; i != V::length(); ++i)
                if (!std::isfinite(value[i])) return false;
            return true;
        }
    }

    bool mReportedMismatch = false;
};

// Makes the track of the record's value kind, without keys, under {owner id, attribute id} at
// the end of the evaluation order. An existing track there is kept with its keys. The two view
// kinds get no track.
void CreateAnimationTrack(Attribute& record);
// Erases that track; the others keep their order. Nothing happens when there is none.
void RemoveAnimationTrack(const TrackKey& key);

}  // namespace Plastivox
