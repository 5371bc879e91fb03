#include "Items/EnvironmentItem.h"

#include "Core/GLContext.h"
#include "Items/Attribute.h"
#include "Items/ImageItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"

namespace Plastivox {

namespace {

// The image items' re-bake request: raise the flag and queue the environment, so the bake
// follows in the same change processing whichever of the two is visited first.
void RequestBakeOf(SceneItem& environment) {
    if (auto* item = dynamic_cast<EnvironmentItem*>(&environment)) {
        item->RequestBake();
        Registry::SetDirty(item->Id);
    }
}

// The image children in child order; an "ImageFile" flagged changed is loaded here and its flag
// cleared, so a child is loaded at most once per change processing. `loaded` tells whether one
// was: the child's own update, coming later, no longer sees the change and asks for no bake.
std::vector<ImageItem*> ImageChildren(SceneItem& parent, bool& loaded) {
    std::vector<ImageItem*> images;
    loaded = false;
    for (SceneItem* child = parent.GetFirstChild(); child; child = child->GetNextSibling()) {
        auto* image = child->Kind() == ItemKind::Image ? dynamic_cast<ImageItem*>(child) : nullptr;
        if (!image) continue;
        Attribute& file = image->Attributes().Get(ImageItem::ImageFileKey);
        if (file.Changed) {
            image->LoadImage();
            file.Changed = false;
            loaded = true;
        }
        if (!file.Get<File>().Path.empty()) images.push_back(image);
    }
    return images;
}

}  // namespace

EnvironmentItem::EnvironmentItem(Scene* scene, std::string name)
    : SceneItem(scene, std::move(name), "EnvironmentItem"),
      mEnvironmentMap{mBake.mEnvironmentMap},
      mIrradianceMap{mBake.mIrradianceMap},
      mPrefilterMap{mBake.mPrefilterMap} {
    ImageItem::RequestRebake = RequestBakeOf;
    mAttributes.Add(UseEnvironmentKey, Attribute(Boolean{true}));
    mAttributes.Add(ColorKey, Attribute(ColorRgb{Color3{0.8543058f}}));
    for (const AttributeKey& key : {PositionXKey, PositionYKey, PositionZKey, ScaleXKey, ScaleYKey, ScaleZKey}) {
        mAttributes.Get(key).Hidden = true;
    }
    mAttributes.Get(RotationBKey).SetMeta("separator", true);
}

EnvironmentItem::~EnvironmentItem() = default;

bool EnvironmentItem::AcceptParent(AbstractItem*, AbstractItem*) { return false; }

void EnvironmentItem::Update() {
    bool loaded = false;
    const std::vector<ImageItem*> images = ImageChildren(*this, loaded);
    if (loaded) mBakeNeeded = true;
    std::vector<std::uint64_t> ids;
    ids.reserve(images.size());
    for (const ImageItem* image : images) ids.push_back(image->Id);
    // Deleting a child queues this item without a request: a child gone from the list re-bakes
    // too, so the lighting never keeps a deleted image.
    if (!mBakeNeeded && ids == mBakedChildren) return;
    mBakeNeeded = true;
    if (!GLContext::IsCurrent()) return;

    std::vector<PanoramaSource> sources;
    for (const ImageItem* image : images) {
        const auto& picture = image->GetImage();
        sources.push_back({picture ? &*picture : nullptr, image->Attributes().Get(ImageItem::OpacityKey).Get<Float>(),
                           image->Attributes().Get(ImageItem::ImageFileKey).Get<File>().Path});
    }
    mBake.Bake(sources, BakeQuality::ForCurrentContext());
    mBakedChildren = std::move(ids);
    mBakeNeeded = false;
    ++mBakeCount;
}

bool EnvironmentItem::UseEnvironment() const { return mAttributes.Get(UseEnvironmentKey).Get<Boolean>(); }

Color3 EnvironmentItem::BackdropColor() const { return mAttributes.Get(ColorKey).Get<ColorRgb>(); }

const Texture2D& EnvironmentItem::BrdfLut() const { return mBrdfLut.Id() != 0 ? mBrdfLut : mBake.BrdfLut(); }

}  // namespace Plastivox
