// DeformContext.h: DeformContext, the per-vertex record a deform stack's pass hands to
// EffectItem::Deform.
#pragma once

#include <cstdint>

#include "Core/Math.h"

namespace Plastivox {

// Built on the worker thread's stack for one vertex. The effect reads Index and Position and
// writes only *Displacement, which starts as (0,0,0) and is owned by the pass.
struct DeformContext {
    const std::uint32_t* Index = nullptr;  // the vertex index
    // The input position in the mesh's local space: the rest position in a summed pass, the
    // running position of the stack in a chained pass.
    const Vector3* Position = nullptr;
    Vector3* Displacement = nullptr;  // output
};

}  // namespace Plastivox
