#include "Core/Math.h"

#include "Core/Assert.h"

namespace Plastivox {

bool Range3D::Contains(const Vector3& p) const {
    return p.x >= Min.x && p.y >= Min.y && p.z >= Min.z && p.x < Max.x && p.y < Max.y && p.z < Max.z;
}

bool Range3D::Contains(const Range3D& o) const {
    return o.Min.x >= Min.x && o.Min.y >= Min.y && o.Min.z >= Min.z &&
           o.Max.x <= Max.x && o.Max.y <= Max.y && o.Max.z <= Max.z;
}

}  // namespace Plastivox
