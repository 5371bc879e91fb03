/*
 * Keeps the scene tree as intrusive lists: the sibling links live in the nodes themselves, so a
 * node sits in at most one list and moving it allocates nothing. InsertChildBefore and CutChild do
 * the relinking, and the constructor, destructor, SetParent and MoveChildBefore go through them.
 */
#include "Core/SceneNode.h"

#include "Core/Assert.h"

namespace Plastivox {

SceneNode::SceneNode(RootTag) : mIsRoot{true} {}

SceneNode::SceneNode(SceneNode* parent) {
    if (parent) parent->InsertChildBefore(this, nullptr);
}

SceneNode::~SceneNode() {
    if (mParent) mParent->CutChild(this);
    // Children go first to last; each cuts itself out of our list as it dies.
    while (mFirstChild) delete mFirstChild;
}

bool SceneNode::IsDescendantOf(const SceneNode* other) const {
    // A null `other` matches no node, so the walk ends at the top and returns false.
    for (const SceneNode* node = this; node; node = node->mParent)
        if (node == other) return true;
    return false;
}

bool SceneNode::SetParent(SceneNode* parent) {
    if (mIsRoot || parent == mParent) return false;
    // Hanging a node below itself would close a loop of parents, and the walks up the tree would
    // never end.
    if (parent && parent->IsDescendantOf(this)) return false;
    // The cut has to come first, since InsertChildBefore asserts that the node has no parent.
    if (mParent) mParent->CutChild(this);
    if (parent) parent->InsertChildBefore(this, nullptr);
    return true;
}

void SceneNode::InsertChildBefore(SceneNode* child, SceneNode* before) {
    PLASTIVOX_ASSERT(child && !child->mParent && !child->mPrevious && !child->mNext,
                     "SceneNode::InsertChildBefore(): cannot insert an item already connected elsewhere");
    PLASTIVOX_ASSERT(!before || before->mParent == this,
                     "SceneNode::InsertChildBefore(): cannot insert before an item which is not a part of the list");
    child->mParent = this;
    if (!before) {
        child->mPrevious = mLastChild;
        if (mLastChild) mLastChild->mNext = child;
        else mFirstChild = child;
        mLastChild = child;
        return;
    }
    // Inserting B before C in the list A, C links B to both neighbours, then A forward to B and C
    // back to B. Without an A, B becomes the first child.
    child->mNext = before;
    child->mPrevious = before->mPrevious;
    if (before->mPrevious) before->mPrevious->mNext = child;
    else mFirstChild = child;
    before->mPrevious = child;
}

void SceneNode::CutChild(SceneNode* child) {
    PLASTIVOX_ASSERT(child && child->mParent == this,
                     "SceneNode::CutChild(): cannot cut out an item which is not a part of the list");
    if (child->mPrevious) child->mPrevious->mNext = child->mNext;
    else mFirstChild = child->mNext;
    if (child->mNext) child->mNext->mPrevious = child->mPrevious;
    else mLastChild = child->mPrevious;
    // InsertChildBefore asserts that these links are null, so a cut node can be inserted again.
    child->mParent = nullptr;
    child->mPrevious = nullptr;
    child->mNext = nullptr;
}

void SceneNode::MoveChildBefore(SceneNode* child, SceneNode* before) {
    // Cutting first would leave `before` without a parent, and the insertion would then fail its
    // assertion.
    if (child == before) return;
    CutChild(child);
    InsertChildBefore(child, before);
}

void SceneNode::SetTransformation(const Matrix4& transformation) {
    if (mIsRoot) return;
    mTransformation = transformation;
}

Matrix4 SceneNode::AbsoluteTransformation() const {
    if (!mParent) return mTransformation;
    // Recurses to the topmost node: for a chain R, A, B the result is R * A * B.
    return mParent->AbsoluteTransformation() * mTransformation;
}

}  // namespace Plastivox
