// SceneItem.h: SceneItem, the abstract base of every item in the scene: an AbstractItem that is a
// scene-graph node with the ten transform attributes, its AttributeMap, the gizmo canvases
// "HighlightBox", "Transform" and "Custom", and the cached drawing matrices.
#pragma once

#include <memory>
#include <string>

#include <tsl/ordered_map.h>

#include "Core/Math.h"
#include "Core/SceneNode.h"
#include "Items/AbstractItem.h"
#include "Items/AttributeKey.h"
#include "Items/AttributeMap.h"
#include "Items/ItemKind.h"

namespace Plastivox {

class Scene;
class ShapeCanvas;
class Viewport;

// Items are constructed under the scene root and then handed to Registry::AddItem; the registry
// moves them (Registry::Reparent) and deletes them. An item reacts to edits in Update, called by
// Registry::ProcessChanges, never at the moment of the write.
//
// Nothing here touches GL: the canvases create their GL objects at their first draw.
class SceneItem : public AbstractItem, public SceneNode {
public:
    static constexpr AttributeKey TransformCoordinatesKey{"TransformCoordinates"};
    static constexpr AttributeKey PositionXKey{"PositionX"};
    static constexpr AttributeKey PositionYKey{"PositionY"};
    static constexpr AttributeKey PositionZKey{"PositionZ"};
    static constexpr AttributeKey RotationHKey{"RotationH"};
    static constexpr AttributeKey RotationPKey{"RotationP"};
    static constexpr AttributeKey RotationBKey{"RotationB"};
    static constexpr AttributeKey ScaleXKey{"ScaleX"};
    static constexpr AttributeKey ScaleYKey{"ScaleY"};
    static constexpr AttributeKey ScaleZKey{"ScaleZ"};

    using CanvasMap = tsl::ordered_map<std::string, std::unique_ptr<ShapeCanvas>>;

    // Appended at the end of parent's children, with the ten transform attributes and the three
    // canvases.
    SceneItem(Scene* parent, std::string name, std::string typeName);
    ~SceneItem() override;

    // --- AbstractItem -------------------------------------------------------------------------
    SceneItem* GetFirstChild() override;
    const SceneItem* GetFirstChild() const override;
    bool IsScene() const override { return false; }
    bool HasChildren() const override;
    SceneItem* AddChild(SceneItem* child) override;
    AbstractItem* MoveChildBefore(SceneItem* child, SceneItem* before) override;
    void DeleteChild(SceneItem* child) override;
    SceneNode& Node() override { return *this; }
    const SceneNode& Node() const override { return *this; }

    // --- What every item class implements ------------------------------------------------------
    // Draws the item itself with the cached matrices; empty here.
    virtual void Draw(Viewport& viewport, const Matrix4& projection, const Matrix4& camera);
    virtual ItemKind Kind() const = 0;
    // The item's box in its own coordinates; all zero here.
    virtual Range3D GetBoundingBox() const;
    // Called by change propagation when the item was queued; reads the attributes' Changed flags.
    virtual void Update();

    // --- Change propagation and drawing ----------------------------------------------------------
    // The per-item step of Registry::ProcessChanges: transformation from the transform
    // attributes, neighbours queued, Update, gizmo canvases rebuilt, cached box refreshed.
    void ApplyChanges();
    // The viewport's per-item draw: refreshes the cached matrices, calls Draw and, in the
    // transparent pass, draws the canvases.
    void Render(Viewport& viewport, const Matrix4& projection, const Matrix4& camera);

    // The named canvases, inserted empty when missing.
    ShapeCanvas& GetHighlightCanvas();
    ShapeCanvas& GetTransformCanvas();
    ShapeCanvas& GetCustomCanvas();
    ShapeCanvas& GetCanvas(const std::string& name);

    AttributeMap& Attributes() { return mAttributes; }
    const AttributeMap& Attributes() const { return mAttributes; }

    // Neighbours in the hierarchy, as items (null at the ends or when a node is not an item).
    SceneItem* GetNextSibling() const;
    SceneItem* GetPreviousSibling() const;

    // Read by the fit command, the select tool, the outliner and the volume item: the result of
    // GetBoundingBox at the last processed change (all zero before).
    Range3D mCachedBoundingBox;
    // Refreshed by Render, read by Draw.
    Matrix4 mCachedCameraMatrix{1.0f};
    Matrix4 mCachedAbsoluteMatrix{1.0f};
    Matrix4 mCachedLocalMatrix{1.0f};
    Matrix4 mModelViewMatrix{1.0f};
    Matrix3 mNormalMatrix{1.0f};
    Matrix3 mModelViewNormalMatrix{1.0f};
    // Declared before the canvases so that the canvases are destroyed first.
    AttributeMap mAttributes;
    CanvasMap mCanvases;

private:
    void mRebuildTransformation();
    void mQueueNeighbours();
    void mRebuildTransformCanvas();
    void mRebuildHighlightCanvas();
    bool mShowsTransformCanvas() const;
};

}  // namespace Plastivox
