// Keyframe.h: Keyframe, the key of an animation track for one value kind.
#pragma once

#include <memory>
#include <utility>

#include "Animation/AbstractKeyframe.h"
#include "Items/AttributeValue.h"

namespace Plastivox {

// Owns its value alone; the value is never null while the key lives.
template <ValueKind K>
class Keyframe : public AbstractKeyframe {
public:
    // Takes the value over (an array, a file's strings and a choice's options are handed over,
    // leaving the argument empty).
    Keyframe(K&& value, const int& easeIn, const int& easeOut)
        : AbstractKeyframe{easeIn, easeOut}, mValue{std::make_unique<K>(std::move(value))} {}

    std::unique_ptr<AbstractKeyframe> Clone() const override {
        K copy{*mValue};
        return std::make_unique<Keyframe>(std::move(copy), Interpolation::Smooth, Interpolation::Smooth);
    }

    std::unique_ptr<K> mValue;
};

}  // namespace Plastivox
