// SceneNode.h: class Plastivox::SceneNode, a node of the scene graph with a 4x4 matrix
// transformation and an ordered list of children.
//
// A node stays where it was created: others hold raw pointers to it, so it is neither
// copyable nor movable. A parent owns its children and deletes them, first to last, when it is
// destroyed; a node being destroyed first cuts itself out of its parent's list.
// A root node (IsRoot) has no parent, cannot be reparented and ignores SetTransformation, so
// its own transformation is always the identity.
#pragma once

#include "Core/Math.h"

namespace Plastivox {

class SceneNode {
public:
    // A root (scene) node: no parent, identity transformation for good.
    struct RootTag {};
    explicit SceneNode(RootTag);
    // A node appended at the end of parent's children (parent may be null).
    explicit SceneNode(SceneNode* parent);
    SceneNode(const SceneNode&) = delete;
    SceneNode(SceneNode&&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;
    SceneNode& operator=(SceneNode&&) = delete;
    virtual ~SceneNode();

    bool IsRoot() const { return mIsRoot; }
    SceneNode* Parent() const { return mParent; }
    SceneNode* FirstChild() const { return mFirstChild; }
    SceneNode* LastChild() const { return mLastChild; }
    SceneNode* PreviousSibling() const { return mPrevious; }
    SceneNode* NextSibling() const { return mNext; }
    bool HasChildren() const { return mFirstChild != nullptr; }

    // True when this node is `other` or lies below it.
    bool IsDescendantOf(const SceneNode* other) const;

    // Moves this node to the end of parent's children. Refused silently (returns false) when
    // parent is already the parent, is this node or one of its descendants, or when this node is
    // a root. A null parent detaches the node (the caller then owns it).
    bool SetParent(SceneNode* parent);

    // Child-list moves of the parent's list. InsertChildBefore asserts that child is in no list
    // and that before is null (append) or a child of this node; CutChild asserts that child is a
    // child of this node and leaves it parentless, not deleted.
    void InsertChildBefore(SceneNode* child, SceneNode* before);
    void CutChild(SceneNode* child);
    // No-op when child == before; otherwise cut, then insert before `before`.
    void MoveChildBefore(SceneNode* child, SceneNode* before);

    const Matrix4& Transformation() const { return mTransformation; }
    // Ignored on a root node.
    void SetTransformation(const Matrix4& transformation);
    // Parent's absolute transformation times the own one, computed on every call.
    Matrix4 AbsoluteTransformation() const;

private:
    SceneNode* mParent = nullptr;
    SceneNode* mFirstChild = nullptr;
    SceneNode* mLastChild = nullptr;
    SceneNode* mPrevious = nullptr;
    SceneNode* mNext = nullptr;
    Matrix4 mTransformation{1.0f};
    bool mIsRoot = false;
};

}  // namespace Plastivox
