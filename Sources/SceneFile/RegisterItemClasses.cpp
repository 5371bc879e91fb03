/*
 * Ties the class names found in scene files to functions that build the items. Each factory takes
 * the scene and a name and returns a new item, so the loader can create any registered class from
 * two strings without knowing its type. Most classes share one template; camera, grid and null
 * need further constructor arguments and have their own functions.
 */
#include "SceneFile/RegisterItemClasses.h"

#include <string>
#include <utility>

#include "Core/Math.h"
#include "Effects/BendEffect.h"
#include "Effects/DeformStack.h"
#include "Effects/MeltEffect.h"
#include "Effects/RippleEffect.h"
#include "Effects/SmoothEffect.h"
#include "Effects/SpherifyEffect.h"
#include "Effects/TaperEffect.h"
#include "Effects/TransformEffect.h"
#include "Effects/TwistEffect.h"
#include "Effects/VertexCacheEffect.h"
#include "Effects/VertexMorphEffect.h"
#include "Items/CameraItem.h"
#include "Items/EnvironmentItem.h"
#include "Items/GridItem.h"
#include "Items/ImageItem.h"
#include "Items/MatCapMaterialItem.h"
#include "Items/MeshItem.h"
#include "Items/NoiseGeneratorItem.h"
#include "Items/NullItem.h"
#include "Items/PBRMaterialItem.h"
#include "Items/VolumetricItem.h"
#include "SceneFile/ItemClassRegistry.h"

namespace Plastivox {

namespace {

// The factory of a class whose constructor takes only the scene and the name.
template <typename T>
SceneItem* MakeItem(Scene* scene, std::string name) {
    // T is fixed when the template is named in the table below, so a class whose constructor needs
    // more than these two arguments does not compile here and needs a function of its own.
    return new T(scene, std::move(name));
}

// The values a new camera, grid or null gets, which are also its attributes' defaults.
SceneItem* MakeCamera(Scene* scene, std::string name) {
    // The constructor takes these four floats in a row, so swapping two would still compile; the
    // names keep the order readable.
    const float fieldOfView = 47.92f;
    const float aspectRatio = 1.0f;
    const float nearClipping = 0.01f;
    const float farClipping = 1000.0f;
    return new CameraItem(scene, std::move(name), fieldOfView, aspectRatio, nearClipping, farClipping);
}

SceneItem* MakeGrid(Scene* scene, std::string name) {
    const int halfSize = 10;
    // Black at an alpha of 48 / 255, about 0.19, so the grid is mostly transparent.
    const Color4 color{0.0f, 0.0f, 0.0f, 48.0f / 255.0f};
    return new GridItem(scene, std::move(name), halfSize, color);
}

SceneItem* MakeNull(Scene* scene, std::string name) {
    // Both colors have an alpha of 0.75; the first is a light green, the second white.
    return new NullItem(scene, std::move(name), Color4{0.5f, 1.0f, 0.5f, 0.75f}, Color4{1.0f, 1.0f, 1.0f, 0.75f});
}

}  // namespace

// One line per class, in this order; a class that is not built yet has its place marked, and its
// line goes there when it exists.
void RegisterItemClasses() {
    // The text is what a scene file gives as an item's Type, so changing it makes files that use
    // the old text fail to load. The loader also looks up "CameraItem" itself, to add a camera to
    // a scene that has none.
    RegisterItemClass("CameraItem", MakeCamera);
    RegisterItemClass("EnvironmentItem", MakeItem<EnvironmentItem>);
    RegisterItemClass("GridItem", MakeGrid);
    RegisterItemClass("ImageItem", MakeItem<ImageItem>);
    RegisterItemClass("MatCapMaterialItem", MakeItem<MatCapMaterialItem>);
    RegisterItemClass("MeshItem", MakeItem<MeshItem>);
    RegisterItemClass("NoiseGeneratorItem", MakeItem<NoiseGeneratorItem>);
    RegisterItemClass("NullItem", MakeNull);
    RegisterItemClass("PBRMaterialItem", MakeItem<PBRMaterialItem>);
    RegisterItemClass("VolumetricItem", MakeItem<VolumetricItem>);
    // Effects are scene items too and go through the same table and the same factory signature.
    RegisterItemClass("BendEffect", MakeItem<BendEffect>);
    RegisterItemClass("DeformStack", MakeItem<DeformStack>);
    RegisterItemClass("MeltEffect", MakeItem<MeltEffect>);
    RegisterItemClass("RippleEffect", MakeItem<RippleEffect>);
    RegisterItemClass("SmoothEffect", MakeItem<SmoothEffect>);
    RegisterItemClass("SpherifyEffect", MakeItem<SpherifyEffect>);
    RegisterItemClass("TaperEffect", MakeItem<TaperEffect>);
    RegisterItemClass("TransformEffect", MakeItem<TransformEffect>);
    RegisterItemClass("TwistEffect", MakeItem<TwistEffect>);
    RegisterItemClass("VertexCacheEffect", MakeItem<VertexCacheEffect>);
    RegisterItemClass("VertexMorphEffect", MakeItem<VertexMorphEffect>);
}

}  // namespace Plastivox
