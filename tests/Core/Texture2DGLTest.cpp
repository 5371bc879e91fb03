// Texture2DGLTest.cpp: uploads and read-backs of 2D textures in the formats the renderer uses,
// 3D textures and cube map faces, the sampler parameters they keep and the bindings they make.
#include <epoxy/gl.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "Core/CubeMapTexture.h"
#include "Core/Texture2D.h"
#include "Core/Texture3D.h"
#include "Support/GLFixture.h"

namespace Plastivox {
namespace {

static_assert(!std::is_copy_constructible_v<Texture2D>);
static_assert(!std::is_convertible_v<NoCreateTag, Texture2D>);
static_assert(std::is_nothrow_move_assignable_v<Texture3D>);
static_assert(!std::is_copy_assignable_v<CubeMapTexture>);

class Texture2DGLTest : public Test::GLFixture {};

// 3 x 2 pixels, uploaded as floats and read back as floats in the upload's layout. The values
// are exact in half floats; the 8-bit formats round to the nearest 1/255 (0.5 becomes 128/255).
struct FloatFormatCase {
    const char* Name;
    TextureFormat Format;
    PixelFormat Layout;
    int Components;
    float Tolerance;
};

constexpr FloatFormatCase kFloatFormats[] = {
    {"RGBA16F", TextureFormat::RGBA16F, PixelFormat::RGBA, 4, 0.0f},
    {"RGB16F", TextureFormat::RGB16F, PixelFormat::RGB, 3, 0.0f},
    {"R16F", TextureFormat::R16F, PixelFormat::Red, 1, 0.0f},
    {"RGBA32F", TextureFormat::RGBA32F, PixelFormat::RGBA, 4, 0.0f},
    {"R8", TextureFormat::R8, PixelFormat::Red, 1, 0.51f / 255.0f},
    {"RGBA8", TextureFormat::RGBA8, PixelFormat::RGBA, 4, 0.51f / 255.0f},
};

class Texture2DFormatGLTest : public Test::GLFixture, public testing::WithParamInterface<FloatFormatCase> {};

TEST_P(Texture2DFormatGLTest, FloatUploadReadsBack) {
    const FloatFormatCase& c = GetParam();
    const bool normalized = c.Tolerance > 0.0f;
    std::vector<float> pixels(std::size_t(3 * 2 * c.Components));
    for (std::size_t i = 0; i != pixels.size(); ++i)
        // Half floats hold these exactly (also the negative and > 1 ones); 8-bit formats get 0..1.
        pixels[i] = normalized ? float(i % 5) * 0.25f : float(int(i) - 7) * 0.375f + (i == 3 ? 1024.0f : 0.0f);

    Texture2D texture;
    texture.SetStorage(1, c.Format, {3, 2}).SetSubImage(0, {0, 0}, {3, 2}, c.Layout, PixelType::Float, pixels.data());
    EXPECT_EQ(texture.ImageSize(0), Vector2i(3, 2));
    const std::vector<float> back = texture.Image<float>(0, c.Layout, PixelType::Float);
    ASSERT_EQ(back.size(), pixels.size());
    for (std::size_t i = 0; i != pixels.size(); ++i) EXPECT_NEAR(back[i], pixels[i], c.Tolerance) << "component " << i;
}

INSTANTIATE_TEST_SUITE_P(All, Texture2DFormatGLTest, testing::ValuesIn(kFloatFormats),
                         [](const auto& info) { return std::string{info.param.Name}; });

TEST_F(Texture2DGLTest, OddWidthRgbBytesAreReadTightlyPacked) {
    // Rows of 9 bytes: with GL's default 4-byte row alignment the second row would be skewed.
    const std::vector<std::uint8_t> pixels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    Texture2D texture;
    texture.SetImage(0, TextureFormat::RGB8, {3, 2}, PixelFormat::RGB, PixelType::UnsignedByte, pixels.data());
    EXPECT_EQ(texture.Image<std::uint8_t>(0, PixelFormat::RGB, PixelType::UnsignedByte), pixels);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4) << "the upload left its row alignment behind";

    // A mutable image can be respecified at a new size.
    const std::vector<std::uint8_t> one{200, 100, 50};
    texture.SetImage(0, TextureFormat::RGB8, {1, 1}, PixelFormat::RGB, PixelType::UnsignedByte, one.data());
    EXPECT_EQ(texture.ImageSize(0), Vector2i(1, 1));
    EXPECT_EQ(texture.Image<std::uint8_t>(0, PixelFormat::RGB, PixelType::UnsignedByte), one);
}

TEST_F(Texture2DGLTest, SamplerParametersAndMipmapsAreKept) {
    Texture2D texture;
    texture.SetStorage(3, TextureFormat::RGBA8, {4, 4})
        .SetMinificationFilter(SamplerFilter::Linear, SamplerMipmap::Linear)
        .SetMagnificationFilter(SamplerFilter::Nearest)
        .SetWrapping(SamplerWrapping::ClampToEdge)
        .SetMaxAnisotropy(16.0f)
        .GenerateMipmap();
    GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
    GLfloat anisotropy = 0.0f;
    glGetTextureParameteriv(texture.Id(), GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTextureParameteriv(texture.Id(), GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTextureParameteriv(texture.Id(), GL_TEXTURE_WRAP_S, &wrapS);
    glGetTextureParameteriv(texture.Id(), GL_TEXTURE_WRAP_T, &wrapT);
    glGetTextureParameterfv(texture.Id(), GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(magFilter, GL_NEAREST);
    EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);
    // Drivers clamp to their own maximum (at least 2 when the feature is there at all).
    EXPECT_GE(anisotropy, 2.0f);
    EXPECT_EQ(texture.ImageSize(2), Vector2i(1, 1));
}

TEST_F(Texture2DGLTest, Texture3DSlicesReadBack) {
    std::vector<float> voxels(2 * 2 * 3);
    for (std::size_t i = 0; i != voxels.size(); ++i) voxels[i] = float(i) * 0.5f;
    Texture3D texture;
    texture.SetStorage(1, TextureFormat::R16F, {2, 2, 3})
        .SetWrapping(SamplerWrapping::ClampToEdge)
        .SetSubImage(0, {0, 0, 0}, {2, 2, 3}, PixelFormat::Red, PixelType::Float, voxels.data());
    EXPECT_EQ(texture.ImageSize(0), Vector3i(2, 2, 3));
    EXPECT_EQ(texture.Image<float>(0, PixelFormat::Red, PixelType::Float), voxels);
    // Overwrite the last slice only.
    const std::vector<float> slice{-1.0f, -2.0f, -3.0f, -4.0f};
    texture.SetSubImage(0, {0, 0, 2}, {2, 2, 1}, PixelFormat::Red, PixelType::Float, slice.data());
    const std::vector<float> back = texture.Image<float>(0, PixelFormat::Red, PixelType::Float);
    EXPECT_EQ(std::vector<float>(back.begin(), back.begin() + 8), std::vector<float>(voxels.begin(), voxels.begin() + 8));
    EXPECT_EQ(std::vector<float>(back.begin() + 8, back.end()), slice);
}

TEST_F(Texture2DGLTest, CubeMapFacesAreSeparate) {
    CubeMapTexture cube;
    cube.SetStorage(2, TextureFormat::RGB16F, {2, 2});
    for (int face = 0; face != 6; ++face) {
        const std::vector<float> pixels(2 * 2 * 3, float(face) + 0.5f);
        cube.SetSubImage(CubeMapCoordinate(face), 0, {0, 0}, {2, 2}, PixelFormat::RGB, PixelType::Float, pixels.data());
    }
    cube.SetMaxAnisotropy(16.0f).GenerateMipmap();
    EXPECT_EQ(cube.ImageSize(1), Vector2i(1, 1));
    for (int face = 0; face != 6; ++face) {
        SCOPED_TRACE(face);
        EXPECT_EQ(cube.Image<float>(CubeMapCoordinate(face), 0, PixelFormat::RGB, PixelType::Float),
                  std::vector<float>(2 * 2 * 3, float(face) + 0.5f));
        // The mipmap of a constant face is the same constant.
        EXPECT_EQ(cube.Image<float>(CubeMapCoordinate(face), 1, PixelFormat::RGB, PixelType::Float),
                  std::vector<float>(3, float(face) + 0.5f));
    }

    // The mutable path: one face at a time, as a picture importer would.
    CubeMapTexture mutableCube;
    const std::vector<std::uint8_t> texel{10, 20, 30, 40};
    for (int face = 0; face != 6; ++face)
        mutableCube.SetImage(CubeMapCoordinate(face), 0, TextureFormat::RGBA8, {1, 1}, PixelFormat::RGBA,
                             PixelType::UnsignedByte, texel.data());
    EXPECT_EQ(mutableCube.Image<std::uint8_t>(CubeMapCoordinate::NegativeZ, 0, PixelFormat::RGBA, PixelType::UnsignedByte),
              texel);
}

// What differs per target in the calls the three kinds share: how many coordinates wrap,
// whether an image binding is layered, and which binding SetImage borrows and gives back.
TEST_F(Texture2DGLTest, SharedCallsFollowEachTarget) {
    const auto check = [](auto& texture, GLenum target, GLenum bindingQuery, GLint expectedWrapR,
                          GLboolean expectedLayered, const auto& upload) {
        texture.SetWrapping(SamplerWrapping::ClampToEdge).BindImage(0, 0, ImageAccess::ReadOnly, TextureFormat::RGBA8);
        GLint wrapR = 0;
        glGetTextureParameteriv(texture.Id(), GL_TEXTURE_WRAP_R, &wrapR);
        EXPECT_EQ(wrapR, expectedWrapR);
        GLboolean layered = GL_FALSE;
        glGetBooleani_v(GL_IMAGE_BINDING_LAYERED, 0, &layered);
        EXPECT_EQ(layered, expectedLayered);
        glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA8);

        // Another texture's SetImage borrows the binding of the active unit and gives it back.
        glBindTexture(target, texture.Id());
        upload();
        GLint after = 0;
        glGetIntegerv(bindingQuery, &after);
        EXPECT_EQ(GLuint(after), texture.Id());
        glBindTexture(target, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    };
    const std::vector<std::uint8_t> texel{10, 20, 30, 40};
    {
        SCOPED_TRACE("Texture2D");
        Texture2D texture;
        texture.SetStorage(1, TextureFormat::RGBA8, {1, 1});
        // A 2D texture has no third coordinate: R keeps GL's default.
        check(texture, GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D, GL_REPEAT, GL_FALSE, [&] {
            Texture2D other;
            other.SetImage(0, TextureFormat::RGBA8, {1, 1}, PixelFormat::RGBA, PixelType::UnsignedByte, texel.data());
        });
    }
    {
        SCOPED_TRACE("Texture3D");
        Texture3D texture;
        texture.SetStorage(1, TextureFormat::RGBA8, {1, 1, 1});
        check(texture, GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D, GL_CLAMP_TO_EDGE, GL_TRUE, [&] {
            Texture3D other;
            other.SetImage(0, TextureFormat::RGBA8, {1, 1, 1}, PixelFormat::RGBA, PixelType::UnsignedByte,
                           texel.data());
        });
    }
    {
        SCOPED_TRACE("CubeMapTexture");
        CubeMapTexture texture;
        texture.SetStorage(1, TextureFormat::RGBA8, {1, 1});
        check(texture, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP, GL_CLAMP_TO_EDGE, GL_TRUE, [&] {
            CubeMapTexture other;
            other.SetImage(CubeMapCoordinate::PositiveY, 0, TextureFormat::RGBA8, {1, 1}, PixelFormat::RGBA,
                           PixelType::UnsignedByte, texel.data());
        });
    }
}

}  // namespace
}  // namespace Plastivox
