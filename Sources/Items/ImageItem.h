// ImageItem.h: class Plastivox::ImageItem, one picture read from an image file: the decoded image
// in memory and a GL texture made from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/Image.h"
#include "Core/Texture2D.h"
#include "Items/AttributeKey.h"
#include "Items/PictureTexture.h"
#include "Items/SceneItem.h"

namespace Plastivox {

// Draws nothing itself. An environment item composites its image-item children, weighted by
// "Opacity", into its panorama; a PBR material binds the texture of the image item one of its
// texture attributes names. Because an environment depends on its image children, the item asks
// its environment parent to re-bake whenever its file or opacity changes or it moves between
// parents.
//
// A file that cannot be read keeps the previous picture; the reason goes to the error output.
// The texture is RGB8 whatever the file holds (alpha is dropped, HDR values are clamped); grey
// pictures are shown grey. It is uploaded when it is first asked for after a load, so loading
// needs no GL context.
class ImageItem : public SceneItem {
public:
    static constexpr AttributeKey ImageFileKey{"ImageFile"};
    static constexpr AttributeKey OpacityKey{"Opacity"};

    // How an image item asks an environment item (an item of ItemKind::Environment) to re-bake:
    // the environment item class installs a function that raises its re-bake flag. Without one
    // the requests go nowhere.
    using RebakeRequest = void (*)(SceneItem& environment);
    static inline RebakeRequest RequestRebake = nullptr;

    ImageItem(Scene* scene, std::string name);
    ~ImageItem() override;

    // Any parent. When the old and the new parent differ, each of them that is an environment
    // is asked to re-bake.
    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    ItemKind Kind() const override { return ItemKind::Image; }
    // Reloads when "ImageFile" changed; asks an environment parent to re-bake when "ImageFile" or
    // "Opacity" changed.
    void Update() override;

    // Reads the file of "ImageFile". On success the decoded image is replaced and the texture
    // will be re-specified from it; on failure (no such file, a format no decoder reads, a
    // damaged body) both stay as they were, the reason is written to the error output (except
    // for an empty path, which names no file) and false is returned.
    bool LoadImage();
    // How many times image items read a file in this process, failed reads included; one change
    // must read a file at most once, whichever item's update asks for it first.
    static std::uint64_t LoadCount() { return mLoadCount; }

    // The decoded picture of the last successful load, if any.
    const std::optional<Image2D>& GetImage() const { return mPicture.Image(); }
    // The texture of the picture, uploaded first if a load happened since the last call. Needs
    // a current GL context. Before any successful load it has no storage.
    Texture2D& GetTexture();

private:
    static inline std::uint64_t mLoadCount = 0;

    PictureTexture mPicture{SamplerWrapping::Repeat};
};

}  // namespace Plastivox
