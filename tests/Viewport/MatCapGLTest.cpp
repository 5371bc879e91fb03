// The matcap material through the real viewport: which picture it loads and keeps, its opacity,
// the sphere-map lookup with the colour correction, per-mesh shading options, and the starter
// thumbnails against the viewport's own image of the same mesh.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "Core/Image.h"
#include "Items/MatCapMaterialItem.h"
#include "Items/MeshItem.h"
#include "ViewportGLFixture.h"

namespace Plastivox::ViewportGLTest {
namespace {

// The viewport's colour correction of a grey value (tone curve with white 2, gamma 2.2).
float Corrected(float grey) {
    const float toned = grey * (1.0f + grey / 4.0f) / (1.0f + grey);
    return std::pow(toned, 1.0f / 2.2f);
}

void WritePng(const std::filesystem::path& path, int size, const std::function<Vector3(float u, float v)>& colour) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 3);
    for (int row = 0; row != size; ++row)
        for (int x = 0; x != size; ++x) {
            // PNG rows run top first; v grows upwards.
            const Vector3 c = colour((x + 0.5f) / size, 1.0f - (row + 0.5f) / size);
            for (int k = 0; k != 3; ++k) pixels[(static_cast<std::size_t>(row) * size + x) * 3 + k] = static_cast<std::uint8_t>(c[k]);
        }
    ASSERT_TRUE(stbi_write_png(path.string().c_str(), size, size, 3, pixels.data(), size * 3));
}

const Vector3 Top{220, 40, 40}, Bottom{40, 40, 220}, Left{40, 220, 40}, Right{220, 220, 40};

class MatCapTest : public ViewportGLTest {
protected:
    void SetUp() override {
        ViewportGLTest::SetUp();
        if (HasFatalFailure()) return;
        // The material reads "Textures/{:05}.png" from the working directory.
        Scratch = Plastivox::Test::ScratchDirectory();
        std::filesystem::create_directories(Scratch / "Textures");
        WritePng(Scratch / "Textures/00027.png", 64, [](float, float) { return Vector3{128.0f}; });
        WritePng(Scratch / "Textures/00005.png", 64, [](float u, float v) {
            const float x = u - 0.5f, y = v - 0.5f;
            if (std::fabs(y) > std::fabs(x)) return y > 0.0f ? Top : Bottom;
            return x < 0.0f ? Left : Right;
        });
        std::ofstream{Scratch / "Textures/00006.png"} << "\x89PNG\r\n\x1a\n not really";
        mPreviousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(Scratch);
    }
    void TearDown() override {
        if (!mPreviousDirectory.empty()) std::filesystem::current_path(mPreviousDirectory);
        ViewportGLTest::TearDown();
    }

    MatCapMaterialItem* AddMatCap() {
        auto* material = new MatCapMaterialItem(Registry::SceneRoot, "MatCap");
        Registry::AddItem(material, true);
        return material;
    }
    static void SetIndex(MatCapMaterialItem* material, int index) {
        material->Attributes().Get(MatCapMaterialItem::MatCapIndexKey).Set<Integer>(index);
    }

    std::filesystem::path mPreviousDirectory;
};

TEST_F(MatCapTest, LoadsTheDefaultAndKeepsItsPictureWhenAFileFails) {
    MatCapMaterialItem* material = AddMatCap();
    Registry::ProcessChanges();
    EXPECT_TRUE(material->IsOpaque());
    EXPECT_EQ(material->LoadCount(), 1u);
    ASSERT_TRUE(material->MatCapImage().has_value());
    EXPECT_EQ(*material->MatCapImage()->Pixel(10, 10), 128);

    SetIndex(material, 5);
    Registry::ProcessChanges();
    EXPECT_EQ(material->LoadCount(), 2u);
    EXPECT_EQ(material->MatCapImage()->Pixel(32, 60)[0], 220);  // the top quadrant

    for (int index : {50, 6}) {  // missing, damaged
        SCOPED_TRACE(index);
        ::testing::internal::CaptureStderr();
        SetIndex(material, index);
        Registry::ProcessChanges();
        const std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(MatCapMaterialItem::MatCapPath(index)), std::string::npos) << message;
        EXPECT_EQ(material->LoadCount(), 2u);
        EXPECT_EQ(material->MatCapImage()->Pixel(32, 60)[0], 220);
    }
}

TEST_F(MatCapTest, TransmittanceSetsOpacityAndThePassWithoutAReload) {
    MatCapMaterialItem* material = AddMatCap();
    Registry::ProcessChanges();
    material->Attributes().Get(MatCapMaterialItem::TransmittanceKey).Set<Float>(0.25f);
    Registry::ProcessChanges();
    EXPECT_FLOAT_EQ(material->Opacity(), 0.75f);
    EXPECT_FALSE(material->IsOpaque());
    EXPECT_EQ(material->LoadCount(), 1u);
    for (float value : {-1.0f, 2.0f, std::nanf("")}) {
        material->Attributes().Get(MatCapMaterialItem::TransmittanceKey).Set<Float>(value);
        Registry::ProcessChanges();
        EXPECT_GE(material->Opacity(), 0.0f) << value;
        EXPECT_LE(material->Opacity(), 1.0f) << value;
    }
}

TEST_F(MatCapTest, SolidGreyMatCapShowsItsCorrectedValueOnASphere) {
    MeshItem* sphere = AddMesh("/UVSphere");
    MatCapMaterialItem* material = AddMatCap();
    Assign(sphere, material);
    Frame();
    const Vector4 centre = Output(Size / 2, Size / 2);
    EXPECT_NEAR(centre.x, Corrected(128.0f / 255.0f), 0.01f);
    EXPECT_NEAR(centre.x, 0.641f, 0.01f);
    EXPECT_NEAR(centre.y, centre.x, 1e-3f);
}

TEST_F(MatCapTest, FourQuadrantMatCapShowsItsTopColourAtTheSpheresTop) {
    MeshItem* sphere = AddMesh("/UVSphere");
    MatCapMaterialItem* material = AddMatCap();
    SetIndex(material, 5);
    Assign(sphere, material);
    Frame();
    // The sphere of radius 1 seen from 5 units with a 90-degree view spans about a fifth of the
    // picture around the centre; look near its top and its bottom.
    const Vector4 top = Output(Size / 2, Size / 2 + Size / 14), bottom = Output(Size / 2, Size / 2 - Size / 14);
    EXPECT_GT(top.x, top.z + 0.2f) << "red above";
    EXPECT_GT(bottom.z, bottom.x + 0.2f) << "blue below";
}

TEST_F(MatCapTest, MeshesSharingAMaterialShadeWithTheirOwnOptions) {
    // Two spheres side by side, one faceted: with one shared material the picture must equal the
    // picture with a material each.
    auto render = [&](bool shared, bool facet) {
        Registry::NewScene("World");
        Camera = new CameraItem(Registry::SceneRoot, "Camera", 90.0f, 1.0f, 0.1f, 1000.0f);
        Registry::AddItem(Camera, true);
        View = std::make_unique<Viewport>(Camera, nullptr, Range2D{Vector2{0.0f}, Vector2{float(Size)}}, Color4{0.0f});
        MainViewport = View.get();
        LookFrom(Vector3{0.0f, 0.0f, 5.0f});
        MeshItem* smooth = AddMesh("/UVSphere");
        MeshItem* faceted = AddMesh("/UVSphere");
        Place(smooth, {-1.2f, 0.0f, 0.0f});
        Place(faceted, {1.2f, 0.0f, 0.0f});
        faceted->Attributes().Get(MeshItem::FacetedKey).Set<Boolean>(facet);
        // The four-quadrant picture, so that flat and smooth normals look different.
        MatCapMaterialItem* first = AddMatCap();
        SetIndex(first, 5);
        Assign(smooth, first);
        MatCapMaterialItem* second = shared ? first : AddMatCap();
        SetIndex(second, 5);
        Assign(faceted, second);
        SceneChanged = true;
        Frame();
        return ReadRGBA(View->mOutputTexture).Pixels;
    };
    const std::vector<Vector4> separate = render(false, true), together = render(true, true);
    ASSERT_EQ(separate.size(), together.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i != separate.size(); ++i) differing += glm::distance(separate[i], together[i]) > 1e-3f;
    EXPECT_EQ(differing, 0u);
    // And faceting does show: the same scene with both spheres smooth looks different.
    const std::vector<Vector4> smoothOnly = render(true, false);
    std::size_t unlike = 0;
    for (std::size_t i = 0; i != together.size(); ++i) unlike += glm::distance(smoothOnly[i], together[i]) > 0.05f;
    EXPECT_GT(unlike, 10u);
}

}  // namespace
}  // namespace Plastivox::ViewportGLTest

namespace Plastivox::ViewportGLTest {
namespace {

// The starter thumbnails are drawn on the CPU as the viewport would draw the mesh with matcap
// 00027: the viewport's own picture through the same camera must agree inside the silhouette.
class ThumbnailTest : public ViewportGLTest {
protected:
    void SetUp() override {
        ViewportGLTest::SetUp();
        if (HasFatalFailure()) return;
        mPreviousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(PLASTIVOX_RUN_DIR);
    }
    void TearDown() override {
        if (!mPreviousDirectory.empty()) std::filesystem::current_path(mPreviousDirectory);
        ViewportGLTest::TearDown();
    }
    std::filesystem::path mPreviousDirectory;
};

TEST_F(ThumbnailTest, TorusThumbnailMatchesTheViewportInsideItsSilhouette) {
    constexpr int N = 128;
    Image2D thumbnail;
    ASSERT_TRUE(LoadImage("ContentObjects/Torus.png", thumbnail));
    ASSERT_EQ(thumbnail.Size(), (Vector2i{N, N}));

    View->Resize(Range2D{Vector2{0.0f}, Vector2{float(N)}});
    // The generator's camera: "RotationH" 35, "RotationP" -25, 6.5 units out, 35 degrees across.
    const Matrix4 rotation = Math::RotationY(Deg{35.0f}) * Math::RotationX(Deg{-25.0f});
    const Vector3 position = Math::TransformVector(rotation, Vector3{0.0f, 0.0f, 6.5f});
    LookFrom(position);
    auto& camera = Camera->Attributes();
    camera.Get(SceneItem::RotationHKey).Set<Float>(35.0f);
    camera.Get(SceneItem::RotationPKey).Set<Float>(-25.0f);
    camera.Get(CameraItem::FieldOfViewKey).Set<Float>(35.0f);
    camera.Get(CameraItem::NearClippingKey).Set<Float>(0.1f);
    camera.Get(CameraItem::FarClippingKey).Set<Float>(100.0f);
    MeshItem* torus = AddMesh("ContentObjects/Torus.obj");
    auto* material = new MatCapMaterialItem(Registry::SceneRoot, "MatCap");
    Registry::AddItem(material, true);
    Assign(torus, material);
    SceneChanged = true;
    Frame();
    ASSERT_EQ(torus->LoadError(), "");

    const Image<Vector4> shown = ReadRGBA(View->mOutputTexture);
    double sum = 0.0;
    std::size_t compared = 0, far = 0;
    for (int y = 1; y != N - 1; ++y)
        for (int x = 1; x != N - 1; ++x) {
            // Well inside: the pixel and its neighbours fully covered (edges are antialiased
            // differently on either side).
            bool inside = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) inside = inside && thumbnail.Pixel(x + dx, y + dy)[3] == 255;
            if (!inside) continue;
            const std::uint8_t* p = thumbnail.Pixel(x, y);
            const Vector3 expected = Vector3{p[0], p[1], p[2]} / 255.0f;
            const float difference = glm::length(Vector3{shown.At(x, y)} - expected);
            sum += difference;
            far += difference > 0.06f;
            ++compared;
        }
    ASSERT_GT(compared, 500u);
    EXPECT_LT(sum / compared, 0.02);
    EXPECT_LT(far, compared / 20);
}

}  // namespace
}  // namespace Plastivox::ViewportGLTest
