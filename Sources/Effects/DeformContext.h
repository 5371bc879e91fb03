// DeformContext.h: DeformContext, the per-vertex record a deform stack's pass hands to
// EffectItem::Deform, and DeformBatch, the run of vertices it hands to EffectItem::DeformRange.
#pragma once

#include <cstddef>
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

// A run of Count vertices of one task, in pass order: Indices[k] is the k-th vertex, Positions[k]
// its input position (as DeformContext::Position), Displacements[k] its output, (0,0,0) on entry.
// The three arrays are contiguous and do not overlap the effect's own data.
struct DeformBatch {
    const std::uint32_t* Indices = nullptr;
    const Vector3* Positions = nullptr;
    Vector3* Displacements = nullptr;
    std::size_t Count = 0;
};

}  // namespace Plastivox
