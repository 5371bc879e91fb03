// ShaderProgramGLTest.cpp: programs built from resources and strings draw what their GLSL
// says, uniforms reach them by location and by name, and compile and link failures stop the
// program with the assertion naming the caller's file and line.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <type_traits>

#include <gtest/gtest.h>

#include "Core/Buffer.h"
#include "Core/GLState.h"
#include "Core/Texture2D.h"
#include "Core/Mesh.h"
#include "Core/Shader.h"
#include "Core/ShaderProgram.h"
#include "Support/GLFixture.h"
#include "Support/OffscreenTarget.h"

namespace Plastivox {
namespace {

using Test::OffscreenTarget;
using Test::PixelImage;
using Test::Rgba8;

// Programs can be moved but not copied, and shaders cannot be copy-assigned.
static_assert(!std::is_copy_constructible_v<ShaderProgram>);
static_assert(!std::is_copy_assignable_v<Shader>);
static_assert(std::is_nothrow_move_constructible_v<ShaderProgram>);
// The tag must be spelled out in a constructor call; passing it where a program or shader is
// expected must not convert silently.
static_assert(!std::is_convertible_v<NoCreateTag, ShaderProgram>);
static_assert(!std::is_convertible_v<NoCreateTag, Shader>);

// Passes positions through as clip coordinates. It is the valid half of each failing pair below,
// so an expected failure can only come from the fragment shader or from linking.
constexpr const char* kVertex = R"(#version 460 core
layout(location = 0) in vec3 position;
void main() { gl_Position = vec4(position, 1.0); }
)";

constexpr const char* kFragment = R"(#version 460 core
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// A missing semicolon.
constexpr const char* kBrokenFragment = R"(#version 460 core
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0) }
)";

// Compiles, but calls a function nothing defines: only the linker notices.
constexpr const char* kUnresolvedFragment = R"(#version 460 core
layout(location = 0) out vec4 fragColor;
vec4 shade();
void main() { fragColor = shade(); }
)";

class ShaderProgramGLTest : public Test::GLFixture {};

// The program of the test resources, built the way program classes build theirs.
struct TestTriangleProgram : ShaderProgram {
    // The order matters: sources are added before compiling, and linking comes after compiling and
    // attaching. Each failure aborts, so a constructed object is always a linked program.
    TestTriangleProgram() {
        Shader vert{ShaderStage::Vertex};
        Shader frag{ShaderStage::Fragment};
        vert.AddResource("Shaders", "Shaders/TestTriangle.vert");
        frag.AddResource("Shaders", "Shaders/TestTriangle.frag");
        Shader::CompileOrAbort({vert, frag});
        AttachShaders({vert, frag});
        LinkOrAbort();
    }
};

struct ColoredVertex {
    Vector3 Position;
    Color3 Color;
};

TEST_F(ShaderProgramGLTest, ResourceTriangleDrawsInsideAndLeavesCornersClear) {
    OffscreenTarget target{{64, 64}};
    TestTriangleProgram program;
    // A triangle around the centre, well away from the corners; offset (0.25, 0) moves it right.
    const ColoredVertex vertices[] = {{{-0.75f, -0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}},
                                      {{0.25f, -0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}},
                                      {{-0.25f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}}};
    Buffer buffer;
    buffer.SetData(std::span<const ColoredVertex>{vertices});
    Mesh mesh;
    // Both attributes read the same interleaved buffer, with the vertex size as stride and
    // offsetof giving each start. Locations 0 and 2 have to match the inputs of the resource's
    // vertex shader.
    mesh.AddVertexBuffer(buffer, 0, sizeof(ColoredVertex),
                         {{0, 3, VertexType::Float, offsetof(ColoredVertex, Position)},
                          {2, 3, VertexType::Float, offsetof(ColoredVertex, Color)}})
        .SetCount(3);
    // An unknown name yields -1 instead of aborting, so this assertion stops the test before a
    // tint that the linker dropped could spoil the colour checks.
    ASSERT_NE(program.UniformLocation("tint"), -1);
    EXPECT_EQ(program.UniformLocation("notAUniform"), -1);
    // Location 0 takes the offset and the name lookup takes the tint, so one draw exercises both
    // ways of setting a uniform.
    program.SetUniform(0, Vector2{0.25f, 0.0f}).SetUniform("tint", Vector3{1.0f, 1.0f, 0.0f});

    target.Clear();
    program.Draw(mesh);
    const PixelImage<Rgba8> image = target.ReadRGBA8();

    // Colour (1, 0.5, 0) tinted by (1, 1, 0); 0.5 becomes 127 or 128 depending on rounding.
    const Rgba8 centre = image.At(32, 32);
    // This pixel also depends on the offset. Its centre lies at about (0.016, 0.016), where the
    // unmoved triangle's right edge is at x = -0.008, just short of it; after the move that edge
    // is at 0.242 and the pixel is covered.
    EXPECT_EQ(centre.r, 255);
    EXPECT_NEAR(centre.g, 128, 1);
    EXPECT_EQ(centre.b, 0);
    EXPECT_EQ(centre.a, 255);
    for (const auto& corner : {Vector2i{0, 0}, Vector2i{63, 0}, Vector2i{0, 63}, Vector2i{63, 63}}) {
        SCOPED_TRACE(testing::Message() << "corner " << corner.x << "," << corner.y);
        EXPECT_EQ(image.At(corner.x, corner.y), Rgba8(0, 0, 0, 0));
    }
    // The offset moved the triangle right: its left tip (x = -0.5 after the move) is covered,
    // the untouched one (x = -0.75) is not.
    EXPECT_EQ(image.At(18, 20).a, 255);
    EXPECT_EQ(image.At(9, 20).a, 0);
}

TEST_F(ShaderProgramGLTest, CompileErrorDiesNamingTheCallersLine) {
    // The lambda keeps the body out of the macro's arguments, where the commas inside braces would
    // split it. EXPECT_DEATH runs the call in a child process, so the abort does not end the test
    // run.
    const auto compile = [] {
        Shader vert{ShaderStage::Vertex};
        Shader frag{ShaderStage::Fragment};
        vert.AddSource(kVertex);
        frag.AddSource(kBrokenFragment);
        Shader::CompileOrAbort({vert, frag});  // kCompileLine
    };
    // Counts back to the CompileOrAbort call, so no line may be inserted between that call and
    // this one.
    const int compileLine = __LINE__ - 2;
    // The group (.*\n)* skips a compiler log of any length, since its text depends on the driver.
    // The newline after the number keeps a longer line number with the same leading digits from
    // matching.
    EXPECT_DEATH(compile(), "compilation of fragment shader failed.*\n(.*\n)*Assertion GL::Shader::compile\\( \\{ vert, frag \\} \\) failed at .*ShaderProgramGLTest\\.cpp:" +
                                std::to_string(compileLine) + "\n");
}

TEST_F(ShaderProgramGLTest, SingleShaderCompileErrorDies) {
    const auto compile = [] {
        Shader frag{ShaderStage::Fragment};
        // AddSource returns the shader, so the member form can be chained. It reports its
        // assertion as compile(), without the list of shaders that the static form prints.
        frag.AddSource(kBrokenFragment).CompileOrAbort();
    };
    const int compileLine = __LINE__ - 2;
    EXPECT_DEATH(compile(), "Assertion compile\\(\\) failed at .*ShaderProgramGLTest\\.cpp:" + std::to_string(compileLine) + "\n");
}

TEST_F(ShaderProgramGLTest, LinkErrorDiesNamingTheCallersLine) {
    const auto link = [] {
        Shader vert{ShaderStage::Vertex};
        Shader frag{ShaderStage::Fragment};
        vert.AddSource(kVertex);
        frag.AddSource(kUnresolvedFragment);
        // This has to succeed, since a missing function body is no compile error; the expected
        // "linking failed" text can then come only from the link step.
        Shader::CompileOrAbort({vert, frag});
        ShaderProgram program;
        // Attaching and linking share one line so that the reported line is the one computed
        // below.
        program.AttachShaders({vert, frag}).LinkOrAbort();
    };
    const int linkLine = __LINE__ - 2;
    EXPECT_DEATH(link(), "linking failed.*\n(.*\n)*Assertion link\\(\\) failed at .*ShaderProgramGLTest\\.cpp:" +
                             std::to_string(linkLine) + "\n");
}

TEST_F(ShaderProgramGLTest, FailuresReportWithoutDyingThroughTheBoolForms) {
    Shader vert{ShaderStage::Vertex};
    Shader good{ShaderStage::Fragment};
    Shader broken{ShaderStage::Fragment};
    vert.AddSource(kVertex);
    good.AddSource(kFragment);
    broken.AddSource(kBrokenFragment);
    // Compile writes its log to stderr. Capturing it keeps the output clean and lets the test
    // check that the bool form still reports the failure.
    testing::internal::CaptureStderr();
    // One broken shader makes the result false for the whole list, even though vert is valid.
    EXPECT_FALSE(Shader::Compile({vert, broken}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("compilation of fragment shader failed"), std::string::npos);
    // vert is compiled again here, so having been in a failed list must not make it unusable.
    ASSERT_TRUE(Shader::Compile({vert, good}));
    ShaderProgram program;
    EXPECT_TRUE(program.AttachShaders({vert, good}).Link());
}

TEST_F(ShaderProgramGLTest, MissingResourceDies) {
    // The abort comes from AddResource itself, before any compile. The line is matched loosely
    // because the macro call spans several lines.
    EXPECT_DEATH(Shader{ShaderStage::Vertex}.AddResource("Shaders", "Shaders/NoSuchFile.vert"),
                 "Assertion .* failed at .*ShaderProgramGLTest\\.cpp:[0-9]+\n.*no file Shaders/NoSuchFile\\.vert in the resource group Shaders");
}

// Each invocation stores a colour in an rgba16f image and a value in a storage buffer, scaled
// by a uniform block. The blocks have no binding in the GLSL, so the program sets them by name.
constexpr const char* kCompute = R"(#version 460
layout(local_size_x = 4, local_size_y = 2) in;
layout(binding = 0, rgba16f) uniform writeonly image2D image;
layout(std430) buffer Values { uint values[]; };
layout(std140) uniform Parameters { uint scale; };
void main() {
    ivec2 texel = ivec2(gl_GlobalInvocationID.xy);
    imageStore(image, texel, vec4(float(texel.x) * 0.25, float(texel.y) * 0.5, 2.0, 1.0));
    uint index = gl_GlobalInvocationID.y * 8u + gl_GlobalInvocationID.x;
    values[index] = index * scale;
}
)";

TEST_F(ShaderProgramGLTest, ComputeWritesImageAndStorageBuffer) {
    Shader comp{ShaderStage::Compute};
    comp.AddSource(kCompute);
    Shader::CompileOrAbort({comp});
    ShaderProgram program;
    program.AttachShader(comp).LinkOrAbort();
    // Looking up the indices needs a linked program. A name that is not an active block gives
    // GL_INVALID_INDEX, which must not reach the binding calls.
    const GLuint values = program.StorageBlockIndex("Values");
    const GLuint parameters = program.UniformBlockIndex("Parameters");
    ASSERT_NE(values, GL_INVALID_INDEX);
    ASSERT_NE(parameters, GL_INVALID_INDEX);
    // These numbers have to match the BindBase calls below. Both differ from 0, the default
    // binding of a block, so a setter without effect would leave the shader without its buffers.
    program.SetStorageBlockBinding(values, 3).SetUniformBlockBinding(parameters, 2);

    Texture2D image;
    image.SetStorage(1, TextureFormat::RGBA16F, {8, 4});
    // Unit 0 and the format repeat the binding and rgba16f qualifier in the GLSL.
    image.BindImage(0, 0, ImageAccess::WriteOnly, TextureFormat::RGBA16F);
    Buffer storage;
    // A null pointer only allocates: 32 values, one for each invocation, with undefined contents
    // until the shader writes them.
    storage.SetData(nullptr, 32 * sizeof(std::uint32_t), BufferUsage::DynamicCopy);
    storage.BindBase(BufferTarget::ShaderStorage, 3);
    Buffer uniforms;
    const std::array<std::uint32_t, 4> scale{3, 0, 0, 0};  // std140 pads a block to 16 bytes
    uniforms.SetData(std::span<const std::uint32_t>{scale});
    uniforms.BindBase(BufferTarget::Uniform, 2);

    // 2 x 2 groups of 4 x 2 invocations give 8 x 4 = 32, exactly one per texel and per stored
    // value.
    program.DispatchCompute(2, 2, 1);
    // Shader writes to images and storage buffers are not ordered with later commands by
    // themselves. Without this barrier the readbacks below could return old data; the first bit
    // covers the texture read, the second the buffer read.
    GLState::MemoryBarrier(MemoryBarrierBits::TextureUpdate | MemoryBarrierBits::BufferUpdate);

    const std::vector<Vector4> texels = image.Image<Vector4>(0, PixelFormat::RGBA, PixelType::Float);
    ASSERT_EQ(texels.size(), 32u);
    // Exact comparison works because multiples of 0.25 and 0.5 this small fit a half float without
    // rounding. The 2.0 in blue also shows that values above 1 are not clamped.
    for (int y = 0; y != 4; ++y)
        for (int x = 0; x != 8; ++x)
            EXPECT_EQ(texels[std::size_t(y * 8 + x)], Vector4(float(x) * 0.25f, float(y) * 0.5f, 2.0f, 1.0f))
                << x << "," << y;
    std::array<std::uint32_t, 32> written{};
    storage.GetSubData(0, written.data(), sizeof(written));
    // The factor 3 arrives through the uniform block, so the last element is 31 * 3 = 93.
    for (std::uint32_t i = 0; i != 32; ++i) EXPECT_EQ(written[i], i * 3) << i;
}

}  // namespace
}  // namespace Plastivox
