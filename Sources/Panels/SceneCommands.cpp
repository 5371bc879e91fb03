/*
 * Builds new items under the scene root and hands them to the registry. Most commands are a single
 * construction and registration. The transform effect takes several steps, because its nulls must
 * exist before they can be linked, nested and selected.
 */
#include "Panels/SceneCommands.h"

#include <fmt/format.h>

#include "Effects/DeformStack.h"
#include "Effects/TransformEffect.h"
#include "Items/MatCapMaterialItem.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Panels/FileActions.h"

namespace Plastivox {

namespace {

const Color4 NullColor{0.5f, 1.0f, 0.5f, 0.75f};
const Color4 NullLinkColor{1.0f, 1.0f, 1.0f, 0.75f};

}  // namespace

NullItem* SceneCommands::AddNull() {
    auto* null = new NullItem(Registry::SceneRoot, "Null", NullColor, NullLinkColor);
    Registry::AddItem(null, false);
    return null;
}

void SceneCommands::AddDeformStack() {
    Registry::AddItem(new DeformStack(Registry::SceneRoot, "Deform Stack"), false);
}

void SceneCommands::AddMatCapMaterial() {
    Registry::AddItem(new MatCapMaterialItem(Registry::SceneRoot, "MatCap Material"), false);
}

void SceneCommands::AddEffect(DeformEffect* effect, bool withReference) { Registry::AddDeformEffect(effect, withReference); }

void SceneCommands::AddTransformEffect() {
    auto* effect = new TransformEffect(Registry::SceneRoot, "Transform");
    // When the registry does not take the effect, the command ends before any null is made, so no
    // stray references are left in the scene.
    if (!Registry::AddDeformEffect(effect, false)) return;
    NullItem* reference = Registry::AddReferenceNull(effect, effect->Name + " Ref", false, 0.1f);
    auto* setup = new NullItem(Registry::SceneRoot, effect->Name + " Setup Ref", NullColor, NullLinkColor);
    Registry::AddItem(setup, false);

    Attribute& coords = effect->Attributes().Get(TransformEffect::SetupCoordsKey);
    // The attribute holds an item id, and the registry separately records who refers to whom. The
    // old record has to go while the old id is still known, before Set overwrites it; 0 means
    // nothing was linked.
    if (const std::uint64_t old = coords.Get<ItemId>(); old != 0) Registry::RemoveReference(old, &coords);
    coords.Set<ItemId>(setup->Id);
    Registry::AddReference(setup->Id, &coords);
    Registry::SetDirty(effect->Id);

    // The reference null may be missing, in which case only the nesting is skipped. Selecting
    // comes last so that the setup null ends up selected.
    if (reference) Registry::Reparent(reference, setup);
    Registry::Select(setup->Id);
}

std::string SceneCommands::AddStarterObject(const std::string& name) {
    // The name goes into the path unchanged: "Cube" gives "ContentObjects/Cube.obj".
    return FileActions::ImportObj(fmt::format("ContentObjects/{}.obj", name));
}

}  // namespace Plastivox
