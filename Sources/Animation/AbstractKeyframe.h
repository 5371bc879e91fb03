// AbstractKeyframe.h: AbstractKeyframe, the base of the keys of an animation track, with the
// interpolation modes of its two sides.
#pragma once

#include <array>
#include <memory>
#include <string>

namespace Plastivox {

// The interpolation modes of a key's sides, as the scene file and the animation editor number
// them. Only these three values are ever stored in a key.
struct Interpolation {
    enum Code : int { Smooth = 0, Linear = 1, Stepped = 2 };
};

// Entry m is the name of mode m; the scene file and the editor's menu use these texts.
const std::array<std::string, 3> InterpolationNames{"Smooth", "Linear", "Stepped"};

// A key does not store its frame: the track's map does.
class AbstractKeyframe {
public:
    AbstractKeyframe(const int& easeIn, const int& easeOut) : mEaseIn{easeIn}, mEaseOut{easeOut} {}
    virtual ~AbstractKeyframe() = default;
    // A new key of the same kind holding a deep copy of the value, both modes Smooth, not hovered.
    virtual std::unique_ptr<AbstractKeyframe> Clone() const = 0;

    int mEaseIn = Interpolation::Smooth;   // the interval that ends at this key
    int mEaseOut = Interpolation::Smooth;  // the interval that starts at it
    // Whether the pointer was over the key's glyph when the animation editor last drew it.
    bool mHovered = false;
};

}  // namespace Plastivox
