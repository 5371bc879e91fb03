// NullItem.h: class Plastivox::NullItem, a locator without geometry: a simple wire or solid
// shape at its transformation and, on request, lines from it to each of its children.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Math.h"
#include "Core/Mesh.h"
#include "Core/MeshData.h"
#include "Items/AttributeKey.h"
#include "Items/SceneItem.h"
#include "Shaders/WireShader.h"

namespace Plastivox {

// Nulls are parents of other items (the link lines show those children) and the reference items
// of deform effects. The shape is drawn on top of the scene with the null's own WireShader; the
// link lines are the shape "LinkLines" of the null's "Custom" canvas. The shape mesh is built on
// the CPU when its attributes change and uploaded at the next draw.
class NullItem : public SceneItem {
public:
    static constexpr AttributeKey ShapeKey{"Shape"};
    static constexpr AttributeKey AxisKey{"Axis"};
    static constexpr AttributeKey PivotKey{"Pivot"};
    static constexpr AttributeKey StyleKey{"Style"};
    static constexpr AttributeKey SizeKey{"Size"};
    static constexpr AttributeKey ColorKey{"Color"};
    static constexpr AttributeKey LinkKey{"Link"};
    static constexpr AttributeKey LinkColorKey{"LinkColor"};

    // "Shape" options by index.
    enum class Shape : std::int32_t { Axis, Capsule, Circle, Cone, Crosshair, Cube, Cylinder, Grid, Line, Plane, Sphere };

    NullItem(Scene* scene, std::string name, const Color4& color, const Color4& linkColor);
    ~NullItem() override;

    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override;
    // In the transparent pass: the shape, then the link lines are kept up to date.
    void Draw(Viewport& viewport, const Matrix4& projection, const Matrix4& camera) override;
    ItemKind Kind() const override { return ItemKind::Null; }
    // A cube of edge |"Size"| around the origin, whatever the shape, axis and pivot.
    Range3D GetBoundingBox() const override;
    // Rebuilds the shape when "Shape", "Axis", "Pivot", "Style" or "Size" changed.
    void Update() override;

    // The unit-size mesh data of the current shape and the matrix that places it: pivot offset x
    // axis rotation x Scale("Size"). Drawn with a further Scale(0.5), so "Size" is the full
    // extent of the shapes that span -1..1.
    const MeshData& ShapeData() const { return mShapeData; }
    const Matrix4& ShapeMatrix() const { return mShapeMatrix; }
    // Whether the link lines are built for the current children.
    bool IsLinkBuilt() const { return mLinkBuilt; }

    // The unit-size mesh of a shape ("Style" 1 solid, otherwise wireframe).
    static MeshData BuildShapeData(Shape shape, bool solid);

private:
    void mBuildShape();
    void mUpdateLinkLines();
    float mSize() const;
    std::vector<Vector3> mChildPositions() const;

    MeshData mShapeData;
    bool mShapeStale = true;
    Mesh mShapeMesh{NoCreate};
    WireShader mShader{NoCreate};
    Matrix4 mShapeMatrix{1.0f};

    Color4 mCachedLinkColor{0.0f};
    Matrix4 mCachedAbsolute{1.0f};
    bool mLinkBuilt = false;
    std::vector<Vector3> mCachedChildPositions;
    std::vector<Vector3> mLinkVertices;
};

}  // namespace Plastivox
