// NestedNullScene.h: FillNestedNullScene, the scene of the panel benchmarks.
#pragma once

namespace Plastivox {

// Adds `count` nulls in groups of ten under a parent null, every parent expanded, and selects
// the first `selected` of them in id order; the changes are processed.
void FillNestedNullScene(int count, int selected);

}  // namespace Plastivox
