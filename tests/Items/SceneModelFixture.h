// SceneModelFixture.h: a small concrete item class and a fixture that gives every test a fresh
// scene, empty undo stacks and no tools.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Items/SceneItem.h"
#include "Items/Undo.h"
#include "Support/FakeTool.h"
#include "Tools/ToolManager.h"

namespace Plastivox::SceneTest {

// Records its updates in a shared log; parents, deletion and the box are configurable.
class TestItem : public SceneItem {
public:
    static constexpr AttributeKey TargetKey{"Target"};

    TestItem(Scene* scene, std::string name, std::vector<std::uint64_t>* log = nullptr, ItemKind kind = ItemKind::Null)
        : SceneItem(scene, std::move(name), "TestItem"), mLog{log}, mKind{kind} {
        mAttributes.Add(TargetKey, Attribute(ItemId{0}));
    }

    ItemKind Kind() const override { return mKind; }
    bool AcceptParent(AbstractItem* oldParent, AbstractItem* newParent) override {
        ++AcceptCalls;
        return AcceptsParent ? AcceptsParent(oldParent, newParent) : true;
    }
    bool CanDelete() const override { return Deletable; }
    Range3D GetBoundingBox() const override { return Box; }
    void Update() override {
        ++Updates;
        if (mLog) mLog->push_back(Id);
        if (OnUpdate) OnUpdate(*this);
    }

    Attribute& Get(const AttributeKey& key) { return mAttributes.Get(key); }
    float& FloatOf(const AttributeKey& key) { return mAttributes.Get(key).Get<Float>(); }

    std::function<bool(AbstractItem*, AbstractItem*)> AcceptsParent;
    std::function<void(TestItem&)> OnUpdate;
    bool Deletable = true;
    Range3D Box;
    int Updates = 0;
    int AcceptCalls = 0;

private:
    std::vector<std::uint64_t>* mLog;
    ItemKind mKind;
};

// A tool that counts the notifications it gets.
using CountingTool = FakeTool;

class SceneModelTest : public ::testing::Test {
protected:
    void SetUp() override { mReset(); }
    void TearDown() override { mReset(); }

    Scene* Root() { return Registry::SceneRoot; }

    // Constructed under the root and registered (named uniquely).
    TestItem* AddItem(const std::string& name, SceneItem* parent = nullptr) {
        auto* item = new TestItem(Root(), name, &UpdateLog);
        Registry::AddItem(item, false);
        if (parent) Registry::Reparent(item, parent);
        return item;
    }

    std::vector<std::uint64_t> UpdateLog;

private:
    void mReset() {
        ToolMap.clear();
        ActiveToolId = 0;
        DefaultToolId = 0;
        UndoStack.clear();
        RedoStack.clear();
        Registry::NewScene("World");
        Registry::ProcessChanges();
        SceneChanged = false;
    }
};

}  // namespace Plastivox::SceneTest
