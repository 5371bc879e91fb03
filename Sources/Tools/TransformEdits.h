// TransformEdits.h: what the select, move, rotate and scale tools share: the selected items a
// tool may edit, relative writes of Float attributes, auto-keying and the drag plane hit.
#pragma once

#include <initializer_list>
#include <optional>
#include <vector>

#include "Core/Math.h"
#include "Geometry/Ray.h"
#include "Items/AttributeKey.h"

namespace Plastivox {

class SceneItem;

// The selected scene items, in selection order, whose attributes of these keys all exist and are
// all shown (effects hide their transform attributes and are never edited by the tools).
std::vector<SceneItem*> EligibleItems(std::initializer_list<AttributeKey> keys);
// value += amount, changed flag, item queued; nothing for an attribute that is not a Float.
void AddToFloat(SceneItem& item, const AttributeKey& key, float amount);
// RecordUndo of each attribute, in order.
void RecordUndoOf(SceneItem& item, std::initializer_list<AttributeKey> keys);
// For each attribute in order: when AutoKey is on and the attribute has an animation track, its
// key at the current frame is replaced by one of its current value.
void AutoKeyAttributes(SceneItem& item, std::initializer_list<AttributeKey> keys);
// Where the ray meets the plane through point with that normal, seen from its back side: no hit
// when normal . direction <= 2^-23 (the plane faces the camera, or is parallel to the ray), when
// the plane lies behind the origin, or when the normal is zero or not finite.
std::optional<Vector3> PlaneHit(const Ray& ray, const Vector3& point, const Vector3& normal);
// Whether every entry is finite.
bool IsFiniteMatrix(const Matrix4& m);
bool IsFiniteVector(const Vector3& v);

}  // namespace Plastivox
