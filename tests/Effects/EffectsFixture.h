// EffectsFixture.h: a fixture with a fresh scene for every effect and stack test, meshes loaded
// from the built-in primitives, and a test effect whose displacement and call counts a test
// controls.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Effects/DeformContext.h"
#include "Effects/DeformEffect.h"
#include "Effects/DeformStack.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Items/Units.h"
#include "Items/Scene.h"
#include "Tools/ToolManager.h"

namespace Plastivox::Test {

// Displaces by Function(position); counts its calls.
class TestEffect : public DeformEffect {
public:
    // The function must not be empty: Deform calls it unconditionally, and an empty std::function
    // throws std::bad_function_call.
    TestEffect(Scene* scene, std::string name, std::function<Vector3(const Vector3&)> function)
        : DeformEffect(scene, std::move(name), "TestEffect"), Function{std::move(function)} {}

    void Start() override { ++Starts; }
    // Overwrites the displacement instead of adding to it, so the result depends on the position
    // alone and not on what the context held before.
    void Deform(DeformContext& context) override {
        ++Deforms;
        *context.Displacement = Function(*context.Position);
    }
    void Finish() override { ++Finishes; }
    void ResizeVertexData(std::size_t count) override { VertexCount = count; }

    std::function<Vector3(const Vector3&)> Function;
    int Starts = 0;
    int Finishes = 0;
    // Atomic, unlike the two counters above, so that Deform calls made from several threads at
    // once would still be counted exactly.
    std::atomic<int> Deforms{0};
    std::size_t VertexCount = 0;
};

class EffectsTest : public ::testing::Test {
protected:
    // The registry and the tool state are global, so they are reset on both sides of a test:
    // nothing is inherited from an earlier one and nothing is left for the next.
    void SetUp() override { mReset(); }
    void TearDown() override { mReset(); }

    Scene* Root() { return Registry::SceneRoot; }

    // A registered mesh built from a primitive ("/Cube": 24 vertices at +-1), processed once.
    MeshItem* AddMesh(const std::string& object = "/Cube", const std::string& name = "Mesh") {
        auto* mesh = new MeshItem(Root(), name);
        // The path is written before the item is registered, so the single ProcessChanges call
        // below already sees it.
        mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>().Path = object;
        Registry::AddItem(mesh, false);
        Registry::ProcessChanges();
        return mesh;
    }

    // Does not process changes; a test that needs the deformed result calls ProcessChanges once
    // its effects are in place.
    DeformStack* AddStack(MeshItem* mesh) {
        auto* stack = new DeformStack(Root(), "Deform Stack");
        Registry::AddItem(stack, false);
        EXPECT_TRUE(Registry::Reparent(stack, mesh));
        return stack;
    }

    template <typename Effect, typename... Args>
    Effect* AddEffect(DeformStack* stack, Args&&... args) {
        auto* effect = new Effect(Root(), std::forward<Args>(args)...);
        Registry::AddItem(effect, false);
        // With a null stack the effect is registered but not reparented, which gives a test an
        // effect outside any stack.
        if (stack) {
            EXPECT_TRUE(Registry::Reparent(effect, stack));
        }
        return effect;
    }

    TestEffect* AddTestEffect(DeformStack* stack, std::function<Vector3(const Vector3&)> function) {
        return AddEffect<TestEffect>(stack, "Test", std::move(function));
    }

    static std::span<const Vector3> Rest(MeshItem* mesh) {
        return mesh->Attributes().Get(MeshItem::VertexPositionsKey).Get<MeshPropertyView3>();
    }
    static MeshProperty3& Deformed(MeshItem* mesh) {
        return mesh->Attributes().Get(MeshItem::DeformedVertexPositionsKey).Value.Get<MeshProperty3>();
    }
    // Only writes the value. Several attributes can be set in a row before one ProcessChanges call
    // takes them in.
    static void SetFloat(SceneItem* item, const AttributeKey& key, float value) {
        item->Attributes().Get(key).Set<Float>(value);
    }

private:
    void mReset() {
        ToolMap.clear();
        ActiveToolId = 0;
        DefaultToolId = 0;
        Registry::NewScene("World");
        Registry::ProcessChanges();
        // Cleared last, so that a change flag raised by building the new scene does not reach the
        // test.
        SceneChanged = false;
    }
};

}  // namespace Plastivox::Test
