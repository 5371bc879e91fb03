#include "Items/PictureTexture.h"

#include <epoxy/gl.h>

namespace Plastivox {

namespace {

// The upload format of each decoded format, and how the RGB8 texture reads it back: grey
// pictures are spread over red, green and blue (a plain upload would fill only red).
struct UploadFormat {
    PixelFormat Format;
    PixelType Type;
    GLint Swizzle[4];
};

UploadFormat UploadFormatOf(ImagePixelFormat format) {
    switch (format) {
        case ImagePixelFormat::R8: return {PixelFormat::Red, PixelType::UnsignedByte, {GL_RED, GL_RED, GL_RED, GL_ONE}};
        case ImagePixelFormat::RG8: return {PixelFormat::RG, PixelType::UnsignedByte, {GL_RED, GL_RED, GL_RED, GL_ONE}};
        case ImagePixelFormat::RGB8: return {PixelFormat::RGB, PixelType::UnsignedByte, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
        case ImagePixelFormat::RGBA8: return {PixelFormat::RGBA, PixelType::UnsignedByte, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
        case ImagePixelFormat::RGB32F: return {PixelFormat::RGB, PixelType::Float, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
        case ImagePixelFormat::RGBA32F: return {PixelFormat::RGBA, PixelType::Float, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
    }
    return {PixelFormat::RGBA, PixelType::UnsignedByte, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
}

}  // namespace

void PictureTexture::SetImage(Image2D image) {
    mImage = std::move(image);
    mStale = true;
}

Texture2D& PictureTexture::Texture() {
    if (mTexture.Id() == 0) mTexture = Texture2D{};
    if (mStale) mUpload();
    return mTexture;
}

void PictureTexture::mUpload() {
    mStale = false;
    if (!mImage || mImage->IsEmpty()) return;
    const UploadFormat upload = UploadFormatOf(mImage->Format());
    mTexture.SetWrapping(mWrapping)
        .SetMinificationFilter(SamplerFilter::Linear, SamplerMipmap::Base)
        .SetMagnificationFilter(SamplerFilter::Linear);
    // Mutable storage: a picture of another size re-specifies the same texture.
    mTexture.SetImage(0, TextureFormat::RGB8, mImage->Size(), upload.Format, upload.Type, mImage->Data().data());
    glTextureParameteriv(mTexture.Id(), GL_TEXTURE_SWIZZLE_RGBA, upload.Swizzle);
}

}  // namespace Plastivox
