// DeformStackFinish.h: DeformStackFinish, what a mesh hands the last deform stack it evaluates
// so that the mesh's own last step runs on each batch of the stack's final pass.
//
// After its last stack, the mesh adds that stack's delta to its positions, writes its own delta
// and makes the box. Run as a pass of its own, that step reads the stack's delta and the mesh's
// arrays back from memory; run on each batch right after the stack wrote its delta, it finds them
// in the caches.
#pragma once

#include <cstddef>

#include "Core/Math.h"

namespace Plastivox {

class DeformStackFinish {
public:
    virtual ~DeformStackFinish() = default;

    // Worker threads, each vertex once: delta[k] is the stack's final delta of vertex first + k,
    // for k < count. Streamed stores may be left unfenced: the stack fences at the end of each
    // task, after its last batch.
    virtual void Batch(const Vector3* delta, std::size_t first, std::size_t count) = 0;

    // Set by the stack when every vertex went through Batch; otherwise the mesh does the step
    // itself.
    bool Done = false;
};

}  // namespace Plastivox
