// MatCapShaderGLTest.cpp: MatCapShader drawn directly (the matcap material draws nothing yet):
// a four-colour matcap lands on the matching quarters of a sphere, which catches a flipped or
// mirrored image, and the transparent output follows the opacity block.
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "Core/Buffer.h"
#include "Core/Math.h"
#include "Core/Texture2D.h"
#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Shaders/MatCapShader.h"
#include "Support/GLFixture.h"
#include "Support/OffscreenTarget.h"

namespace Plastivox {
namespace {

// Draws one sphere with hand-set uniforms, texture and storage buffers, then reads single pixels
// back to check the colour output. DrawSphere does the GL work for both tests: it adds the item to
// the scene, creates its GPU objects, binds the inputs and returns the float image; the tests
// differ in the opacity they pass. The scene in Registry is shared state, so the fixture begins
// and ends with a new one.
constexpr int Size = 64;

class MatCapShaderGLTest : public Test::GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        if (HasFatalFailure()) return;
        Registry::NewScene("World");
    }
    void TearDown() override {
        Registry::NewScene("World");
        GLFixture::TearDown();
    }

    // Draws a unit sphere seen from (0, 0, 3) with a 2 x 2 matcap: lower-left red, lower-right
    // green, upper-left blue, upper-right white (rows bottom-up, as GL stores them).
    Plastivox::Test::PixelImage<Vector4> DrawSphere(float opacity) {
        auto* sphere = new MeshItem(Registry::SceneRoot, "Sphere");
        Registry::AddItem(sphere, true);
        TFile file = sphere->Attributes().Get(MeshItem::ObjectKey).Get<File>();
        file.Path = "/UVSphere";
        // The local file is a copy, so the new path reaches the attribute only through this Set.
        sphere->Attributes().Get(MeshItem::ObjectKey).Set<File>(file);
        Registry::ProcessChanges();
        sphere->CreateGpuObjects();

        Texture2D matcap;
        const std::array<Vector4, 4> texels{Vector4{1, 0, 0, 1}, Vector4{0, 1, 0, 1}, Vector4{0, 0, 1, 1},
                                            Vector4{1, 1, 1, 1}};
        // Nearest filtering returns one pure texel per quarter, which the exact colour comparison
        // needs; linear filtering would blend the four around the middle. It also needs no
        // mipmaps, and only one level is stored.
        matcap.SetStorage(1, TextureFormat::RGBA16F, {2, 2})
            .SetSubImage(0, {0, 0}, {2, 2}, PixelFormat::RGBA, PixelType::Float, texels.data())
            .SetMinificationFilter(SamplerFilter::Nearest)
            .SetMagnificationFilter(SamplerFilter::Nearest);
        Buffer block;
        block.SetData(&opacity, sizeof(opacity));

        const Matrix4 camera = Math::Inverted(Math::Translation({0.0f, 0.0f, 3.0f}));
        const Matrix4 projection = Math::PerspectiveProjection(Deg{60.0f}, 1.0f, 0.1f, 100.0f);
        MatCapShader shader;
        shader.SetUniform(MatCapShader::TransformationMatrixLocation, Matrix4{1.0f})
            .SetUniform(MatCapShader::CameraMatrixLocation, camera)
            .SetUniform(MatCapShader::ModelViewMatrixLocation, camera)
            .SetUniform(MatCapShader::ProjectionMatrixLocation, projection)
            .SetUniform(MatCapShader::NormalMatrixLocation, Math::NormalMatrix(camera))
            .SetUniform(MatCapShader::CameraPosLocation, Vector3{0.0f, 0.0f, 3.0f});
        matcap.Bind(MatCapShader::MatCapUnit);
        block.BindBase(BufferTarget::ShaderStorage, MatCapShader::MaterialBinding);
        sphere->PerFacePerVertexNormals().BindBase(BufferTarget::ShaderStorage, MatCapShader::PerFaceNormalsBinding);
        sphere->PerFacePerVertexTexCoords().BindBase(BufferTarget::ShaderStorage,
                                                     MatCapShader::PerFaceTexCoordsBinding);

        // Float channels keep values above 1, so the weighted transparent output can be read back
        // unclamped.
        Plastivox::Test::OffscreenTarget target{{Size, Size}, TextureFormat::RGBA32F};
        target.Clear();
        // The depth test lets the near half of the sphere win whatever the order of its triangles.
        glEnable(GL_DEPTH_TEST);
        shader.Draw(sphere->TriangleMesh());
        glDisable(GL_DEPTH_TEST);
        return target.ReadRGBA32F();
    }
};

TEST_F(MatCapShaderGLTest, QuartersOfTheMatcapLandOnTheMatchingSidesOfASphere) {
    const Plastivox::Test::PixelImage<Vector4> image = DrawSphere(1.0f);
    struct Case {
        const char* Name;
        int X, Y;
        Vector4 Color;
    };
    // The centre lies at 32, so the samples sit about 8 pixels to each side. The sphere's outline
    // has a radius of 32 x tan(asin(1/3)) / tan(30 degrees), about 19.6 pixels, and the farthest
    // sample is about 12 away, so all four hit it.
    const Case cases[] = {
        {"LowerLeft", 24, 24, {1, 0, 0, 1}},
        {"LowerRight", 40, 24, {0, 1, 0, 1}},
        {"UpperLeft", 24, 40, {0, 0, 1, 1}},
        {"UpperRight", 40, 40, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(image.At(c.X, c.Y), c.Color);
    }
}

TEST_F(MatCapShaderGLTest, TransparentOutputIsWeightedByDepth) {
    const Plastivox::Test::PixelImage<Vector4> image = DrawSphere(0.5f);
    const Vector4 pixel = image.At(24, 24);
    // Red at opacity 0.5, times the depth weight (at most 3000 close to the camera).
    EXPECT_GT(pixel.a, 0.5f);
    // Red and alpha carry the same weight w, so (0.5 w) / (0.5 w) = 1 whatever the depth gives for
    // w.
    EXPECT_NEAR(pixel.r / pixel.a, 1.0f, 1e-4f);
    EXPECT_EQ(pixel.g, 0.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace Plastivox
