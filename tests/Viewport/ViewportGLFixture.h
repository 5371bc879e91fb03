// ViewportGLFixture.h: a GL test fixture with a fresh scene holding one camera, a viewport over
// it and read-backs of the viewport's targets.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Core/GLFormats.h"
#include "Core/Math.h"
#include "Core/Texture2D.h"
#include <filesystem>
#include <fstream>
#include <string>

#include "Items/CameraItem.h"
#include "Items/MeshItem.h"
#include "Items/PBRMaterialItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Support/GLFixture.h"
#include "Support/TestFiles.h"
#include "Viewport.h"

namespace Plastivox::ViewportGLTest {

// Gives each viewport test a new scene with one camera, a 64 x 64 viewport and helpers to fill the
// scene and read the result. Helpers register items and set their attributes, Frame processes
// pending changes and draws, and the read-backs then fetch the viewport's textures as floats.
// Reading before Frame does not show the latest edits. Teardown releases the viewport and the
// scene before the GL context.
constexpr int Size = 64;

// Pixels of a target, rows bottom-up: At(0, 0) is the bottom-left pixel.
template <typename T>
struct Image {
    // Inside this struct the member hides the constant Size, so At uses the width of the texture
    // that was read.
    Vector2i Size{0};
    std::vector<T> Pixels;
    // There is no range check. In an image 64 wide, At(2, 3) reads element 3 * 64 + 2 = 194.
    const T& At(int x, int y) const { return Pixels[std::size_t(y) * std::size_t(Size.x) + std::size_t(x)]; }
};

inline Image<Vector4> ReadRGBA(const Texture2D& texture) {
    return {texture.ImageSize(0), texture.Image<Vector4>(0, PixelFormat::RGBA, PixelType::Float)};
}

inline Image<float> ReadRed(const Texture2D& texture) {
    return {texture.ImageSize(0), texture.Image<float>(0, PixelFormat::Red, PixelType::Float)};
}

class ViewportGLTest : public Test::GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        // A fatal failure in the base only leaves the base's own SetUp, so it has to be checked
        // here before anything uses the context.
        if (HasFatalFailure()) return;
        Registry::NewScene("World");
        Camera = new CameraItem(Registry::SceneRoot, "Camera", 90.0f, 1.0f, 0.1f, 1000.0f);
        Registry::AddItem(Camera, true);
        View = std::make_unique<Viewport>(Camera, nullptr, Range2D{Vector2{0.0f}, Vector2{float(Size)}},
                                          Color4{31.0f / 255.0f, 31.0f / 255.0f, 31.0f / 255.0f, 1.0f});
        MainViewport = View.get();
        // Looking down -Z from (0, 0, 5).
        LookFrom(Vector3{0.0f, 0.0f, 5.0f});
    }
    // Items and the viewport go while the context is still current.
    void TearDown() override {
        // The global pointer is cleared first so that it never refers to a destroyed viewport. The
        // viewport goes before the scene whose camera it was given.
        MainViewport = nullptr;
        View.reset();
        Registry::NewScene("World");
        GLFixture::TearDown();
    }

    void LookFrom(const Vector3& position) {
        auto& attributes = Camera->Attributes();
        attributes.Get(SceneItem::PositionXKey).Set<Float>(position.x);
        attributes.Get(SceneItem::PositionYKey).Set<Float>(position.y);
        attributes.Get(SceneItem::PositionZKey).Set<Float>(position.z);
        // The rotation is reset too, so an earlier turn of the camera does not survive the call.
        for (const AttributeKey& key : {SceneItem::RotationHKey, SceneItem::RotationPKey, SceneItem::RotationBKey}) {
            attributes.Get(key).Set<Float>(0.0f);
        }
    }

    // The frame loop's order: process the changes, draw, lower the flag.
    void Frame() {
        // With no change pending this step is skipped and the frame is simply drawn again.
        if (SceneChanged) Registry::ProcessChanges();
        View->Draw();
        SceneChanged = false;
    }

    // The object is a built-in name such as "/Cube" or a path from WriteObj. The mesh is
    // registered under the root first and moved only if a parent is given.
    MeshItem* AddMesh(const std::string& object, SceneItem* parent = nullptr) {
        auto* mesh = new MeshItem(Registry::SceneRoot, "Mesh");
        Registry::AddItem(mesh, true);
        if (parent) Registry::Reparent(mesh, parent);
        TFile file = mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>();
        file.Path = object;
        mesh->Attributes().Get(MeshItem::ObjectKey).Set<File>(file);
        return mesh;
    }

    // The default transmittance of 0 makes the material opaque; 0.5 lets half the background
    // through.
    PBRMaterialItem* AddMaterial(const Color3& albedo, float transmittance = 0.0f) {
        auto* material = new PBRMaterialItem(Registry::SceneRoot, "Material");
        Registry::AddItem(material, true);
        material->Attributes().Get(PBRMaterialItem::AlbedoKey).Set<ColorRgb>(albedo);
        material->Attributes().Get(PBRMaterialItem::TransmittanceKey).Set<Float>(transmittance);
        return material;
    }

    static void Assign(MeshItem* mesh, MaterialItem* material) { Registry::AssignMaterial(mesh->Id, material->Id); }

    // The position is relative to the parent: a child at x = 4 under a parent at x = -2 stands at
    // x = 2.
    static void Place(SceneItem* item, const Vector3& position) {
        item->Attributes().Get(SceneItem::PositionXKey).Set<Float>(position.x);
        item->Attributes().Get(SceneItem::PositionYKey).Set<Float>(position.y);
        item->Attributes().Get(SceneItem::PositionZKey).Set<Float>(position.z);
    }

    // An OBJ file with the given body in the test's scratch directory.
    std::string WriteObj(const std::string& name, const std::string& body) {
        if (Scratch.empty()) Scratch = Plastivox::Test::ScratchDirectory();
        const std::string path = (Scratch / (name + ".obj")).string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a mesh loads it. A repeated name overwrites the earlier file.
        std::ofstream{path} << body;
        return path;
    }

    // A unit quad in the plane z = 0 around the origin (-s..s), facing +Z, with file normals n.
    static std::string QuadObj(float s, const Vector3& n) {
        // The corners run counter-clockwise seen from +Z, which fixes the geometric normal
        // whatever n is. The side is 2 * s, so s = 0.5 gives a quad 1 unit wide.
        return "v " + std::to_string(-s) + " " + std::to_string(-s) + " 0\n" + "v " + std::to_string(s) + " " +
               std::to_string(-s) + " 0\n" + "v " + std::to_string(s) + " " + std::to_string(s) + " 0\n" + "v " +
               std::to_string(-s) + " " + std::to_string(s) + " 0\n" + "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n" + "vn " +
               std::to_string(n.x) + " " + std::to_string(n.y) + " " + std::to_string(n.z) + "\n" +
               "f 1/1/1 2/2/1 3/3/1 4/4/1\n";
    }

    // Each call reads back the whole texture for one pixel; loops should call ReadRGBA once and
    // index the image.
    Vector4 Output(int x, int y) const { return ReadRGBA(View->mOutputTexture).At(x, y); }
    Vector4 SceneColor(int x, int y) const { return ReadRGBA(View->mSceneTexture).At(x, y); }
    float Depth(int x, int y) const { return ReadRed(View->mDepthTexture).At(x, y); }

    // Belongs to the current scene. A test that calls Registry::NewScene must create a new camera
    // and viewport before the next Frame.
    CameraItem* Camera = nullptr;
    std::unique_ptr<Viewport> View;
    std::filesystem::path Scratch;
};

}  // namespace Plastivox::ViewportGLTest
