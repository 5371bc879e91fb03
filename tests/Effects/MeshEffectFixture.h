// MeshEffectFixture.h: a fixture for effect tests that run through the whole model: a fresh
// scene, meshes written as small OBJ files, a deform stack under them, effects and reference
// nulls, and the change processing that evaluates them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Animation/AnimationPlayerController.h"
#include "Core/Math.h"
#include "Effects/DeformEffect.h"
#include "Effects/DeformStack.h"
#include "Items/MeshItem.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Support/TestFiles.h"

namespace Plastivox::EffectTest {

struct Face {
    std::uint32_t A, B, C;
};

class MeshEffectTest : public ::testing::Test {
protected:
    void SetUp() override { mReset(); }
    void TearDown() override { mReset(); }

    // A registered and loaded mesh made of these vertices and triangles (zero-based indices).
    MeshItem* AddMesh(const std::vector<Vector3>& vertices, const std::vector<Face>& faces = {},
                      const std::string& name = "Mesh") {
        auto* mesh = new MeshItem(Registry::SceneRoot, name);
        Registry::AddItem(mesh, false);
        Load(*mesh, vertices, faces);
        return mesh;
    }

    // Replaces the mesh's "Object" with another file and processes the change.
    void Load(MeshItem& mesh, const std::vector<Vector3>& vertices, const std::vector<Face>& faces) {
        const std::filesystem::path path = mScratch() / ("mesh" + std::to_string(mFileCount++) + ".obj");
        {
            std::ofstream out{path};
            out.precision(9);
            for (const Vector3& v : vertices) out << "v " << v.x << ' ' << v.y << ' ' << v.z << '\n';
            for (const Face& f : faces) out << "f " << f.A + 1 << ' ' << f.B + 1 << ' ' << f.C + 1 << '\n';
        }
        TFile file = mesh.Attributes().Get(MeshItem::ObjectKey).Get<File>();
        file.Path = path.string();
        mesh.Attributes().Get(MeshItem::ObjectKey).Set<File>(file);
        Registry::ProcessChanges();
    }

    DeformStack* AddStack(MeshItem* mesh) {
        auto* stack = new DeformStack(Registry::SceneRoot, "Deform Stack");
        Registry::AddItem(stack, false);
        EXPECT_TRUE(Registry::Reparent(stack, mesh));
        Registry::ProcessChanges();
        return stack;
    }

    template <typename Effect>
    Effect* AddEffect(DeformStack* stack, const std::string& name = "Effect") {
        auto* effect = new Effect(Registry::SceneRoot, name);
        Registry::AddItem(effect, false);
        EXPECT_TRUE(Registry::Reparent(effect, stack));
        Registry::ProcessChanges();
        return effect;
    }

    // A registered null at a position, made the effect's "ReferenceItem".
    NullItem* AddReference(DeformEffect* effect, const Vector3& position) {
        auto* null = new NullItem(Registry::SceneRoot, "Ref", Color4{0.5f, 1.0f, 0.5f, 0.75f}, Color4{1.0f});
        Registry::AddItem(null, false);
        Place(*null, position);
        Attribute& record = effect->Attributes().Get(DeformEffect::ReferenceItemKey);
        record.Set<ItemId>(null->Id);
        // As the attribute editor does: the null's changes then reach the effect.
        Registry::AddReference(null->Id, &record);
        Registry::ProcessChanges();
        return null;
    }

    static void Place(SceneItem& item, const Vector3& position) {
        item.Attributes().Get(SceneItem::PositionXKey).Set<Float>(position.x);
        item.Attributes().Get(SceneItem::PositionYKey).Set<Float>(position.y);
        item.Attributes().Get(SceneItem::PositionZKey).Set<Float>(position.z);
        Registry::ProcessChanges();
    }

    static void Scale(SceneItem& item, const Vector3& scale) {
        item.Attributes().Get(SceneItem::ScaleXKey).Set<Float>(scale.x);
        item.Attributes().Get(SceneItem::ScaleYKey).Set<Float>(scale.y);
        item.Attributes().Get(SceneItem::ScaleZKey).Set<Float>(scale.z);
        Registry::ProcessChanges();
    }

    // Writes a Float attribute and processes the change (the effect queues its stack and mesh).
    static void SetFloat(SceneItem& item, const AttributeKey& key, float value) {
        item.Attributes().Get(key).Set<Float>(value);
        Registry::ProcessChanges();
    }

    // The mesh's deformed positions after the last processing.
    static std::vector<Vector3> Deformed(const MeshItem& mesh) {
        const std::span<const Vector3> positions = mesh.DeformedPositions();
        return {positions.begin(), positions.end()};
    }

    static void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance, const std::string& what) {
        EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " x";
        EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " y";
        EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " z";
    }

    static bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

private:
    std::filesystem::path mScratch() {
        if (mScratchDirectory.empty()) mScratchDirectory = Plastivox::Test::ScratchDirectory();
        return mScratchDirectory;
    }

    void mReset() {
        Registry::NewScene("World");
        Registry::ProcessChanges();
        SceneChanged = false;
        AnimationPlayerController& player = GetAnimationPlayerController();
        player.SetCurrentFrame(0);
        player.SetPlaybackFps(30);
        player.SetFrameChanged(false);
    }

    std::filesystem::path mScratchDirectory;
    int mFileCount = 0;
};

}  // namespace Plastivox::EffectTest
