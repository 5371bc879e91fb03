/*
 * Joins a single-level colour texture and a depth renderbuffer in one framebuffer, through which
 * tests draw, clear and read.
 */
#include "Support/OffscreenTarget.h"

#include <gtest/gtest.h>

namespace Plastivox::Test {

OffscreenTarget::OffscreenTarget(Vector2i size, TextureFormat colorFormat) : mSize{size}, mFramebuffer{size} {
    mColor.SetStorage(1, colorFormat, size);
    mDepth.SetStorage(TextureFormat::DepthComponent24, size);
    mFramebuffer.AttachTexture(FramebufferAttachment::Color(0), mColor, 0)
        .AttachRenderbuffer(FramebufferAttachment::Depth(), mDepth);
    // ASSERT_TRUE cannot be used in a constructor, so an incomplete target fails the test but lets
    // it run on.
    EXPECT_TRUE(mFramebuffer.IsComplete()) << "offscreen target incomplete: 0x" << std::hex << mFramebuffer.Status();
}

void OffscreenTarget::Bind() { mFramebuffer.Bind(); }

void OffscreenTarget::Clear(const Color4& color) {
    Bind();
    mFramebuffer.ClearColor(0, color).ClearDepth(1.0f);
}

PixelImage<Rgba8> OffscreenTarget::ReadRGBA8() {
    return {mSize, mFramebuffer.Read<Rgba8>({0, 0}, mSize, PixelFormat::RGBA, PixelType::UnsignedByte)};
}

// With the default RGBA8 colour, values still come in steps of 1/255: a stored 51 reads as 0.2.
PixelImage<Vector4> OffscreenTarget::ReadRGBA32F() {
    return {mSize, mFramebuffer.Read<Vector4>({0, 0}, mSize, PixelFormat::RGBA, PixelType::Float)};
}

}  // namespace Plastivox::Test
