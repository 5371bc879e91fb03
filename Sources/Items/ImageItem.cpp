#include "Items/ImageItem.h"

#include <cstdio>

#include <epoxy/gl.h>

#include "Items/Attribute.h"
#include "Items/Units.h"

namespace Plastivox {

namespace {

bool IsEnvironment(AbstractItem* item) {
    const SceneItem* sceneItem = item && !item->IsScene() ? static_cast<SceneItem*>(item) : nullptr;
    return sceneItem && sceneItem->Kind() == ItemKind::Environment;
}

void RequestRebakeOf(AbstractItem* item) {
    if (IsEnvironment(item) && ImageItem::RequestRebake) ImageItem::RequestRebake(*static_cast<SceneItem*>(item));
}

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

ImageItem::ImageItem(Scene* scene, std::string name) : SceneItem(scene, std::move(name), "ImageItem") {
    mAttributes.Add(ImageFileKey, Attribute(File{TFile{"", {"jpg", "bmp", "tga", "hdr", "png"}, "Image Files", "Open Image"}}));
    mAttributes.Add(OpacityKey, Attribute(Float{1.0f}))
        .SetMeta("min", 0.0f)
        .SetMeta("max", 1.0f)
        .SetMeta("units", Units::Percent);
}

ImageItem::~ImageItem() = default;

bool ImageItem::AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) {
    if (oldParent != newParent) {
        RequestRebakeOf(oldParent);
        RequestRebakeOf(newParent);
    }
    return true;
}

void ImageItem::Update() {
    const bool fileChanged = mAttributes.Get(ImageFileKey).Changed;
    if (fileChanged) LoadImage();
    if (fileChanged || mAttributes.Get(OpacityKey).Changed) RequestRebakeOf(GetParent());
}

bool ImageItem::LoadImage() {
    const std::string& path = mAttributes.Get(ImageFileKey).Get<File>().Path;
    if (path.empty()) return false;
    ++mLoadCount;
    // Decoded into the optional's own image only on success: LoadImage leaves its target alone
    // when it fails, and a failure must keep the previous picture.
    Image2D decoded;
    std::string error;
    if (!Plastivox::LoadImage(path, decoded, &error)) {
        std::fprintf(stderr, "ImageItem: %s\n", error.c_str());
        return false;
    }
    mImage = std::move(decoded);
    mTextureStale = true;
    return true;
}

Texture2D& ImageItem::GetTexture() {
    if (mTexture.Id() == 0) mTexture = Texture2D{};
    if (mTextureStale) mUploadTexture();
    return mTexture;
}

void ImageItem::mUploadTexture() {
    mTextureStale = false;
    if (!mImage || mImage->IsEmpty()) return;
    const UploadFormat upload = UploadFormatOf(mImage->Format());
    mTexture.SetWrapping(SamplerWrapping::Repeat)
        .SetMinificationFilter(SamplerFilter::Linear, SamplerMipmap::Base)
        .SetMagnificationFilter(SamplerFilter::Linear);
    mTexture.SetImage(0, TextureFormat::RGB8, mImage->Size(), upload.Format, upload.Type, mImage->Data().data());
    glTextureParameteriv(mTexture.Id(), GL_TEXTURE_SWIZZLE_RGBA, upload.Swizzle);
}

}  // namespace Plastivox
