// ViewportGLFixture.h: a GL test fixture with a fresh scene holding one camera, a viewport over
// it and read-backs of the viewport's targets.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Core/GLFormats.h"
#include "Core/Math.h"
#include "Core/Texture2D.h"
#include "Items/CameraItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Support/GLFixture.h"
#include "Viewport.h"

namespace Plastivox::ViewportGLTest {

constexpr int Size = 64;

// Pixels of a target, rows bottom-up: At(0, 0) is the bottom-left pixel.
template <typename T>
struct Image {
    Vector2i Size{0};
    std::vector<T> Pixels;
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
        for (const AttributeKey& key : {SceneItem::RotationHKey, SceneItem::RotationPKey, SceneItem::RotationBKey}) {
            attributes.Get(key).Set<Float>(0.0f);
        }
    }

    // The frame loop's order: process the changes, draw, lower the flag.
    void Frame() {
        if (SceneChanged) Registry::ProcessChanges();
        View->Draw();
        SceneChanged = false;
    }

    CameraItem* Camera = nullptr;
    std::unique_ptr<Viewport> View;
};

}  // namespace Plastivox::ViewportGLTest
