// GLTags.h: Plastivox::NoCreate, the tag that builds a GL object wrapper without a GL name.
//
// An object built with it calls no GL function, so it can sit in a member before a context
// exists and be destroyed after the context is gone; assign a real object to it later.
#pragma once

namespace Plastivox {

struct NoCreateTag {
    explicit constexpr NoCreateTag() = default;
};

inline constexpr NoCreateTag NoCreate{};

}  // namespace Plastivox
