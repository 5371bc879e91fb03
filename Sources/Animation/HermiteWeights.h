// HermiteWeights.h: HermiteWeights, the four weights of the cubic Hermite blend at one t.
#pragma once

namespace Plastivox {

// In 32-bit floats, in this order of operations, so that every track kind and the mesh pass give
// the same bits: t2 = t t, t3 = t t2, h00 = (2 t3 - 3 t2) + 1, h10 = t + (t3 - 2 t2),
// h11 = t3 - t2, h01 = 3 t2 - 2 t3.
struct HermiteWeights {
    float H00, H10, H11, H01;

    static HermiteWeights At(float t) {
        const float t2 = t * t;
        const float t3 = t * t2;
        return {(2.0f * t3 - 3.0f * t2) + 1.0f, t + (t3 - 2.0f * t2), t3 - t2, 3.0f * t2 - 2.0f * t3};
    }
};

}  // namespace Plastivox
