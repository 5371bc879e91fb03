// ItemGLFixture.h: a GL test fixture with a fresh scene, a transparent-pass viewport and helpers
// to draw items into an offscreen target and find where points land on it.
#pragma once

#include <cmath>

#include <gtest/gtest.h>

#include "Core/Math.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Items/SceneItem.h"
#include "Support/GLFixture.h"
#include "Support/OffscreenTarget.h"
#include "Viewport.h"

namespace Plastivox::ItemGLTest {

using Test::OffscreenTarget;
using Test::PixelImage;
using Test::Rgba8;

constexpr int Size = 64;

class ItemGLTest : public Test::GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        if (HasFatalFailure()) return;
        Registry::NewScene("World");
        Registry::ProcessChanges();
        View.ViewportPass = 1;
        View.Resize(Range2D{Vector2{0.0f}, Vector2{float(Size)}});
    }
    // The items' GL objects go while the context is still current.
    void TearDown() override {
        Registry::NewScene("World");
        GLFixture::TearDown();
    }

    Scene* Root() { return Registry::SceneRoot; }

    // The pixel a point lands on.
    glm::ivec2 PixelOf(const Vector3& point) const {
        const Vector3 ndc = Math::TransformPoint(Projection * Camera, point);
        return {int(std::floor((ndc.x + 1.0f) * 0.5f * Size)), int(std::floor((ndc.y + 1.0f) * 0.5f * Size))};
    }

    Viewport View{NoCreate};
    // Looking down -Z from (0, 0, 2); a half-pixel off the origin, so that lines through the
    // origin run through pixel centres rather than along pixel edges.
    Matrix4 Projection = Math::PerspectiveProjection(Deg{90.0f}, 1.0f, 0.1f, 100.0f);
    Matrix4 Camera = Math::Inverted(Math::Translation({-1.0f / 32.0f, -1.0f / 32.0f, 2.0f}));
};

inline bool Lit(const Test::Rgba8& pixel) { return pixel.r != 0 || pixel.g != 0 || pixel.b != 0 || pixel.a != 0; }
inline bool Lit(const Vector4& pixel) { return pixel != Vector4{0.0f}; }

}  // namespace Plastivox::ItemGLTest
