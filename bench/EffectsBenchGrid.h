// EffectsBenchGrid.h: EffectsBenchGrid, the million-vertex grid mesh with a bound deform stack
// that the effect benchmarks evaluate their effects on, and the adding and removing of effects.
#pragma once

#include "Effects/DeformStack.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"

namespace Plastivox::Bench {

// A grid of Side x Side vertices in the XZ plane with a wavy height (so that every effect has
// work above and below its planes), with a bound stack. Looked up by name on every use and added
// to whatever scene is current, so that other benchmarks making new scenes leave it nowhere
// dangling.
struct EffectsBenchGrid {
    static constexpr std::uint32_t Side = 1000;  // 1,000,000 vertices

    MeshItem* Mesh = nullptr;
    DeformStack* Stack = nullptr;

    static EffectsBenchGrid Get();

    // A new effect of the given type under the stack, summed or chained, configured and
    // processed.
    template <typename Effect, typename Configure>
    Effect* AddEffect(bool chained, Configure&& configure) {
        auto* effect = new Effect(Registry::SceneRoot, "Effect");
        Registry::AddItem(effect, false);
        Registry::Reparent(effect, Stack);
        configure(*effect);
        Stack->Attributes().Get(DeformStack::UsePreviousDeformsKey).Set<Boolean>(chained);
        Registry::ProcessChanges();
        return effect;
    }

    // Deletes an item the benchmark added (with its children) and processes the change.
    static void Remove(SceneItem* item);
};

}  // namespace Plastivox::Bench
