/*
 * Turns mouse events into changes of the eligible items' positions. MouseMove leaves the handle
 * under the cursor in mHovered, which decides whether the next press, drag and release go to that
 * handle's callbacks or to the free drag. A press fixes a plane and a first hit point; dragging
 * intersects the cursor ray with that plane and moves by the step since mLastHit, except in a free
 * right drag, which uses the pixel step alone. Draw supplies the view direction from which a
 * handle press picks its plane.
 */
#include "Tools/MoveTool.h"

#include <cfloat>
#include <cmath>
#include <optional>

#include "Items/CameraItem.h"
#include "Items/CanvasHandle.h"
#include "Items/CanvasShape.h"
#include "Items/Registry.h"
#include "Items/SceneItem.h"
#include "Items/ShapeCanvas.h"
#include "Tools/CursorRay.h"
#include "Tools/SelectTool.h"
#include "Tools/TransformEdits.h"
#include "Viewport.h"

namespace Plastivox {

namespace {

const char* const kAxisNames[3] = {"XAxis", "YAxis", "ZAxis"};

std::vector<SceneItem*> Eligible() {
    return EligibleItems({SceneItem::PositionXKey, SceneItem::PositionYKey, SceneItem::PositionZKey});
}

// Choice 1 means the item's own axes; a missing attribute or one of another type counts as world
// axes.
bool IsLocal(SceneItem& item) {
    const Attribute* record = item.Attributes().Find(SceneItem::TransformCoordinatesKey);
    const TChoice* choice = record ? record->GetIf<Choice>() : nullptr;
    return choice && choice->Selected == 1;
}

// The inverse of the item's parent's absolute transformation (identity under the root), taken
// directly rather than as local x inverse(absolute), which a zero scale of the item would spoil.
std::optional<Matrix4> ParentInverse(const SceneItem& item) {
    const SceneNode* parent = item.Parent();
    if (!parent) return Matrix4{1.0f};
    const Matrix4 inverse = Math::Inverted(parent->AbsoluteTransformation());
    if (!IsFiniteMatrix(inverse)) return std::nullopt;
    return inverse;
}

// Ray into a frame: origin as a point (with the divide), direction as a vector.
std::optional<Ray> IntoFrame(const Ray& ray, const Matrix4& frame) {
    const Matrix4 inverse = Math::Inverted(frame);
    if (!IsFiniteMatrix(inverse)) return std::nullopt;
    Ray local;
    local.Origin = Math::TransformPoint(inverse, ray.Origin);
    local.Direction = Math::TransformVector(inverse, ray.Direction);
    if (!IsFiniteVector(local.Origin) || !IsFiniteVector(local.Direction)) return std::nullopt;
    return local;
}

// Closest distance between the segment of the ray and the capsule's segment, against its radius.
bool HitsCapsule(const Ray& ray, const CanvasHandle& handle) {
    constexpr float eps = FLT_EPSILON;
    const Vector3 p0 = ray.Origin;
    const Vector3 p1 = ray.Origin + 8192.0f * ray.Direction;
    const Vector3 q0 = handle.CapsuleStart;
    const Vector3 q1 = handle.CapsuleEnd;
    const Vector3 u = p1 - p0;
    const Vector3 v = q1 - q0;
    const Vector3 w = p0 - q0;
    const float a = glm::dot(u, u), b = glm::dot(u, v), c = glm::dot(v, v), d = glm::dot(u, w), e = glm::dot(v, w);
    const float D = a * c - b * b;
    float sN, sD, tN, tD;
    // Nearly parallel segments have no unique closest pair and D would be a divisor near zero, so
    // the ray's start is taken and only t is solved.
    if (D < eps) {
        sN = 0.0f, sD = 1.0f, tN = e, tD = c;
    } else {
        sD = tD = D;
        sN = b * e - c * d;
        tN = a * e - b * d;
        if (sN < 0.0f) {
            sN = 0.0f, tN = e, tD = c;
        } else if (sN > sD) {
            sN = sD, tN = e + b, tD = c;
        }
    }
    // Clamping t to an end of the capsule moves the closest point on the ray, so s is solved again
    // for that end and clamped in turn.
    if (tN < 0.0f) {
        tN = 0.0f;
        if (-d < 0.0f) sN = 0.0f;
        else if (-d > a) sN = sD;
        else sN = -d, sD = a;
    } else if (tN > tD) {
        tN = tD;
        if (-d + b < 0.0f) sN = 0.0f;
        else if (-d + b > a) sN = sD;
        else sN = -d + b, sD = a;
    }
    const float sc = std::abs(sN) < eps ? 0.0f : sN / sD;
    const float tc = std::abs(tN) < eps ? 0.0f : tN / tD;
    const Vector3 gap = w + sc * u - tc * v;
    return handle.CapsuleRadius * handle.CapsuleRadius > glm::dot(gap, gap);
}

// Slab test: the ray hits if the spans in which it lies between each pair of faces overlap, and
// not wholly behind its origin. From z = 5 along -Z, faces at -1 and 1 give the span 4 to 6.
bool HitsHandleBox(const Ray& ray, const CanvasHandle& handle) {
    float tNear = -INFINITY, tFar = INFINITY;
    for (int a = 0; a != 3; ++a) {
        const float r = 1.0f / ray.Direction[a];
        const float t0 = ((r >= 0.0f ? handle.BoxMin[a] : handle.BoxMax[a]) - ray.Origin[a]) * r;
        const float t1 = ((r >= 0.0f ? handle.BoxMax[a] : handle.BoxMin[a]) - ray.Origin[a]) * r;
        // A direction component of zero makes r infinite, and an origin exactly on a face then
        // gives 0 * infinity. Such an axis sets no limit.
        if (std::isnan(t0) || std::isnan(t1)) continue;
        tNear = std::max(tNear, std::min(t0, t1));
        tFar = std::min(tFar, std::max(t0, t1));
    }
    return !(tFar < 0.0f || tNear > tFar);
}

}  // namespace

MoveTool::MoveTool() : AbstractTool("Move", "\xef\x81\x87") {}

MoveTool::~MoveTool() = default;

void MoveTool::SelectionChanged() { Enabled = true; }

// The callbacks hold raw pointers to the tool and the shape, so both must outlive them; Deactivate
// empties them again for the items eligible at that time.
void MoveTool::mAttachCallbacks(SceneItem& item) {
    ShapeCanvas& canvas = item.GetTransformCanvas();
    for (int axis = 0; axis != 3; ++axis) {
        CanvasShape* shape = canvas.FindShape(kAxisNames[axis]);
        if (!shape) continue;
        CanvasHandle& handle = shape->Handle;
        handle.OnHover = nullptr;
        handle.OnPress = nullptr;
        handle.OnDrag = nullptr;
        handle.OnRelease = nullptr;
        handle.OnHover = [](const MouseInfo&) {};
        handle.OnPress = [this, axis, shape] { mHandlePress(axis, *shape); };
        const std::uint64_t id = item.Id;
        handle.OnDrag = [this, axis, shape, id](const MouseInfo&) {
            // The item is looked up by id: the callback may outlive the gesture that set it.
            if (SceneItem* owner = Registry::FindSceneItem(id)) mHandleDrag(axis, *owner, *shape);
        };
        handle.OnRelease = [] {};
    }
}

void MoveTool::Activate() {
    for (SceneItem* item : Eligible()) {
        item->Attributes().Get(SceneItem::TransformCoordinatesKey).Hidden = false;
        mAttachCallbacks(*item);
    }
}

void MoveTool::Deactivate() {
    // A handle left hovered would still claim the next press although its callbacks are gone.
    mHovered = nullptr;
    for (SceneItem* item : Eligible()) {
        item->Attributes().Get(SceneItem::TransformCoordinatesKey).Hidden = true;
        ShapeCanvas& canvas = item->GetTransformCanvas();
        for (const char* name : kAxisNames) {
            if (CanvasShape* shape = canvas.FindShape(name)) {
                shape->Handle.OnHover = nullptr;
                shape->Handle.OnPress = nullptr;
                shape->Handle.OnDrag = nullptr;
                shape->Handle.OnRelease = nullptr;
            }
        }
    }
}

// Going through Deactivate first forgets the hover, then the callbacks are set for the items
// eligible now.
void MoveTool::Reactivate() {
    Deactivate();
    Activate();
}

void MoveTool::MouseMove(MouseInfo&& info) {
    // Cleared before any early return, so a failed test leaves no handle hovered.
    mHovered = nullptr;
    const std::vector<SceneItem*> items = Eligible();
    if (items.empty()) return;
    SceneItem& item = *items.front();
    const std::optional<Ray> ray = CursorRay(info);
    if (!ray) return;
    const Matrix4 absolute = item.AbsoluteTransformation();
    // The local frame carries the item's rotation and scale; the world frame keeps only its
    // position, so the handles stay parallel to the world axes.
    const Matrix4 frame = IsLocal(item) ? absolute : Math::Translation(Math::TranslationPart(absolute));
    const std::optional<Ray> inFrame = IntoFrame(*ray, frame);
    if (!inFrame) return;
    for (const auto& [name, shape] : item.GetTransformCanvas().Shapes()) {
        if (name != "XAxis" && name != "YAxis" && name != "ZAxis") continue;
        CanvasHandle& handle = shape->Handle;
        if (handle.Kind == HandleKind::None) continue;
        std::optional<Ray> test = inFrame;
        // Shapes of constant screen size carry a further correction matrix, so the ray is taken
        // through its inverse as well.
        if (shape->Style.DrawFlags & ShapeStyle::ConstantScreenSize) test = IntoFrame(*inFrame, shape->Style.ScreenCorrection);
        if (!test) continue;
        const bool hovered = handle.Kind == HandleKind::Box ? HitsHandleBox(*test, handle) : HitsCapsule(*test, handle);
        if (!hovered) continue;
        if (handle.OnHover) handle.OnHover(info);
        mHovered = &handle;
        // The first handle hit in the order of the canvas's shapes wins, not the nearest one.
        return;
    }
}

void MoveTool::Draw(Viewport& viewport, const Matrix4&, const Matrix4&) {
    if (!mHovered || !mHovered->Owner || !viewport.mCamera) return;
    const Vector3 v{viewport.mCamera->AbsoluteTransformation()[2]};
    const Matrix4& s = mHovered->Owner->Style.Placement;
    // Only the signs matter later: they tell mHandlePress which way each gizmo axis points
    // relative to the viewer.
    mViewAxes = {glm::dot(v, Vector3{s[0]}), glm::dot(v, Vector3{s[1]}), glm::dot(v, Vector3{s[2]})};
}

void MoveTool::mHandlePress(int axis, CanvasShape& shape) {
    const Matrix4& s = shape.Style.Placement;
    Vector3 sum{0.0f};
    for (int b = 0; b != 3; ++b) {
        if (b == axis) continue;
        // Summing the two other axes, each turned toward the viewer, gives a normal perpendicular
        // to the dragged axis when the gizmo axes are orthogonal. For axis 0, unit axes and
        // mViewAxes (0.2, 0.5, -0.7), the sum is (0, 1, -1).
        sum += (mViewAxes[b] > 0.0f ? 1.0f : -1.0f) * Vector3{s[b]};
    }
    mPlaneNormal = -Math::SafeNormalized(sum);
    mPlanePoint = Vector3{s[3]};
    if (const std::optional<Ray> ray = CursorRay(mCurrentInfo))
        if (const std::optional<Vector3> hit = PlaneHit(*ray, mPlanePoint, mPlaneNormal)) mLastHit = *hit;
}

void MoveTool::mHandleDrag(int axis, SceneItem& item, CanvasShape& shape) {
    const std::optional<Ray> ray = CursorRay(mCurrentInfo);
    if (!ray) return;
    const std::optional<Vector3> hit = PlaneHit(*ray, mPlanePoint, mPlaneNormal);
    if (!hit) return;
    // A gizmo frame of a zero-scaled item has no inverse: nothing can be measured along it.
    const Matrix4 frameInverse = Math::Inverted(shape.Style.Placement);
    if (!IsFiniteMatrix(frameInverse)) return;
    // Only the part of the step along the dragged axis counts, in units of the gizmo frame: a
    // world step of (3, 1, 0) along X is 1.5 if that frame is scaled by 2.
    const float a = Math::TransformVector(frameInverse, *hit - mLastHit)[axis];
    Vector3 parentDelta;
    if (IsLocal(item)) {
        // The column of the item's local matrix is its own axis seen from the parent, with the
        // item's scale as its length.
        parentDelta = a * Vector3{item.Transformation()[axis]};
    } else {
        const std::optional<Matrix4> parentInverse = ParentInverse(item);
        if (!parentInverse) return;
        Vector3 worldAxis{0.0f};
        worldAxis[axis] = 1.0f;
        // The position is stored in the parent's frame: under a parent scaled by 2, a world step
        // of 3 adds 1.5.
        parentDelta = a * Math::TransformVector(*parentInverse, worldAxis);
    }
    if (!IsFiniteVector(parentDelta)) return;
    mMoveBy(item, parentDelta);
    mAutoKeyPosition(item);
    // Advanced only once the move is made, so a step dropped by an early return is made up by the
    // next one that succeeds.
    mLastHit = *hit;
}

void MoveTool::MousePress(MouseInfo&& info, bool& handled) {
    handled = false;
    mCurrentInfo = info;
    const std::vector<SceneItem*> items = Eligible();
    if (mHovered) {
        handled = true;
        if (mHovered->OnPress) mHovered->OnPress();
        // The press callback changes only the tool's own fields, so the undo record still sees the
        // positions from before the drag.
        for (SceneItem* item : items)
            RecordUndoOf(*item, {SceneItem::PositionXKey, SceneItem::PositionYKey, SceneItem::PositionZKey});
        return;
    }
    const std::optional<Ray> ray = CursorRay(info);
    for (SceneItem* item : items) {
        RecordUndoOf(*item, {SceneItem::PositionXKey, SceneItem::PositionYKey, SceneItem::PositionZKey});
        // Set only inside the loop: with no eligible item the press stays unhandled.
        handled = true;
        if (info.Button == 2) {
            mRightButton = true;
            continue;
        }
        const SceneItem* camera = MainViewport ? MainViewport->mCamera : nullptr;
        if (camera) mPlaneNormal = -Vector3{camera->AbsoluteTransformation()[2]};
        // Each item overwrites the plane point, so with several items the plane passes through the
        // last one.
        mPlanePoint = Math::TranslationPart(item->AbsoluteTransformation());
        if (ray)
            if (const std::optional<Vector3> hit = PlaneHit(*ray, mPlanePoint, mPlaneNormal)) mLastHit = *hit;
        mRightButton = false;
    }
}

void MoveTool::mMoveBy(SceneItem& item, const Vector3& parentDelta) {
    AddToFloat(item, SceneItem::PositionXKey, parentDelta.x);
    AddToFloat(item, SceneItem::PositionYKey, parentDelta.y);
    AddToFloat(item, SceneItem::PositionZKey, parentDelta.z);
}

void MoveTool::MouseDrag(MouseInfo&& info) {
    mCurrentInfo = info;
    if (mHovered) {
        if (mHovered->OnDrag) mHovered->OnDrag(info);
        return;
    }
    if (mRightButton) {
        for (SceneItem* item : Eligible()) {
            // Screen y grows downward, hence the minus: dragging 50 pixels up adds 0.5.
            AddToFloat(*item, SceneItem::PositionYKey, -0.01f * info.Delta.y);
            mAutoKeyPosition(*item);
        }
        return;
    }
    const std::optional<Ray> ray = CursorRay(info);
    if (!ray) return;
    const std::optional<Vector3> hit = PlaneHit(*ray, mPlanePoint, mPlaneNormal);
    if (!hit) return;
    const Vector3 delta = *hit - mLastHit;
    for (SceneItem* item : Eligible()) {
        const std::optional<Matrix4> parentInverse = ParentInverse(*item);
        if (!parentInverse) continue;
        // One world step serves all the items, but each needs it in the frame of its own parent.
        const Vector3 parentDelta = Math::TransformVector(*parentInverse, delta);
        if (!IsFiniteVector(parentDelta)) continue;
        mMoveBy(*item, parentDelta);
        mAutoKeyPosition(*item);
    }
    mLastHit = *hit;
}

void MoveTool::MouseRelease(MouseInfo&& info) {
    mCurrentInfo = info;
    if (mHovered) {
        if (mHovered->OnRelease) mHovered->OnRelease();
        // The next press on the same handle needs a new MouseMove to find it.
        mHovered = nullptr;
    }
    for (SceneItem* item : Eligible()) mAutoKeyPosition(*item);
}

void MoveTool::mAutoKeyPosition(SceneItem& item) {
    AutoKeyAttributes(item, {SceneItem::PositionXKey, SceneItem::PositionYKey, SceneItem::PositionZKey});
}

}  // namespace Plastivox
