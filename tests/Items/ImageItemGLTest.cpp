// ImageItemGLTest.cpp: the image item's texture: RGB8 of the picture's size, grey pictures
// sampled grey, and a failed load keeping the texture it had.
#include <string>

#include <gtest/gtest.h>

#include "Core/Mesh.h"
#include "Core/Shader.h"
#include "Core/ShaderProgram.h"
#include "Items/ImageItem.h"
#include "ItemGLFixture.h"
#include "Support/TestFiles.h"

namespace Plastivox::ItemGLTest {
namespace {

using Test::DataFile;

// Copies each texel of the texture on unit 0 to the pixel at the same place, as sampling sees it.
class TexelCopyShader : public ShaderProgram {
public:
    TexelCopyShader() {
        Shader vert{ShaderStage::Vertex};
        vert.AddSource(R"(#version 460 core
void main() {
    // One triangle covering the whole viewport.
    vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
})");
        Shader frag{ShaderStage::Fragment};
        frag.AddSource(R"(#version 460 core
layout(binding = 0) uniform sampler2D picture;
out vec4 color;
void main() { color = texelFetch(picture, ivec2(gl_FragCoord.xy), 0); })");
        Shader::CompileOrAbort({vert, frag});
        AttachShaders({vert, frag});
        LinkOrAbort();
    }
};

class ImageItemGLTest : public ItemGLTest {
protected:
    ImageItem* AddImage(const std::string& file) {
        auto* image = new ImageItem(Root(), "Image");
        Registry::AddItem(image, false);
        image->Attributes().Get(ImageItem::ImageFileKey).Get<File>().Path = DataFile(file);
        Registry::ProcessChanges();
        return image;
    }
    // The texture as sampled, one pixel per texel.
    PixelImage<Rgba8> Sampled(ImageItem& image) {
        Texture2D& texture = image.GetTexture();
        const Vector2i size = texture.ImageSize(0);
        OffscreenTarget target{size};
        target.Clear();
        TexelCopyShader shader;
        texture.Bind(0);
        Mesh triangle{MeshPrimitive::Triangles};
        triangle.SetCount(3);
        shader.Draw(triangle);
        return target.ReadRGBA8();
    }
    static GLint InternalFormat(Texture2D& texture) {
        GLint format = 0;
        glGetTextureLevelParameteriv(texture.Id(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        return format;
    }
};

TEST_F(ImageItemGLTest, PictureWithAlphaGivesAnOpaqueRGB8TextureOfItsSize) {
    ImageItem* image = AddImage("ImageRGBA3x2.png");
    Texture2D& texture = image->GetTexture();
    EXPECT_EQ(texture.ImageSize(0), Vector2i(3, 2));
    EXPECT_EQ(InternalFormat(texture), GL_RGB8);

    const auto sampled = Sampled(*image);
    EXPECT_EQ(sampled.At(0, 1), Rgba8(255, 0, 0, 255));      // top row: red, green, blue
    EXPECT_EQ(sampled.At(2, 1), Rgba8(0, 0, 255, 255));
    EXPECT_EQ(sampled.At(0, 0), Rgba8(255, 255, 255, 255));  // half-transparent white: alpha dropped
    EXPECT_EQ(sampled.At(1, 0), Rgba8(0, 0, 0, 255));        // fully transparent: opaque black
    // The decoded image keeps its alpha.
    EXPECT_EQ(image->GetImage()->Pixel(0, 0)[3], 128);
}

// Grey files were uploaded into the red channel alone and showed as shades of red.
TEST_F(ImageItemGLTest, GreyPicturesAreSampledGrey) {
    struct Case {
        const char* File;
        Rgba8 BottomLeft, BottomRight;
    };
    const Case cases[]{{"ImageGrey2x2.png", {0, 0, 0, 255}, {255, 255, 255, 255}},
                       {"ImageGreyAlpha2x1.png", {100, 100, 100, 255}, {200, 200, 200, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        ImageItem* image = AddImage(c.File);
        EXPECT_EQ(InternalFormat(image->GetTexture()), GL_RGB8);
        const auto sampled = Sampled(*image);
        EXPECT_EQ(sampled.At(0, 0), c.BottomLeft);
        EXPECT_EQ(sampled.At(1, 0), c.BottomRight);
    }

    // A colour picture loaded after a grey one into the same item is sampled in colour again.
    ImageItem* image = AddImage("ImageGrey2x2.png");
    image->GetTexture();
    image->Attributes().Get(ImageItem::ImageFileKey).Get<File>().Path = DataFile("ImageRGBA3x2.png");
    image->Attributes().Get(ImageItem::ImageFileKey).MarkChanged();
    Registry::ProcessChanges();
    EXPECT_EQ(Sampled(*image).At(1, 1), Rgba8(0, 255, 0, 255));
}

TEST_F(ImageItemGLTest, FailedLoadKeepsTheTexture) {
    ImageItem* image = AddImage("ImageRGBA3x2.png");
    image->GetTexture();
    ::testing::internal::CaptureStderr();
    image->Attributes().Get(ImageItem::ImageFileKey).Get<File>().Path = DataFile("NoSuchImage.png");
    image->Attributes().Get(ImageItem::ImageFileKey).MarkChanged();
    Registry::ProcessChanges();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("NoSuchImage.png"), std::string::npos);
    EXPECT_EQ(image->GetTexture().ImageSize(0), Vector2i(3, 2));
    EXPECT_EQ(Sampled(*image).At(0, 1), Rgba8(255, 0, 0, 255));
}

TEST_F(ImageItemGLTest, NoPictureNoStorage) {
    auto* image = new ImageItem(Root(), "Image");
    Registry::AddItem(image, false);
    Registry::ProcessChanges();
    EXPECT_NE(image->GetTexture().Id(), 0u);
    EXPECT_EQ(image->GetTexture().ImageSize(0), Vector2i(0, 0));
}

}  // namespace
}  // namespace Plastivox::ItemGLTest
