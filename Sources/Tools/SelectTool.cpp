#include "Tools/SelectTool.h"

#include <cmath>

#include "Items/Registry.h"
#include "Items/SceneItem.h"
#include "Tools/CursorRay.h"
#include "Tools/KeyModifiers.h"
#include "Tools/ToolManager.h"
#include "Tools/TransformEdits.h"

namespace Plastivox {

namespace {

// The largest of three values, skipping NaNs (all NaN gives NaN).
float MaxSkippingNaN(float a, float b, float c) {
    float result = NAN;
    for (const float v : {a, b, c})
        if (!std::isnan(v) && (std::isnan(result) || v > result)) result = v;
    return result;
}

float MinSkippingNaN(float a, float b, float c) {
    float result = NAN;
    for (const float v : {a, b, c})
        if (!std::isnan(v) && (std::isnan(result) || v < result)) result = v;
    return result;
}

}  // namespace

SelectTool::SelectTool() : AbstractTool("Select", "\xef\x89\x85") {}

SelectTool::~SelectTool() = default;

void SelectTool::SelectionChanged() { Enabled = true; }

bool SelectTool::HitsBox(const SceneItem& item, const Ray& ray) {
    const Range3D& box = item.mCachedBoundingBox;
    const Vector3 s = box.Max - box.Min;
    if (std::abs(s.x * s.x + s.y * s.y + s.z * s.z) < 1e-5f) return false;
    const Matrix4 inverse = Math::Inverted(item.AbsoluteTransformation());
    // A singular transformation has no inverse: the box is flat or a point in the world.
    if (!IsFiniteMatrix(inverse)) return false;
    const Vector4 o4 = Math::Multiply(inverse, Vector4{ray.Origin, 1.0f});
    const Vector3 o{o4};
    const Vector3 d{Math::Multiply(inverse, Vector4{ray.Direction, 0.0f})};
    float lo[3];
    float hi[3];
    for (int a = 0; a != 3; ++a) {
        const float r = 1.0f / d[a];
        const float nearSide = r >= 0.0f ? box.Min[a] : box.Max[a];
        const float farSide = r >= 0.0f ? box.Max[a] : box.Min[a];
        const float tn = (nearSide - o[a]) * r;
        const float tf = (farSide - o[a]) * r;
        lo[a] = std::fmin(tn, tf);
        hi[a] = std::fmax(tn, tf);
        // fmin/fmax drop one NaN; both NaN stays NaN, which the comparisons below skip.
        if (std::isnan(tn) || std::isnan(tf)) lo[a] = hi[a] = NAN;
    }
    const float tNear = MaxSkippingNaN(lo[0], lo[1], lo[2]);
    const float tFar = MinSkippingNaN(hi[0], hi[1], hi[2]);
    return !(tFar < 0.0f || tNear > tFar);
}

void SelectTool::MousePress(MouseInfo&& info, bool& handled) {
    handled = false;
    if (info.Button != 1) return;
    const std::optional<Ray> ray = CursorRay(info);
    if (!ray) return;
    SceneItem* hit = nullptr;
    Registry::ForEachItem([&](SceneItem* item, std::size_t&, bool& stop) {
        if (HitsBox(*item, *ray)) {
            hit = item;
            stop = true;
            // The walk still goes down into an item that asked to stop when told to descend.
            return false;
        }
        return true;
    });
    if (!hit) return;
    // Selecting changes the scene: the walk is over before anything is edited.
    const std::uint64_t id = hit->Id;
    if (ShiftHeld()) {
        if (Registry::Selection.contains(id))
            Registry::Deselect(id);
        else
            Registry::Select(id);
    } else {
        Registry::Selection.clear();
        Registry::ReactivateActiveTool();
        SceneChanged = true;
        Registry::Select(id);
    }
    handled = true;
}

}  // namespace Plastivox
