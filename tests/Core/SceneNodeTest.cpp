/*
 * Builds small trees under a stack-allocated root and checks that reparenting keeps siblings in
 * order and refuses cycles, and that a node's absolute matrix combines those of its ancestors.
 */
#include <gtest/gtest.h>

#include "Core/SceneNode.h"

using namespace Plastivox;

TEST(SceneNodeTest, ChildrenKeepInsertionOrderAndRefuseCycles) {
    SceneNode root{SceneNode::RootTag{}};
    auto* a = new SceneNode{&root};
    auto* b = new SceneNode{&root};
    auto* c = new SceneNode{a};
    EXPECT_EQ(root.FirstChild(), a);
    EXPECT_EQ(a->NextSibling(), b);
    EXPECT_FALSE(a->SetParent(c));      // c lies below a
    EXPECT_FALSE(root.SetParent(a));    // roots stay roots
    EXPECT_TRUE(c->SetParent(&root));   // appended at the end
    EXPECT_EQ(root.LastChild(), c);
    // The order goes from a, b, c to c, a, b.
    root.MoveChildBefore(c, a);
    EXPECT_EQ(root.FirstChild(), c);
}

TEST(SceneNodeTest, AbsoluteTransformationComposesFromTheRoot) {
    SceneNode root{SceneNode::RootTag{}};
    root.SetTransformation(Matrix4{2.0f});  // ignored on a root
    auto* a = new SceneNode{&root};
    auto* b = new SceneNode{a};
    Matrix4 ta{1.0f}, tb{1.0f};
    ta[3] = Vector4{1, 0, 0, 1};
    tb[3] = Vector4{0, 2, 0, 1};
    a->SetTransformation(ta);
    b->SetTransformation(tb);
    // The two translations add up to (1, 2, 0); a root matrix of 2 taking part would change that.
    EXPECT_EQ(b->AbsoluteTransformation()[3], Vector4(1, 2, 0, 1));
    EXPECT_EQ(root.Transformation(), Matrix4{1.0f});
}
