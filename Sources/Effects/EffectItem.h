// EffectItem.h: EffectItem, the abstract base of every effect: a SceneItem without transform
// attributes of its own, with the weight "Influence" and the Start / Deform / Finish operations
// a stack drives it through once per evaluation.
#pragma once

#include <string>

#include "Effects/DeformContext.h"
#include "Items/AttributeKey.h"
#include "Items/SceneItem.h"

namespace Plastivox {

class Scene;

class EffectItem : public SceneItem {
public:
    static constexpr AttributeKey InfluenceKey{"Influence"};

    // Adds "Influence" (Float 1.0, percent, separator) and hides the nine transform attributes.
    EffectItem(Scene* scene, std::string name, std::string typeName);
    ~EffectItem() override;

    // GUI thread, once per evaluation before the vertex pass: read the attributes here and
    // prepare everything Deform needs.
    virtual void Start() {}
    // Worker threads, concurrently for different vertices: writes the vertex's displacement into
    // the context and nothing else. Must leave the displacement finite.
    virtual void Deform(DeformContext& context) = 0;
    // Worker threads: Deform for every vertex of the batch. The stack calls this once per run of
    // vertices, so that the per-vertex work is an inlined loop rather than a virtual call each;
    // an override must give the same displacements as Deform. By default it loops over Deform.
    virtual void DeformRange(const DeformBatch& batch);
    // GUI thread, once per evaluation after the vertex pass.
    virtual void Finish() {}

    // The current "Influence"; 0 when it is not a finite number (a value read from a file or an
    // animation must not turn the mesh into NaN).
    float GetInfluence() const;
};

}  // namespace Plastivox
