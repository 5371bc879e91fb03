// AbstractAnimationTrack.h: AbstractAnimationTrack, the base of the animation tracks: the keys of
// one animated attribute by frame.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Animation/AbstractKeyframe.h"
#include "Animation/KeyNeighbours.h"
#include "Animation/TrackKey.h"
#include "Items/Attribute.h"

namespace Plastivox {

// A track refers to its attribute without owning it, through a handle: a record removed from its
// item is never written after it is gone, and a record re-created under the same id (an effect
// re-sizing its per-vertex data) is found again through the track's key.
class AbstractAnimationTrack {
public:
    explicit AbstractAnimationTrack(Attribute& attribute);
    virtual ~AbstractAnimationTrack() = default;
    AbstractAnimationTrack(const AbstractAnimationTrack&) = delete;
    AbstractAnimationTrack& operator=(const AbstractAnimationTrack&) = delete;

    // Sets the key at the frame, if any, to a copy of the attribute's default value; its modes
    // stay. Flags nothing.
    virtual void StoreKey(const int& frame) = 0;
    // Writes the track's value at the frame (truncated toward zero) into the attribute, raising
    // its changed flag and queuing its item, on every call that finds keys. Nothing when the
    // track has no keys, the attribute is gone or holds another kind.
    virtual void Evaluate(const float& frame) = 0;
    // Evaluate in two steps, so that ApplyAnimationFrame can look up the keys of all tracks at
    // once: when ChoosesKeysAlone, ChooseKeysAt reads the key map alone (tracks may choose in
    // parallel while nothing writes) and EvaluateChosen(frame, keys) then writes what
    // Evaluate(frame) would. Otherwise (the choice needs the attribute: mesh keys count only at
    // its element count) EvaluateChosen ignores `keys` and evaluates at the frame.
    virtual bool ChoosesKeysAlone() const { return false; }
    virtual void EvaluateChosen(const float& frame, const KeyNeighbours& keys) {
        static_cast<void>(keys);
        Evaluate(frame);
    }
    // The keys around the (truncated) frame; false, with `out` empty, when there are none.
    bool ChooseKeysAt(int frame, KeyNeighbours& out) const {
        return ChooseKeys(mKeys, frame, out, [](const AbstractKeyframe&) { return true; });
    }
    // A key holding a copy of the attribute's current value, both modes Smooth; null when the
    // attribute is gone or holds another kind than the track's.
    virtual std::unique_ptr<AbstractKeyframe> NewKeyFromAttribute() = 0;

    // The attribute, re-bound by the key when its record was re-created; null when it is gone.
    Attribute* GetAttribute();
    const TrackKey& Key() const { return mKey; }

    // Unique for the run: an editor's drag tells a track that vanished from a new one made under
    // the same key (perhaps at the same address).
    const std::uint64_t Serial;

    std::string mName;         // the attribute's name when the track was made
    AttributeHandle mAttribute;
    float mScale = 1.0f;       // every evaluated value is multiplied by it
    // Frame -> key, owned; frame order.
    std::map<int, std::unique_ptr<AbstractKeyframe>> mKeys;
    // The animation editor's: the key row as last drawn (left, bottom, right, top in screen
    // pixels, bottom the larger y) and whether the pointer was over it.
    std::array<float, 4> mRowRect{};
    bool mRowHovered = false;

private:
    TrackKey mKey;
};

}  // namespace Plastivox
