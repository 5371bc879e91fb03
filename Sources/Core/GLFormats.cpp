/*
 * Computes the byte size of a pixel and picks GL minification filters from the wrappers' enums.
 * Both are plain lookups without GL calls, so they work without a context.
 */
#include "Core/GLFormats.h"

#include <cstddef>

namespace Plastivox {

std::size_t PixelSize(PixelFormat format, PixelType type) {
    // This type packs 24 depth bits and 8 stencil bits into one 32-bit value, so the size is not
    // multiplied by components.
    if (type == PixelType::UnsignedInt248) return 4;
    std::size_t components = 0;
    switch (format) {
        case PixelFormat::Red:
        case PixelFormat::RedInteger:
        case PixelFormat::DepthComponent: components = 1; break;
        case PixelFormat::RG: components = 2; break;
        case PixelFormat::RGB: components = 3; break;
        case PixelFormat::RGBA: components = 4; break;
        case PixelFormat::DepthStencil: return 0;  // only with UnsignedInt248, handled above
    }
    // Components times bytes per component: RGB with HalfFloat gives 3 * 2 = 6.
    switch (type) {
        case PixelType::UnsignedByte: return components;
        case PixelType::UnsignedShort:
        case PixelType::HalfFloat: return components * 2;
        case PixelType::UnsignedInt:
        case PixelType::Float: return components * 4;
        case PixelType::UnsignedInt248: break;
    }
    return 0;
}

// In GL's names the first word is the filtering within a level and the last the choice between
// levels: Linear with Nearest mipmaps gives GL_LINEAR_MIPMAP_NEAREST.
GLenum MinificationFilter(SamplerFilter filter, SamplerMipmap mipmap) {
    const bool linear = filter == SamplerFilter::Linear;
    switch (mipmap) {
        case SamplerMipmap::Base: return linear ? GL_LINEAR : GL_NEAREST;
        case SamplerMipmap::Nearest: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        case SamplerMipmap::Linear: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    return GL_NEAREST;
}

}  // namespace Plastivox
