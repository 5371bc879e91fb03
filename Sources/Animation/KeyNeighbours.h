// KeyNeighbours.h: KeyNeighbours, the keys around a frame that a track's evaluation blends, and
// ChooseKeys, which finds them in a key map ordered by frame.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

#include "Animation/AbstractKeyframe.h"

namespace Plastivox {

// Either Single (a key at the frame, or the first or last key when the frame lies outside the
// keys), or the interval: Before (P0 at frame p) and After (P1 at frame n) with their outer
// neighbours (Pm1, P2; P0 and P1 themselves when there is none) and t = (f - p) / (n - p).
struct KeyNeighbours {
    const AbstractKeyframe* Single = nullptr;
    const AbstractKeyframe* BeforePrevious = nullptr;
    const AbstractKeyframe* Before = nullptr;
    const AbstractKeyframe* After = nullptr;
    const AbstractKeyframe* AfterNext = nullptr;
    float T = 0.0f;
    // The two modes that count: the previous key's outgoing and the next key's incoming one.
    int EaseOut() const { return Before->mEaseOut; }
    int EaseIn() const { return After->mEaseIn; }
};

// The frame argument truncated toward zero (2.9 -> 2, -2.9 -> -2), saturated at the int range;
// not a number gives 0.
inline int TruncateFrame(float frame) {
    if (!(frame == frame)) return 0;
    if (frame >= 2147483648.0f) return INT32_MAX;
    if (frame <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(frame);
}

// Keys for which usable(key) is false are treated as absent. O(log K) when every key is usable.
// Returns false when no usable key is left.
template <typename Usable>
bool ChooseKeys(const std::map<int, std::unique_ptr<AbstractKeyframe>>& keys, int frame, KeyNeighbours& out,
                Usable&& usable) {
    using Iterator = std::map<int, std::unique_ptr<AbstractKeyframe>>::const_iterator;
    const auto forward = [&](Iterator it) {
        while (it != keys.end() && !usable(*it->second)) ++it;
        return it;
    };
    // The nearest usable key before it, or end.
    const auto backward = [&](Iterator it) {
        while (it != keys.begin()) {
            --it;
            if (usable(*it->second)) return it;
        }
        return keys.end();
    };
    const Iterator bound = keys.lower_bound(frame);
    const Iterator next = forward(bound);
    out = KeyNeighbours{};
    if (next != keys.end() && next->first == frame) {
        out.Single = next->second.get();
        return true;
    }
    const Iterator previous = backward(bound);
    if (previous == keys.end() && next == keys.end()) return false;
    if (next == keys.end() || previous == keys.end()) {
        out.Single = (next == keys.end() ? previous : next)->second.get();
        return true;
    }
    out.Before = previous->second.get();
    out.After = next->second.get();
    const Iterator outerBefore = backward(previous);
    const Iterator outerAfter = forward(std::next(next));
    out.BeforePrevious = outerBefore == keys.end() ? out.Before : outerBefore->second.get();
    out.AfterNext = outerAfter == keys.end() ? out.After : outerAfter->second.get();
    // 64-bit differences: keys at the ends of the int range must not overflow.
    const auto done = static_cast<std::int64_t>(frame) - previous->first;
    const auto span = static_cast<std::int64_t>(next->first) - previous->first;
    out.T = static_cast<float>(done) / static_cast<float>(span);
    return true;
}

}  // namespace Plastivox
