/*
 * Gives the transform tools their editable items, their attribute writes and the point where a ray
 * meets a drag plane. The helpers that take a key list skip missing attributes without reporting
 * them. AutoKeyAttributes keys the values as they stand, so it has to follow the AddToFloat calls
 * of an edit.
 */
#include "Tools/TransformEdits.h"

#include <cfloat>
#include <cmath>

#include "Animation/AnimationPlayerController.h"
#include "Animation/Keyframing.h"
#include "Items/Registry.h"
#include "Items/SceneItem.h"
#include "Items/Undo.h"

namespace Plastivox {

std::vector<SceneItem*> EligibleItems(std::initializer_list<AttributeKey> keys) {
    std::vector<SceneItem*> items;
    for (const std::uint64_t id : Registry::Selection) {
        SceneItem* item = Registry::FindSceneItem(id);
        if (!item) continue;
        bool shown = true;
        for (const AttributeKey& key : keys) {
            // One missing or hidden key rules out the whole item, so a tool is not handed an item
            // it could edit only in part.
            const Attribute* record = item->Attributes().Find(key);
            if (!record || record->Hidden) shown = false;
        }
        if (shown) items.push_back(item);
    }
    return items;
}

void AddToFloat(SceneItem& item, const AttributeKey& key, float amount) {
    Attribute* record = item.Attributes().Find(key);
    if (!record) return;
    const float* value = record->GetIf<Float>();
    if (!value) return;
    record->Set<Float>(*value + amount);
}

void RecordUndoOf(SceneItem& item, std::initializer_list<AttributeKey> keys) {
    for (const AttributeKey& key : keys)
        if (Attribute* record = item.Attributes().Find(key)) RecordUndo(record);
}

void AutoKeyAttributes(SceneItem& item, std::initializer_list<AttributeKey> keys) {
    if (!AutoKey) return;
    // One read of the frame: the player may step it between the attributes of one edit.
    const int frame = GetAnimationPlayerController().GetCurrentFrame();
    for (const AttributeKey& key : keys)
        if (Attribute* record = item.Attributes().Find(key)) ReplaceKeyframe(*record, frame);
}

// Solves normal . (origin + t * direction - point) = 0 for t. With origin (0, 0, 0), direction (0,
// 0, -1), point (0, 0, -5) and normal (0, 0, -1), den is 1 and t is 5, so the hit is (0, 0, -5);
// the opposite normal makes den -1 and gives no hit.
std::optional<Vector3> PlaneHit(const Ray& ray, const Vector3& point, const Vector3& normal) {
    if (!IsFiniteVector(normal) || Math::IsZero(normal)) return std::nullopt;
    const float den = glm::dot(normal, ray.Direction);
    // The negated comparison also rejects a NaN, which a plain den <= FLT_EPSILON would let
    // through.
    if (!(den > FLT_EPSILON)) return std::nullopt;
    const float t = glm::dot(normal, point - ray.Origin) / den;
    if (!(t >= 0.0f) || !std::isfinite(t)) return std::nullopt;
    const Vector3 hit = ray.Origin + t * ray.Direction;
    if (!IsFiniteVector(hit)) return std::nullopt;
    return hit;
}

bool IsFiniteVector(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFiniteMatrix(const Matrix4& m) {
    for (int c = 0; c != 4; ++c)
        for (int r = 0; r != 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

}  // namespace Plastivox
