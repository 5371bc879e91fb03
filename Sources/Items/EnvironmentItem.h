// EnvironmentItem.h: class Plastivox::EnvironmentItem, the scene's source of image-based lighting
// and of the viewport's backdrop.
#pragma once

#include <string>

#include "Core/CubeMapTexture.h"
#include "Core/GLTags.h"
#include "Core/Math.h"
#include "Core/Texture2D.h"
#include "Items/AttributeKey.h"
#include "Items/SceneItem.h"

namespace Plastivox {

// Every scene has one, directly under the root: it can be neither moved nor deleted. Its
// rotation turns the environment. The viewport's backdrop samples mEnvironmentMap (or shows
// "Color" when "UseEnvironment" is off) and the PBR materials light meshes from the four maps.
// The maps have no storage until they are baked; until then sampling them reads black.
class EnvironmentItem : public SceneItem {
public:
    static constexpr AttributeKey UseEnvironmentKey{"UseEnvironment"};
    static constexpr AttributeKey ColorKey{"Color"};

    EnvironmentItem(Scene* scene, std::string name);
    ~EnvironmentItem() override;

    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    bool CanDelete() const override { return false; }
    ItemKind Kind() const override { return ItemKind::Environment; }

    bool UseEnvironment() const;
    Color3 BackdropColor() const;

    CubeMapTexture mEnvironmentMap{NoCreate};
    CubeMapTexture mIrradianceMap{NoCreate};
    CubeMapTexture mPrefilterMap{NoCreate};
    Texture2D mBrdfLut{NoCreate};
};

}  // namespace Plastivox
