// FramebufferGLTest.cpp: multiple render targets in float formats with per-draw-buffer clears
// and blending, as the transparency pass draws.
#include <epoxy/gl.h>

#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Framebuffer.h"
#include "Core/GLState.h"
#include "Core/GLStateGuard.h"
#include "Core/Mesh.h"
#include "Core/Renderbuffer.h"
#include "Core/Shader.h"
#include "Core/ShaderProgram.h"
#include "Core/Texture2D.h"
#include "Support/GLFixture.h"

namespace Plastivox {
namespace {

static_assert(!std::is_copy_constructible_v<Framebuffer>);
static_assert(std::is_nothrow_move_constructible_v<Framebuffer>);
static_assert(!std::is_convertible_v<NoCreateTag, Renderbuffer>);

// A triangle covering the whole target, from the vertex index alone.
constexpr const char* kFullScreenVertex = R"(#version 460 core
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Two outputs: an HDR colour (values above 1 must survive in RGBA16F) and a single channel.
constexpr const char* kTwoTargetFragment = R"(#version 460 core
layout(location = 0) out vec4 color;
layout(location = 1) out float coverage;
void main() {
    color = vec4(0.25, 0.5, 2.0, 1.0);
    coverage = 0.25;
}
)";

class FramebufferGLTest : public Test::GLFixture {};

TEST_F(FramebufferGLTest, TwoFloatTargetsBlendedPerDrawBuffer) {
    const Vector2i size{4, 4};
    Texture2D color, coverage;
    color.SetStorage(1, TextureFormat::RGBA16F, size);
    coverage.SetStorage(1, TextureFormat::R16F, size);
    Renderbuffer depthStencil;
    depthStencil.SetStorage(TextureFormat::Depth24Stencil8, size);
    Framebuffer framebuffer{size};
    framebuffer.AttachTexture(FramebufferAttachment::Color(0), color, 0)
        .AttachTexture(FramebufferAttachment::Color(1), coverage, 0)
        .AttachRenderbuffer(FramebufferAttachment::DepthStencil(), depthStencil)
        .MapForDraw({0, 1});
    ASSERT_TRUE(framebuffer.IsComplete()) << std::hex << framebuffer.Status();

    Shader vert{ShaderStage::Vertex}, frag{ShaderStage::Fragment};
    vert.AddSource(kFullScreenVertex);
    frag.AddSource(kTwoTargetFragment);
    Shader::CompileOrAbort({vert, frag});
    ShaderProgram program;
    program.AttachShaders({vert, frag}).LinkOrAbort();
    Mesh triangle;
    triangle.SetCount(3);

    framebuffer.Bind();
    framebuffer.ClearColor(0, Color4{0.0f}).ClearColor(1, Color4{1.0f}).ClearDepthStencil(1.0f, 0);
    {
        GLStateGuard guard{GLState::Blend | GLState::Depth};
        GLState::Disable(GLFeature::DepthTest);
        GLState::Enable(GLFeature::Blending);
        // Buffer 0 accumulates, buffer 1 multiplies by one minus the source.
        GLState::SetBlendFunction(0, BlendFunction::One, BlendFunction::One);
        GLState::SetBlendFunction(1, BlendFunction::Zero, BlendFunction::OneMinusSourceColor);
        program.Draw(triangle);
        program.Draw(triangle);
    }
    EXPECT_FALSE(GLState::IsEnabled(GLFeature::Blending));

    framebuffer.MapForRead(0);
    const std::vector<Vector4> colors = framebuffer.Read<Vector4>({0, 0}, size, PixelFormat::RGBA, PixelType::Float);
    framebuffer.MapForRead(1);
    const std::vector<float> coverages = framebuffer.Read<float>({0, 0}, size, PixelFormat::Red, PixelType::Float);
    ASSERT_EQ(colors.size(), 16u);
    ASSERT_EQ(coverages.size(), 16u);
    for (std::size_t i = 0; i != 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(colors[i], Vector4(0.5f, 1.0f, 4.0f, 2.0f));
        EXPECT_EQ(coverages[i], 0.75f * 0.75f);
    }
}

TEST_F(FramebufferGLTest, DrawsIntoACubeMapFaceAndA3DSlice) {
    CubeMapTexture cube;
    cube.SetStorage(1, TextureFormat::RGBA16F, {2, 2});
    Texture3D volume;
    volume.SetStorage(1, TextureFormat::RGBA16F, {2, 2, 2});
    Framebuffer framebuffer{{2, 2}};
    framebuffer.AttachCubeMapTexture(FramebufferAttachment::Color(0), cube, CubeMapCoordinate::NegativeY, 0)
        .AttachTextureLayer(FramebufferAttachment::Color(1), volume, 0, 1)
        .MapForDraw({0, 1});
    ASSERT_TRUE(framebuffer.IsComplete()) << std::hex << framebuffer.Status();
    framebuffer.ClearColor(0, Color4{0.5f, 1.5f, 2.5f, 1.0f}).ClearColor(1, Color4{3.0f});

    const std::vector<float> face = cube.Image<float>(CubeMapCoordinate::NegativeY, 0, PixelFormat::RGBA, PixelType::Float);
    EXPECT_EQ(face[0], 0.5f);
    EXPECT_EQ(face[1], 1.5f);
    EXPECT_EQ(face[2], 2.5f);
    const std::vector<float> slices = volume.Image<float>(0, PixelFormat::RGBA, PixelType::Float);
    ASSERT_EQ(slices.size(), 2u * 2u * 2u * 4u);
    EXPECT_EQ(slices[0], 0.0f) << "slice 0 is not attached";
    EXPECT_EQ(slices[16], 3.0f) << "slice 1 is";
}

}  // namespace
}  // namespace Plastivox
