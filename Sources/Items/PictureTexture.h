// PictureTexture.h: class Plastivox::PictureTexture, a decoded picture and the RGB8 texture made
// from it when it is first asked for after a change.
#pragma once

#include <optional>

#include "Core/GLFormats.h"
#include "Core/Image.h"
#include "Core/Texture2D.h"

namespace Plastivox {

// What the items that show a picture file have in common: the picture is decoded without GL (in
// an update) and uploaded at the next use with a current context. The texture is RGB8 whatever
// the picture holds: grey is read back on all three channels, alpha is dropped and HDR values
// are clamped by the format.
class PictureTexture {
public:
    explicit PictureTexture(SamplerWrapping wrapping) : mWrapping{wrapping} {}

    // Replaces the picture; the texture is re-specified from it when next asked for. No GL call.
    void SetImage(Image2D image);
    // The picture of the last SetImage, if any.
    const std::optional<Image2D>& Image() const { return mImage; }

    // The texture, made and uploaded now if needed. Needs a current context. Without a picture
    // (or with an empty one) it has no storage.
    Texture2D& Texture();
    // The texture as it stands, without making or uploading it: id 0 before the first Texture().
    const Texture2D& CurrentTexture() const { return mTexture; }

private:
    void mUpload();

    SamplerWrapping mWrapping;
    std::optional<Image2D> mImage;
    bool mStale = false;
    Texture2D mTexture{NoCreate};
};

}  // namespace Plastivox
