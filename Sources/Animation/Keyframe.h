// Keyframe.h: Keyframe, the key of an animation track for one value kind, with its easing on
// either side.
#pragma once

#include <memory>

#include "Animation/AbstractKeyframe.h"
#include "Items/AttributeValue.h"

namespace Plastivox {

// The interpolation modes of a key's sides, as the scene file and the animation editor number them.
struct Interpolation {
    enum Code : int { Smooth = 0, Linear = 1, Stepped = 2 };
};

template <ValueKind K>
class Keyframe : public AbstractKeyframe {
public:
    Keyframe() = default;
    explicit Keyframe(K value) : mValue{std::make_unique<K>(std::move(value))} {}

    // A copy of the value (mesh properties in parallel), both sides Smooth.
    std::unique_ptr<AbstractKeyframe> Clone() const override {
        auto key = std::make_unique<Keyframe>();
        if (mValue) key->mValue = std::make_unique<K>(*mValue);
        return key;
    }

    int mEaseIn = Interpolation::Smooth;
    int mEaseOut = Interpolation::Smooth;
    bool mSelected = false;
    std::unique_ptr<K> mValue;
};

}  // namespace Plastivox
