#include "Items/NullItem.h"

#include <cmath>

#include "Core/CompileMesh.h"
#include "Core/GLState.h"
#include "Core/Primitives.h"
#include "Items/Attribute.h"
#include "Items/ShapeCanvas.h"
#include "Items/Units.h"
#include "Viewport.h"

namespace Plastivox {

namespace {

constexpr const char* LinkShapeName = "LinkLines";
constexpr unsigned Segments = 48;
constexpr float ShapeLineWidth = 2.0f;

// The axis tripod: three unit arrows with two tip segments each, as one line list.
MeshData AxisArrows() {
    MeshData data = Primitives::Axis3D();
    data.Colors.clear();  // the wire shader draws positions only, in the null's colour
    return data;
}

// Rotation by 90 degrees that turns a shape built along +Z (circles, planes) or +Y (capsule,
// cone, cylinder) to the chosen axis. Exact columns: the single-precision rotation would leave
// -4.37e-8 where these have 0.
Matrix4 AxisRotation(std::int32_t axis) {
    switch (axis) {
        case 0:  // "X": +Z goes to +X
            return Matrix4{Vector4{0, 0, -1, 0}, Vector4{0, 1, 0, 0}, Vector4{1, 0, 0, 0}, Vector4{0, 0, 0, 1}};
        case 1:  // "Y": +Y goes to +Z, +Z to -Y
            return Matrix4{Vector4{1, 0, 0, 0}, Vector4{0, 0, 1, 0}, Vector4{0, -1, 0, 0}, Vector4{0, 0, 0, 1}};
        default:  // "Z"
            return Matrix4{1.0f};
    }
}

Vector3 PivotOffset(std::int32_t pivot) {
    switch (pivot) {
        case 1: return {1, 0, 0};    // "Left"
        case 2: return {-1, 0, 0};   // "Right"
        case 3: return {0, -1, 0};   // "Top"
        case 4: return {0, 1, 0};    // "Bottom"
        case 5: return {0, 0, -1};   // "Front"
        case 6: return {0, 0, 1};    // "Back"
        default: return {0, 0, 0};   // "Center"
    }
}

}  // namespace

NullItem::NullItem(Scene* scene, std::string name, const Color4& color, const Color4& linkColor)
    : SceneItem(scene, std::move(name), "NullItem") {
    mAttributes.Add(ShapeKey, Attribute(Choice{TChoice{4, {"Axis", "Capsule", "Circle", "Cone", "Crosshair", "Cube",
                                                            "Cylinder", "Grid", "Line", "Plane", "Sphere"}}}));
    mAttributes.Add(AxisKey, Attribute(Choice{TChoice{0, {"X", "Y", "Z"}}}));
    mAttributes.Add(PivotKey, Attribute(Choice{TChoice{0, {"Center", "Left", "Right", "Top", "Bottom", "Front", "Back"}}}))
        .SetMeta("separator", true);
    mAttributes.Add(StyleKey, Attribute(Choice{TChoice{0, {"Wireframe", "Solid"}}}));
    mAttributes.Add(SizeKey, Attribute(Float{1.0f})).SetMeta("units", Units::Percent);
    mAttributes.Add(ColorKey, Attribute(ColorRgba{color})).SetMeta("separator", true);
    mAttributes.Add(LinkKey, Attribute(Choice{TChoice{0, {"(none)", "Line"}}}));
    mAttributes.Add(LinkColorKey, Attribute(ColorRgba{linkColor}));
    mBuildShape();
}

NullItem::~NullItem() = default;

bool NullItem::AcceptParent(AbstractItem*, AbstractItem*) { return true; }

Range3D NullItem::GetBoundingBox() const {
    const float half = 0.5f * std::abs(mSize());
    return Range3D{Vector3{-half}, Vector3{half}};
}

void NullItem::Update() {
    if (mAttributes.Get(ShapeKey).Changed || mAttributes.Get(AxisKey).Changed || mAttributes.Get(PivotKey).Changed ||
        mAttributes.Get(StyleKey).Changed || mAttributes.Get(SizeKey).Changed)
        mBuildShape();
    // "Color", "Link" and "LinkColor" are read by the draw.
}

MeshData NullItem::BuildShapeData(Shape shape, bool solid) {
    using namespace Primitives;
    switch (shape) {
        case Shape::Axis: return AxisArrows();
        case Shape::Capsule: return solid ? Capsule3DSolid(12, 1, Segments, 1.0f) : Capsule3DWireframe(12, 1, Segments, 1.0f);
        case Shape::Circle: return solid ? Circle3DSolid(Segments) : Circle3DWireframe(Segments);
        case Shape::Cone: return solid ? ConeSolid(1, Segments, 1.0f) : ConeWireframe(Segments, 1.0f);
        case Shape::Crosshair: return Crosshair3D();
        case Shape::Cube: return solid ? CubeSolid() : CubeWireframe();
        case Shape::Cylinder: return solid ? CylinderSolid(1, Segments, 1.0f) : CylinderWireframe(1, Segments, 1.0f);
        case Shape::Grid: return Grid3DWireframe({9, 9});
        case Shape::Line: return Line3D({0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
        case Shape::Plane: return solid ? PlaneSolid() : PlaneWireframe();
        case Shape::Sphere: return solid ? UVSphereSolid(24, Segments) : UVSphereWireframe(24, Segments);
    }
    return {};
}

void NullItem::mBuildShape() {
    // The link lines are rebuilt at the next draw.
    GetCustomCanvas().Clear();
    mLinkBuilt = false;

    const std::int32_t shape = mAttributes.Get(ShapeKey).Get<Choice>().Selected;
    const bool solid = mAttributes.Get(StyleKey).Get<Choice>().Selected == 1;
    // A value no option has (from a file) keeps the shape there is.
    if (shape >= 0 && shape <= static_cast<std::int32_t>(Shape::Sphere)) {
        mShapeData = BuildShapeData(static_cast<Shape>(shape), solid);
        mShapeStale = true;
    }

    const float size = mSize();
    mShapeMatrix = Math::Translation(PivotOffset(mAttributes.Get(PivotKey).Get<Choice>().Selected)) *
                   AxisRotation(mAttributes.Get(AxisKey).Get<Choice>().Selected) * Math::Scaling(Vector3{size});
}

void NullItem::Draw(Viewport& viewport, const Matrix4& projection, const Matrix4&) {
    if (viewport.ViewportPass != 1) return;
    if (mShader.Id() == 0) mShader = WireShader{};
    if (mShapeStale) {
        mShapeMesh = CompileMesh(mShapeData);
        mShapeStale = false;
    }

    // On top of the scene, so a null inside a mesh stays visible.
    const bool depthWasOn = GLState::IsEnabled(GLFeature::DepthTest);
    GLState::Disable(GLFeature::DepthTest);
    mShader.SetModelViewProjectionMatrix(projection * mModelViewMatrix * mShapeMatrix * Math::Scaling(Vector3{0.5f}))
        .SetDimensions(viewport.Size())
        .SetLineWidth(ShapeLineWidth)
        .SetLineColor(mAttributes.Get(ColorKey).Get<ColorRgba>());
    WireShader::SetGLLineWidth(ShapeLineWidth);
    mShader.Draw(mShapeMesh);
    GLState::SetFeature(GLFeature::DepthTest, depthWasOn);

    mUpdateLinkLines();
}

float NullItem::mSize() const {
    // A size that is not a number (from a file or an animation) shows nothing rather than NaN.
    const float size = mAttributes.Get(SizeKey).Get<Float>();
    return std::isfinite(size) ? size : 0.0f;
}

std::vector<Vector3> NullItem::mChildPositions() const {
    std::vector<Vector3> positions;
    for (const SceneItem* child = GetFirstChild(); child; child = child->GetNextSibling()) {
        const AttributeMap& attributes = child->Attributes();
        positions.emplace_back(attributes.Get(PositionXKey).Get<Float>(), attributes.Get(PositionYKey).Get<Float>(),
                               attributes.Get(PositionZKey).Get<Float>());
    }
    return positions;
}

void NullItem::mUpdateLinkLines() {
    ShapeCanvas& canvas = GetCustomCanvas();
    if (!HasChildren() || mAttributes.Get(LinkKey).Get<Choice>().Selected != 1) {
        canvas.RemoveShape(LinkShapeName);
        mLinkBuilt = false;
        return;
    }

    const Color4 linkColor = mAttributes.Get(LinkColorKey).Get<ColorRgba>();
    const Matrix4 absolute = AbsoluteTransformation();
    const bool sameLook = Math::FuzzyEqual(linkColor, mCachedLinkColor) && Math::FuzzyEqual(absolute, mCachedAbsolute);
    if (sameLook || mLinkVertices.empty()) {
        // The children's positions are their translations in this null's frame, so with the
        // null's absolute transformation as placement each line runs from the null to a child.
        std::vector<Vector3> positions = mChildPositions();
        if (positions == mCachedChildPositions && mLinkBuilt) return;
        mCachedChildPositions = std::move(positions);
        mLinkVertices.clear();
        for (const Vector3& position : mCachedChildPositions) {
            mLinkVertices.emplace_back(0.0f);
            mLinkVertices.push_back(position);
        }
        canvas.PushMatrix(absolute);
        canvas.BeginShape(LinkShapeName, false).SetColor(linkColor).SetLineMode(ShapeStyle::Segments);
        canvas.AddPoints(mLinkVertices.size(), mLinkVertices.data());
        canvas.EndShape().PopMatrix();
        mLinkBuilt = true;
    } else {
        // Only the colour or the null's place changed: restyle and move the lines as they are.
        canvas.PushMatrix(absolute);
        // Reopening takes the canvas's style again, so the segment mode is set once more too.
        canvas.BeginShape(LinkShapeName, true).SetColor(linkColor).SetLineMode(ShapeStyle::Segments);
        canvas.EndShape().PopMatrix();
        mCachedLinkColor = linkColor;
        mCachedAbsolute = absolute;
    }
}

}  // namespace Plastivox
