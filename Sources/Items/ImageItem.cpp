#include "Items/ImageItem.h"

#include "Items/Attribute.h"
#include "Items/Units.h"
#include "UserMessages.h"

namespace Plastivox {

namespace {

bool IsEnvironment(AbstractItem* item) {
    const SceneItem* sceneItem = item && !item->IsScene() ? static_cast<SceneItem*>(item) : nullptr;
    return sceneItem && sceneItem->Kind() == ItemKind::Environment;
}

void RequestRebakeOf(AbstractItem* item) {
    if (IsEnvironment(item) && ImageItem::RequestRebake) ImageItem::RequestRebake(*static_cast<SceneItem*>(item));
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
        // Shown in the window as well: the picture the user chose did not arrive.
        UserMessages::Report("ImageItem: " + error);
        return false;
    }
    mPicture.SetImage(std::move(decoded));
    return true;
}

Texture2D& ImageItem::GetTexture() { return mPicture.Texture(); }

}  // namespace Plastivox
