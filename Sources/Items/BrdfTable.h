// BrdfTable.h: class Plastivox::BrdfTable, the split-sum BRDF lookup table, baked once per GL
// context and shared by every environment drawn in it.
#pragma once

#include <cstddef>

#include "Core/Math.h"
#include "Core/Texture2D.h"
#include "Items/BakeQuality.h"

namespace Plastivox {

// The table depends on nothing in the scene, so a new scene (File > New, Open) finds it baked.
// It is released with its context current, when the context is about to be destroyed.
class BrdfTable {
public:
    BrdfTable() = delete;

    // The table of the current context for the quality's size and sample count, baked now if
    // this context has none yet. Sets and restores the GL state it needs. Needs a current context.
    static const Texture2D& ForCurrentContext(const BakeQuality& quality);

    // A new table of size x size texels at `samples` per texel, only the block at offset of
    // blockSize baked (a block of 0 x 0: all of it). For benchmarks; the program uses
    // ForCurrentContext.
    static Texture2D BakeNew(int size, int samples, Vector2i blockOffset = Vector2i{0}, Vector2i blockSize = Vector2i{0});

    // How many tables were baked in this process (a second environment must not add one).
    static std::size_t BakeCount();
};

}  // namespace Plastivox
