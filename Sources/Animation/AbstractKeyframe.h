// AbstractKeyframe.h: AbstractKeyframe, the base of the keys of an animation track.
#pragma once

#include <memory>

namespace Plastivox {

// A key does not store its frame: the track's map does.
class AbstractKeyframe {
public:
    virtual ~AbstractKeyframe() = default;
    // A new key of the same class with a copy of the value.
    virtual std::unique_ptr<AbstractKeyframe> Clone() const = 0;
};

}  // namespace Plastivox
