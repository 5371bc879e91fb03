// OffscreenTarget.h: Plastivox::Test::OffscreenTarget, a framebuffer with one colour texture
// and a depth buffer that GL tests draw into and read back, and PixelImage, what they read.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "Core/Framebuffer.h"
#include "Core/GLFormats.h"
#include "Core/Math.h"
#include "Core/Renderbuffer.h"
#include "Core/Texture2D.h"

namespace Plastivox::Test {

// Pixels read back, rows bottom-up as GL stores them: At(0, 0) is the bottom-left pixel.
template <typename T>
struct PixelImage {
    Vector2i Size{0};
    std::vector<T> Pixels;

    const T& At(int x, int y) const { return Pixels[std::size_t(y) * std::size_t(Size.x) + std::size_t(x)]; }
};

using Rgba8 = glm::u8vec4;

// Needs a current context (construct it inside a GLFixture test).
class OffscreenTarget {
public:
    explicit OffscreenTarget(Vector2i size, TextureFormat colorFormat = TextureFormat::RGBA8);

    Vector2i Size() const { return mSize; }
    Framebuffer& Target() { return mFramebuffer; }
    const Texture2D& ColorTexture() const { return mColor; }

    // Binds for drawing (and sets the viewport to the whole target).
    void Bind();
    // Binds, clears the colour to color and the depth to 1.
    void Clear(const Color4& color = Color4{0.0f});

    PixelImage<Rgba8> ReadRGBA8();
    PixelImage<Vector4> ReadRGBA32F();

private:
    Vector2i mSize;
    Texture2D mColor;
    Renderbuffer mDepth;
    Framebuffer mFramebuffer;
};

}  // namespace Plastivox::Test
