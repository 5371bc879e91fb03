// EnvironmentItem.h: class Plastivox::EnvironmentItem, the scene's source of image-based lighting
// and of the viewport's backdrop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Core/CubeMapTexture.h"
#include "Core/GLTags.h"
#include "Core/Math.h"
#include "Core/Texture2D.h"
#include "Items/AttributeKey.h"
#include "Items/EnvironmentBake.h"
#include "Items/SceneItem.h"

namespace Plastivox {

// Every scene has one, directly under the root: it can be neither moved nor deleted. Its
// rotation turns the environment. The viewport's backdrop samples mEnvironmentMap (or shows
// "Color" when "UseEnvironment" is off) and the PBR materials light meshes from the four maps.
//
// The image items directly under it are composited into a panorama, from which Update bakes the
// maps (EnvironmentBake) when a bake is pending: after construction, when an image child is moved
// in or out, changes "ImageFile" or "Opacity", or is deleted. Its own attributes and rotation
// never bake. Without a current context Update keeps the bake pending and makes no GL call.
class EnvironmentItem : public SceneItem {
    // First, so that the public texture references below bind to it.
    EnvironmentBake mBake;

public:
    static constexpr AttributeKey UseEnvironmentKey{"UseEnvironment"};
    static constexpr AttributeKey ColorKey{"Color"};

    EnvironmentItem(Scene* scene, std::string name);
    ~EnvironmentItem() override;

    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    bool CanDelete() const override { return false; }
    ItemKind Kind() const override { return ItemKind::Environment; }
    void Update() override;

    bool UseEnvironment() const;
    Color3 BackdropColor() const;

    // Raises the bake flag (the image items' hook, which also queues the item).
    void RequestBake() { mBakeNeeded = true; }
    bool BakeNeeded() const { return mBakeNeeded; }
    // Bakes done by this item so far.
    std::size_t BakeCount() const { return mBakeCount; }
    const EnvironmentBake& Bake() const { return mBake; }

    // The BRDF table: mBrdfLut when it was filled by hand, else the context's shared table.
    // Needs a current context.
    const Texture2D& BrdfLut() const;

    // The baked maps (no storage before the first bake, so sampling reads black).
    CubeMapTexture& mEnvironmentMap;
    CubeMapTexture& mIrradianceMap;
    CubeMapTexture& mPrefilterMap;
    // Empty unless set by hand; the bake uses the table shared by the context (BrdfTable).
    Texture2D mBrdfLut{NoCreate};

private:
    // The ids of the children the last bake used, to notice one being deleted.
    std::vector<std::uint64_t> mBakedChildren;
    bool mBakeNeeded = true;
    std::size_t mBakeCount = 0;
};

}  // namespace Plastivox
