/*
 * Turns an item's attributes into a transformation and gizmo shapes, and draws the result. The
 * constructor fills the attribute map and the canvases; ApplyChanges then reads the attributes'
 * Changed flags, rebuilds the transformation, queues related items and records the axes and box
 * corners as canvas shapes. Render works from that recorded state and picks canvases by pass,
 * selection and active tool. An edited position therefore shows only once ApplyChanges has run,
 * while a Hidden flag is read afresh at each draw.
 */
#include "Items/SceneItem.h"

#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Items/ShapeCanvas.h"
#include "Items/Units.h"
#include "Tools/AbstractTool.h"
#include "Tools/ToolManager.h"
#include "Viewport.h"

namespace Plastivox {

namespace {
constexpr const char* kHighlightCanvas = "HighlightBox";
constexpr const char* kTransformCanvas = "Transform";
constexpr const char* kCustomCanvas = "Custom";

// Bits that SetLineMode and SetFlags OR into a style, so they add to what the style already holds.
constexpr std::uint8_t kSeparateSegments = 8;
constexpr std::uint8_t kTriangleFan = 1;
constexpr std::uint8_t kConstantScreenSize = 8;
}  // namespace

// The attribute map gets the address of Id, which lives in the AbstractItem base and so exists
// before the map and outlives it. A null parent stays null through the cast and is skipped again
// below.
SceneItem::SceneItem(Scene* parent, std::string name, std::string typeName)
    : AbstractItem(std::move(name), std::move(typeName)),
      SceneNode(static_cast<SceneNode*>(parent)),
      mAttributes{&Id} {
    // mRebuildTransformCanvas compares the selected index with 1 to mean Local, so these two names
    // must keep their order.
    mAttributes.Add(TransformCoordinatesKey, Attribute(Choice{TChoice{1, {"World", "Local"}}})).SetMeta("separator", true);
    mAttributes.Add(PositionXKey, Attribute(Float{0.0f})).SetMeta("units", Units::Distance);
    mAttributes.Add(PositionYKey, Attribute(Float{0.0f})).SetMeta("units", Units::Distance);
    mAttributes.Add(PositionZKey, Attribute(Float{0.0f})).SetMeta("units", Units::Distance);
    mAttributes.Add(RotationHKey, Attribute(Float{0.0f})).SetMeta("units", Units::Degrees);
    mAttributes.Add(RotationPKey, Attribute(Float{0.0f})).SetMeta("units", Units::Degrees);
    mAttributes.Add(RotationBKey, Attribute(Float{0.0f})).SetMeta("units", Units::Degrees);
    // Scale values go into the matrix as they are: 1 keeps the size and 2 doubles it, whatever the
    // units label shows.
    mAttributes.Add(ScaleXKey, Attribute(Float{1.0f})).SetMeta("units", Units::Percent);
    mAttributes.Add(ScaleYKey, Attribute(Float{1.0f})).SetMeta("units", Units::Percent);
    mAttributes.Add(ScaleZKey, Attribute(Float{1.0f})).SetMeta("units", Units::Percent).SetMeta("separator", true);
    mAttributes.Get(TransformCoordinatesKey).Hidden = true;
    if (parent) parent->AddChild(this);  // already linked by the node: changes nothing
    // The map keeps insertion order and Render walks it, so these are drawn highlight first, then
    // axes, then custom shapes, followed by canvases added later through GetCanvas.
    mCanvases.emplace(kHighlightCanvas, std::make_unique<ShapeCanvas>());
    mCanvases.emplace(kTransformCanvas, std::make_unique<ShapeCanvas>());
    mCanvases.emplace(kCustomCanvas, std::make_unique<ShapeCanvas>());
}

SceneItem::~SceneItem() {
    // An item destroyed while registered (a subtree going with its parent, an old scene root)
    // must not stay reachable through the registry.
    Registry::mForget(this);
}

SceneItem* SceneItem::GetFirstChild() { return SceneItemOf(FirstChild()); }

const SceneItem* SceneItem::GetFirstChild() const { return SceneItemOf(FirstChild()); }

bool SceneItem::HasChildren() const { return SceneNode::HasChildren(); }

SceneItem* SceneItem::AddChild(SceneItem* child) {
    if (child) child->SetParent(this);
    return child;
}

AbstractItem* SceneItem::MoveChildBefore(SceneItem* child, SceneItem* before) {
    SceneNode::MoveChildBefore(child, before);
    return this;
}

void SceneItem::DeleteChild(SceneItem* child) {
    // Deletes direct children only. The child's own destructor takes it out of the registry, so no
    // separate call is needed here.
    if (child && child->Parent() == this) delete child;
}

void SceneItem::Draw(Viewport&, const Matrix4&, const Matrix4&) {}

Range3D SceneItem::GetBoundingBox() const { return Range3D{}; }

void SceneItem::Update() {}

SceneItem* SceneItem::GetNextSibling() const { return SceneItemOf(NextSibling()); }

SceneItem* SceneItem::GetPreviousSibling() const { return SceneItemOf(PreviousSibling()); }

ShapeCanvas& SceneItem::GetCanvas(const std::string& name) {
    // A missing name is inserted with a null pointer and filled on the next line; an entry that is
    // present but null is filled too. Writing goes through value() because the map's iterators
    // give only const access to the mapped value. The returned reference is to the heap object, so
    // it survives later insertions into the map.
    auto [entry, inserted] = mCanvases.try_emplace(name);
    if (inserted || !entry->second) entry.value() = std::make_unique<ShapeCanvas>();
    return *entry->second;
}

ShapeCanvas& SceneItem::GetHighlightCanvas() { return GetCanvas(kHighlightCanvas); }

ShapeCanvas& SceneItem::GetTransformCanvas() { return GetCanvas(kTransformCanvas); }

ShapeCanvas& SceneItem::GetCustomCanvas() { return GetCanvas(kCustomCanvas); }

// --- Change propagation ---------------------------------------------------------------------

void SceneItem::ApplyChanges() {
    // The order matters. Update and both canvas rebuilds can rely on the new transformation, and
    // the box is taken after Update so that it describes what Update has just produced. The
    // highlight corners come last because they are placed from that box.
    mRebuildTransformation();
    mQueueNeighbours();
    Update();
    mRebuildTransformCanvas();
    mCachedBoundingBox = GetBoundingBox();
    // A box whose Max equals its Min has nothing to bracket. The base class's all-zero box stops
    // here, and Render skips a canvas that holds no shapes.
    if (!Math::IsZero(mCachedBoundingBox.Max - mCachedBoundingBox.Min)) mRebuildHighlightCanvas();
}

void SceneItem::mRebuildTransformation() {
    static constexpr const AttributeKey* kTransformKeys[] = {&PositionXKey, &PositionYKey, &PositionZKey,
                                                             &RotationHKey, &RotationPKey, &RotationBKey,
                                                             &ScaleXKey,    &ScaleYKey,    &ScaleZKey};
    bool changed = false;
    for (const AttributeKey* key : kTransformKeys) changed = changed || mAttributes.Get(*key).Changed;
    // With no transform attribute changed, the node keeps its present matrix, including one set
    // directly through SetTransformation.
    if (!changed) return;
    auto value = [this](const AttributeKey& key) { return mAttributes.Get(key).Get<Float>(); };
    const Vector3 position{value(PositionXKey), value(PositionYKey), value(PositionZKey)};
    const Vector3 scale{value(ScaleXKey), value(ScaleYKey), value(ScaleZKey)};
    // Scaled first, then turned about Z, X and Y, then moved.
    const Matrix4 transformation = Math::Translation(position) * Math::RotationY(Deg{value(RotationHKey)}) *
                                   Math::RotationX(Deg{value(RotationPKey)}) * Math::RotationZ(Deg{value(RotationBKey)}) *
                                   Math::Scaling(scale);
    SetTransformation(transformation);
}

void SceneItem::mQueueNeighbours() {
    // SceneItemOf gives null when the parent is the scene root, which is not an item and has
    // nothing to update.
    if (SceneItem* parent = SceneItemOf(Parent())) Registry::mQueueNeighbour(parent->Id);
    // A child's absolute transformation includes this item's, so the gizmos it has recorded are
    // out of date once this item moves.
    for (SceneItem* child = GetFirstChild(); child; child = child->GetNextSibling()) Registry::mQueueChild(child->Id);
    // Attributes that refer to this item lead to the items holding them. Owner points at the
    // holder's Id, and a record without an owner has nobody to queue.
    for (Attribute* record : Registry::GetReferrers(Id))
        if (record->Owner) Registry::mQueueNeighbour(*record->Owner);
}

void SceneItem::mRebuildTransformCanvas() {
    ShapeCanvas& canvas = GetTransformCanvas();
    const Matrix4 absolute = AbsoluteTransformation();
    const bool local = mAttributes.Get(TransformCoordinatesKey).Get<Choice>().Selected == 1;
    // Local axes take the item's full absolute matrix and turn with it. World axes take only its
    // translation, so they sit at the item but stay parallel to the world's axes.
    canvas.PushMatrix(local ? absolute : Math::Translation(Math::TranslationPart(absolute)));
    // No shape is open here, so these settings go to the canvas's current style, which each
    // BeginShape below copies.
    canvas.SetLineMode(kSeparateSegments).SetFlags(kConstantScreenSize).SetScreenSize(100.0f);

    struct Axis {
        const char* Line;
        const char* Arrow;
        Color4 Color;
        Vector3 End;
    };
    const Axis axes[] = {{"XAxis", "XAxisArrow", {1.0f, 0.0f, 0.0f, 0.75f}, {1.0f, 0.0f, 0.0f}},
                         {"YAxis", "YAxisArrow", {0.0f, 1.0f, 0.0f, 0.75f}, {0.0f, 1.0f, 0.0f}},
                         {"ZAxis", "ZAxisArrow", {0.0f, 0.0f, 1.0f, 0.75f}, {0.0f, 0.0f, 1.0f}}};
    // The pyramid points along +Y: turned so that each apex lands on the end of its axis.
    const Matrix4 arrowTurns[] = {Math::RotationZ(Deg{-90.0f}), Matrix4{1.0f}, Math::RotationX(Deg{90.0f})};
    for (int a = 0; a != 3; ++a) {
        const Axis& axis = axes[a];
        // The names are fixed, so a rebuild finds the same shapes again, and false drops their old
        // points instead of adding to them.
        canvas.BeginShape(axis.Line, false).SetColor(axis.Color).SetPointSize(2.0f).SetLineWidth(4.0f);
        canvas.AddLine(Vector3{0.0f}, axis.End);
        // The capsule runs the full unit length, so it covers the stretch taken by the arrow as
        // well as the bare line.
        canvas.SetHandle(CanvasHandle::MakeCapsule(Vector3{0.0f}, axis.End, 0.1f));
        canvas.EndShape();

        const bool turned = a != 1;
        // The turn must be pushed before BeginShape, which copies the accumulated matrix at that
        // moment. For X, the apex at (0, 1, 0) turns by -90 degrees about Z to (1, 0, 0).
        if (turned) canvas.PushMatrix(arrowTurns[a]);
        // The arrow also inherits the separate-segments bit, but PrimitiveOf tests the fan bit
        // first, so the pyramid is drawn as a fan.
        canvas.BeginShape(axis.Arrow, false).SetColor(axis.Color).SetLineMode(kTriangleFan);
        // Base at 0.75 plus height 0.25 puts the apex at 1, the end of the axis line.
        canvas.AddPyramid(0.05f, 0.25f, Vector3{0.0f, 0.75f, 0.0f});
        canvas.EndShape();
        if (turned) canvas.PopMatrix();
    }
    // Pairs with the first push. ShapeCanvas::Draw aborts the program if a matrix is still on the
    // stack.
    canvas.PopMatrix();
}

void SceneItem::mRebuildHighlightCanvas() {
    ShapeCanvas& canvas = GetHighlightCanvas();
    const Vector3 min = mCachedBoundingBox.Min;
    const Vector3 max = mCachedBoundingBox.Max;
    canvas.PushMatrix(AbsoluteTransformation());
    canvas.SetColor({1.0f, 1.0f, 0.0f, 0.5f}).SetLineMode(kSeparateSegments).SetFlags(kConstantScreenSize).SetScreenSize(20.0f);

    struct Corner {
        const char* Name;
        bool MaxX, MaxY, MaxZ;
    };
    static constexpr Corner kCorners[] = {
        {"BackBottomLeft", false, false, false}, {"BackBottomRight", true, false, false},
        {"BackTopLeft", false, true, false},     {"BackTopRight", true, true, false},
        {"FrontBottomLeft", false, false, true}, {"FrontBottomRight", true, false, true},
        {"FrontTopLeft", false, true, true},     {"FrontTopRight", true, true, true},
    };
    for (const Corner& corner : kCorners) {
        // For a box from (0, 0, 0) to (2, 2, 2), BackTopRight lies at (2, 2, 0) and its lines run
        // towards -X, -Y and +Z. Back means the smaller z.
        const Vector3 position{corner.MaxX ? max.x : min.x, corner.MaxY ? max.y : min.y, corner.MaxZ ? max.z : min.z};
        // Each bracket line points into the box: + at a min side, - at a max side.
        const Vector3 inward{corner.MaxX ? -1.0f : 1.0f, corner.MaxY ? -1.0f : 1.0f, corner.MaxZ ? -1.0f : 1.0f};
        // Moving the origin to the corner, rather than adding the position to each point, lets the
        // screen-size correction scale the bracket about its own corner.
        canvas.PushMatrix(Math::Translation(position));
        canvas.BeginShape(corner.Name, false);
        canvas.AddLine(Vector3{0.0f}, Vector3{inward.x, 0.0f, 0.0f});
        canvas.AddLine(Vector3{0.0f}, Vector3{0.0f, inward.y, 0.0f});
        canvas.AddLine(Vector3{0.0f}, Vector3{0.0f, 0.0f, inward.z});
        canvas.EndShape();
        canvas.PopMatrix();
    }
    canvas.PopMatrix();
}

// --- Drawing --------------------------------------------------------------------------------

void SceneItem::Render(Viewport& viewport, const Matrix4& projection, const Matrix4& camera) {
    const Matrix4 absolute = AbsoluteTransformation();
    const Matrix4& local = Transformation();
    // The comparison is with the matrices of the last refresh, not of the last frame, so small
    // steps add up until they exceed the tolerance. All matrices start as identity, which agrees
    // with an item and a camera that are both at identity.
    if (!Math::FuzzyEqual(mCachedAbsoluteMatrix, absolute) || !Math::FuzzyEqual(mCachedLocalMatrix, local) ||
        !Math::FuzzyEqual(mCachedCameraMatrix, camera)) {
        mCachedAbsoluteMatrix = absolute;
        mCachedLocalMatrix = local;
        mNormalMatrix = Math::NormalMatrix(absolute);
        mCachedCameraMatrix = camera;
        mModelViewMatrix = camera * absolute;
        mModelViewNormalMatrix = Math::NormalMatrix(mModelViewMatrix);
    }
    // Draw runs in each pass, after the refresh, because it reads the cached matrices. Only pass 1
    // goes on to the canvases.
    Draw(viewport, projection, mCachedCameraMatrix);
    if (viewport.ViewportPass != 1) return;
    const bool selected = Registry::Selection.contains(Id);
    for (auto& [name, canvas] : mCanvases) {
        // Custom and other named canvases need only pass this test; they are drawn whether or not
        // the item is selected.
        if (!canvas || canvas->ShapeCount() == 0) continue;
        if (name == kHighlightCanvas && !selected) continue;
        if (name == kTransformCanvas && !(selected && mShowsTransformCanvas())) continue;
        canvas->Draw(viewport.Size(), projection, camera);
    }
}

bool SceneItem::mShowsTransformCanvas() const {
    const AbstractTool* tool = GetActiveTool();
    if (!tool) return false;
    // One hidden attribute out of the three is enough to suppress the whole gizmo for that tool.
    auto visible = [this](const AttributeKey& a, const AttributeKey& b, const AttributeKey& c) {
        return !mAttributes.Get(a).Hidden && !mAttributes.Get(b).Hidden && !mAttributes.Get(c).Hidden;
    };
    if (tool->Name == "Move") return visible(PositionXKey, PositionYKey, PositionZKey);
    if (tool->Name == "Rotate") return visible(RotationHKey, RotationPKey, RotationBKey);
    if (tool->Name == "Scale") return visible(ScaleXKey, ScaleYKey, ScaleZKey);
    return false;
}

}  // namespace Plastivox
