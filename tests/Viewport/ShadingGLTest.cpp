// ShadingGLTest.cpp: mesh shading through Viewport::Draw: faceted and split normals per mesh,
// textures per material, the environment's backdrop and image-based lighting against CPU
// references, and the faults that used to give NaN pixels.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "ColorReference.h"
#include "Core/CubeMapTexture.h"
#include "Items/BakeQuality.h"
#include "Items/EnvironmentItem.h"
#include "Items/ImageItem.h"
#include "Items/NullItem.h"
#include "ViewportGLFixture.h"

namespace Plastivox::ViewportGLTest {
namespace {

// Small scenes are drawn at 64 x 64 and single pixels, or whole images, are compared with shading
// formulas evaluated on the CPU. A test builds its scene from the fixture's helpers, calls Frame,
// and then reads the scene colour, which is linear, the corrected output or the view depth.
// Without an environment the expected colour is the albedo times a fixed front or diagonal shade.
// EnvironmentTest instead replaces the baked maps with constant ones, so that image-based lighting
// reduces to a few multiplications. SplitNormalsTest draws quads whose file normal differs from
// their face normal, which makes the chosen normal visible as brightness.
constexpr int Centre = Size / 2;
constexpr float FrontShade = 0.707f;
// dot(normalize(1, 1, 1), (0.707, 0.707, 0.707)): 22 % brighter than the albedo.
const float DiagonalShade = 0.707f * 3.0f / std::sqrt(3.0f);

// The tolerance is absolute and applies to each channel; alpha is not compared. The default of
// 3e-3 is a little less than one 8-bit step (1 / 255 = 0.0039).
void ExpectColor(const Vector4& pixel, const Color3& expected, float tolerance = 3e-3f) {
    EXPECT_NEAR(pixel.r, expected.r, tolerance);
    EXPECT_NEAR(pixel.g, expected.g, tolerance);
    EXPECT_NEAR(pixel.b, expected.b, tolerance);
}

// Scans every pixel, because a NaN can sit far from the one pixel a test compares by colour.
bool AllFinite(const Image<Vector4>& image) {
    return std::all_of(image.Pixels.begin(), image.Pixels.end(), [](const Vector4& p) {
        return std::isfinite(p.r) && std::isfinite(p.g) && std::isfinite(p.b) && std::isfinite(p.a);
    });
}

// Pins the CPU references to values known beforehand, since the other tests trust them as the
// expected result.
TEST_F(ViewportGLTest, ReferencesMeetTheirAnchors) {
    EXPECT_EQ(Reference::ColorCorrect(Color3{0.0f}), Color3{0.0f});
    EXPECT_NEAR(Reference::TonedLuminance(Color3{2.0f}), 1.0f, 1e-3f);
    EXPECT_NEAR(Reference::OITWeight(200.0f), 0.03f, 1e-4f);
    // The weight has a floor of 0.01: it is reached at a depth of 263.3 but not yet at 263.0.
    EXPECT_EQ(Reference::OITWeight(263.3f), 0.01f);
    EXPECT_GT(Reference::OITWeight(263.0f), 0.01f);
    // The normal goes in with length sqrt(3) and still gives 0.707 * 3 / sqrt(3) = 1.2246, so
    // callers need not normalise it.
    EXPECT_NEAR(Reference::Fallback(Color3{1.0f}, Vector3{1.0f}, 1.0f).r, 1.2246f, 1e-4f);
    // Head-on reflectance is ((1.5 - 1) / (1.5 + 1))^2 = 0.04; with equal indices on both sides,
    // as in the next check, nothing is reflected.
    EXPECT_NEAR(Reference::Fresnel(1.0f, 1.0f, 1.5f), 0.04f, 1e-6f);
    EXPECT_EQ(Reference::Fresnel(0.5f, 1.0f, 1.0f), 0.0f);
    // A pure primary comes back with tiny negative channels before the gamma: never NaN.
    const Color3 red = Reference::ColorCorrect(Color3{1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(std::isfinite(red.g) && std::isfinite(red.b));
}

TEST_F(ViewportGLTest, PureRedComesOutFinite) {
    // No mesh is added, so this clear colour alone feeds the colour correction.
    View->mClearColor = Color4{1.0f, 0.0f, 0.0f, 1.0f};
    Frame();
    const Image<Vector4> output = ReadRGBA(View->mOutputTexture);
    EXPECT_TRUE(AllFinite(output));
    ExpectColor(output.At(Centre, Centre), Reference::ColorCorrect(Color3{1.0f, 0.0f, 0.0f}));
}

TEST_F(ViewportGLTest, AFacetedSphereHasOneColourPerTriangle) {
    MeshItem* sphere = AddMesh("/UVSphere");
    sphere->Attributes().Get(MeshItem::FacetedKey).Set<Boolean>(true);
    Assign(sphere, AddMaterial(Color3{1.0f}));
    Frame();

    // The shade of every triangle of the sphere (no transformation, no environment).
    const std::span<const Vector3> positions = sphere->DeformedPositions();
    // Positions and indices are fetched after Frame, once the queued changes have been processed.
    // The buffer size is in bytes, hence the division to get the number of indices.
    std::vector<std::uint32_t> indices(sphere->IndexBuffer().Size() / sizeof(std::uint32_t));
    sphere->IndexBuffer().GetSubData(0, indices.data(), indices.size() * sizeof(std::uint32_t));
    std::vector<float> shades;
    // The bound i + 2 keeps an incomplete last triangle from being read: with 7 indices, i takes 0
    // and 3 only.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const Vector3 a = positions[indices[i]], b = positions[indices[i + 1]], c = positions[indices[i + 2]];
        const Vector3 n = glm::cross(b - a, c - a);
        // A triangle with two coinciding corners has a zero cross product and no direction to
        // shade by. It covers no pixels either, so it is left out.
        if (glm::dot(n, n) > 0.0f) shades.push_back(Reference::Fallback(Color3{1.0f}, n, 1.0f).r);
    }
    const Image<Vector4> scene = ReadRGBA(View->mSceneTexture);
    const Image<float> depth = ReadRed(View->mDepthTexture);
    int covered = 0;
    int off = 0;
    for (std::size_t p = 0; p < scene.Pixels.size(); ++p) {
        // Pixels no mesh has covered hold the depth 10000 and show the background, which matches
        // no triangle's shade by intent.
        if (depth.Pixels[p] >= 10000.0f) continue;
        ++covered;
        float nearest = std::numeric_limits<float>::infinity();
        // Smooth shading would give values between the triangles' shades. The albedo is white, so
        // the red channel alone holds the shade. With an empty list the distance stays infinite
        // and the pixel counts as off.
        for (const float shade : shades) nearest = std::min(nearest, std::abs(scene.Pixels[p].r - shade));
        if (nearest > 2e-3f) ++off;
    }
    // Keeps the next check from passing merely because nothing was drawn.
    EXPECT_GT(covered, 100);
    EXPECT_EQ(off, 0) << "of " << covered << " covered pixels";
}

// Quads with the file normal (1, 1, 1) over a geometric normal (0, 0, 1).
class SplitNormalsTest : public ViewportGLTest {
protected:
    // The OBJ file is written on first use and shared by later quads, so only position and flags
    // differ between them. Each quad is 1 unit wide. At distance 5 a unit spans 32 / 5 = 6.4
    // pixels, so a quad at x = 1 covers pixels 35.2 to 41.6.
    MeshItem* AddQuad(float x, bool split, bool faceted) {
        if (Obj.empty()) Obj = WriteObj("Diagonal", QuadObj(0.5f, {1.0f, 1.0f, 1.0f}));
        MeshItem* quad = AddMesh(Obj);
        Place(quad, {x, 0.0f, 0.0f});
        quad->Attributes().Get(MeshItem::SplitNormalsKey).Set<Boolean>(split);
        quad->Attributes().Get(MeshItem::FacetedKey).Set<Boolean>(faceted);
        return quad;
    }
    std::string Obj;
    const Color3 Albedo{0.5f, 0.4f, 0.3f};
};

TEST_F(SplitNormalsTest, SplitNormalsBeatFaceted) {
    // Both flags are on. The file normal gives a red of 0.5 * 1.2246 = 0.612, whereas the face
    // normal would give 0.5 * 0.707 = 0.354.
    Assign(AddQuad(0.0f, true, true), AddMaterial(Albedo));
    Frame();
    ExpectColor(SceneColor(Centre, Centre), Albedo * DiagonalShade);
}

TEST_F(SplitNormalsTest, MeshesSharingAMaterialKeepTheirOwnLooks) {
    // One material serves two meshes with opposite flags. If the flags were kept per material,
    // both quads would come out with the same shade.
    PBRMaterialItem* material = AddMaterial(Albedo);
    Assign(AddQuad(-1.0f, true, false), material);
    Assign(AddQuad(1.0f, false, true), material);
    Frame();
    // x = -1 and 1 at distance 5 land on pixels 25.6 and 38.4.
    ExpectColor(SceneColor(25, Centre), Albedo * DiagonalShade);
    ExpectColor(SceneColor(38, Centre), Albedo * FrontShade);
}

TEST_F(SplitNormalsTest, AMeshKeepsItsLookUnderANewMaterial) {
    MeshItem* quad = AddQuad(0.0f, true, false);
    Assign(quad, AddMaterial(Albedo));
    // This frame draws the mesh with its first material, so the reassignment below happens to a
    // mesh already in use.
    Frame();
    const Color3 other{0.2f, 0.6f, 0.4f};
    Assign(quad, AddMaterial(other));
    Frame();
    ExpectColor(SceneColor(Centre, Centre), other * DiagonalShade);
}

TEST_F(ViewportGLTest, ZeroSplitNormalsFallBackToTheVertexNormals) {
    // Built-in primitives carry no corner normals (all zero).
    const Color3 albedo{0.6f, 0.3f, 0.9f};
    MeshItem* cube = AddMesh("/Cube");
    // Asks for split normals where there are none. Normalising a zero vector would give NaN, so
    // the result is checked for finite values as well as for the plain front shade.
    cube->Attributes().Get(MeshItem::SplitNormalsKey).Set<Boolean>(true);
    Assign(cube, AddMaterial(albedo));
    Frame();
    EXPECT_TRUE(AllFinite(ReadRGBA(View->mOutputTexture)));
    ExpectColor(SceneColor(Centre, Centre), albedo * FrontShade);
}

// Copies the attribute's file value, changes only the path and sets it back, so the other fields
// of the value are kept. The item must be registered before its Id is used to link it to a
// material.
ImageItem* AddImage(const std::string& file) {
    auto* image = new ImageItem(Registry::SceneRoot, "Image");
    Registry::AddItem(image, true);
    TFile path = image->Attributes().Get(ImageItem::ImageFileKey).Get<File>();
    path.Path = Test::DataFile(file);
    image->Attributes().Get(ImageItem::ImageFileKey).Set<File>(path);
    return image;
}

TEST_F(ViewportGLTest, EachMaterialSamplesItsOwnTexture) {
    const std::string obj = WriteObj("Quad", QuadObj(0.5f, {0.0f, 0.0f, 1.0f}));
    auto texturedQuad = [&](float x, const std::string& file) {
        MeshItem* quad = AddMesh(obj);
        Place(quad, {x, 0.0f, 0.0f});
        PBRMaterialItem* material = AddMaterial(Color3{1.0f});
        material->Attributes().Get(PBRMaterialItem::AlbedoTextureKey).Set<ItemId>(AddImage(file)->Id);
        Assign(quad, material);
        return quad;
    };
    texturedQuad(-1.0f, "ImageRGBA3x2.png");
    Frame();
    // The pixel as it looks with one textured material in the scene, kept as the baseline for the
    // second frame.
    const Vector4 alone = SceneColor(25, Centre);
    // A second textured material, drawn after the first: the first must not sample its image.
    texturedQuad(1.0f, "ImageGrey2x2.png");
    Frame();
    // Exact equality is meant: the first quad and its inputs are unchanged, so even a small
    // difference means the second material reached it.
    EXPECT_EQ(SceneColor(25, Centre), alone);
    EXPECT_NE(SceneColor(38, Centre), alone);
}

TEST_F(ViewportGLTest, ANormalMapWithoutTextureCoordinatesLeavesTheNormal) {
    // The built-in cube has no texture coordinates, so the screen-space tangent frame is zero.
    const Color3 albedo{0.7f, 0.7f, 0.2f};
    MeshItem* cube = AddMesh("/Cube");
    PBRMaterialItem* material = AddMaterial(albedo);
    // Normalising that zero frame would give NaN. The front shade below, 0.7 * 0.707 = 0.495 in
    // red, shows that the map did not bend the normal.
    material->Attributes().Get(PBRMaterialItem::NormalMapKey).Set<ItemId>(AddImage("ImageRGBA3x2.png")->Id);
    Assign(cube, material);
    Frame();
    EXPECT_TRUE(AllFinite(ReadRGBA(View->mOutputTexture)));
    ExpectColor(SceneColor(Centre, Centre), albedo * FrontShade);
}

// An environment with hand-filled maps: six distinct faces in the environment cube map and
// constant irradiance, prefiltered radiance and lookup table.
class EnvironmentTest : public ViewportGLTest {
protected:
    // The base fixture must run first for the context and the scene. The override is set before
    // ProcessChanges so that the bake run there uses the tiny sizes, and the maps are filled only
    // afterwards.
    void SetUp() override {
        ViewportGLTest::SetUp();
        if (HasFatalFailure()) return;
        Environment = new EnvironmentItem(Registry::SceneRoot, "Environment");
        Registry::AddItem(Environment, true);
        // The item's own first bake (at a tiny quality) comes first, so the maps filled by hand
        // below stay: nothing in these tests asks for another bake.
        BakeQuality::Override(TinyBake());
        Registry::ProcessChanges();
        Fill(Environment->mEnvironmentMap, [this](int face) { return Faces[std::size_t(face)]; });
        Fill(Environment->mIrradianceMap, [this](int) { return Radiance; });
        Fill(Environment->mPrefilterMap, [this](int) { return Radiance; });
        // A new texture object is needed because immutable GL storage cannot be specified a second
        // time.
        Environment->mBrdfLut = Texture2D{};
        // All four texels are equal, so a lookup returns (A, B) whatever the roughness, angle or
        // filtering.
        const std::array<Vector4, 4> lut{Vector4{A, B, 0, 1}, Vector4{A, B, 0, 1}, Vector4{A, B, 0, 1}, Vector4{A, B, 0, 1}};
        Environment->mBrdfLut.SetStorage(1, TextureFormat::RGBA16F, {2, 2})
            .SetSubImage(0, {0, 0}, {2, 2}, PixelFormat::RGBA, PixelType::Float, lut.data());
    }

    void TearDown() override {
        // The override is set through a static call and would otherwise carry over into later
        // tests.
        BakeQuality::ResetOverride();
        ViewportGLTest::TearDown();
    }

    // The results are overwritten by SetUp, so the sizes only need to be valid. Two prefilter
    // levels are the most a 2 x 2 face can have (2, then 1).
    static BakeQuality TinyBake() {
        BakeQuality q;
        q.EnvironmentSize = 4;
        q.IrradianceSize = 2;
        q.IrradianceSteps = 8;
        q.IrradianceDimension = 4;
        q.PrefilterSize = 2;
        q.PrefilterLevels = 2;
        q.PrefilterSamples = 2;
        q.PrefilterResolution = 4;
        q.BrdfSize = 2;
        q.BrdfSamples = 2;
        return q;
    }

    // Gives each face one colour in a single 2 x 2 level. With no further levels, a lookup at a
    // higher roughness level still lands on the same colour.
    template <typename ColorOf>
    static void Fill(CubeMapTexture& texture, ColorOf colorOf) {
        texture = CubeMapTexture{};
        texture.SetStorage(1, TextureFormat::RGBA16F, {2, 2});
        for (int face = 0; face < 6; ++face) {
            const Color3 c = colorOf(face);
            const std::array<Vector4, 4> pixels{Vector4{c, 1}, Vector4{c, 1}, Vector4{c, 1}, Vector4{c, 1}};
            texture.SetSubImage(CubeMapCoordinate(face), 0, {0, 0}, {2, 2}, PixelFormat::RGBA, PixelType::Float,
                                pixels.data());
        }
    }

    EnvironmentItem* Environment = nullptr;
    // +X, -X, +Y, -Y, +Z, -Z
    const std::array<Color3, 6> Faces{Color3{0.9f, 0.1f, 0.1f}, Color3{0.1f, 0.9f, 0.1f}, Color3{0.1f, 0.1f, 0.9f},
                                      Color3{0.9f, 0.9f, 0.1f}, Color3{0.1f, 0.9f, 0.9f}, Color3{0.9f, 0.1f, 0.9f}};
    // Used for both the irradiance and the prefiltered map, so diffuse and specular light have the
    // same colour.
    const Color3 Radiance{0.8f, 0.6f, 0.4f};
    // Scale and bias of the lookup table; the specular share becomes fs * (0.5 + 0.25).
    const float A = 0.5f;
    const float B = 0.25f;
};

TEST_F(EnvironmentTest, UseEnvironmentSwitchesTheBackdrop) {
    Frame();
    ExpectColor(SceneColor(Centre, Centre), Faces[5]);  // looking down -Z
    Environment->Attributes().Get(EnvironmentItem::UseEnvironmentKey).Set<Boolean>(false);
    Environment->Attributes().Get(EnvironmentItem::ColorKey).Set<ColorRgb>(Color3{0.25f, 0.5f, 0.75f});
    Frame();
    ExpectColor(SceneColor(Centre, Centre), Color3{0.25f, 0.5f, 0.75f});
}

TEST_F(EnvironmentTest, AQuarterTurnBringsAnotherFaceToTheCentre) {
    Environment->Attributes().Get(SceneItem::RotationHKey).Set<Float>(90.0f);
    Frame();
    const Vector4 centre = SceneColor(Centre, Centre);
    const bool sideFace = std::abs(centre.r - Faces[0].r) + std::abs(centre.g - Faces[0].g) < 1e-2f ||
                          std::abs(centre.r - Faces[1].r) + std::abs(centre.g - Faces[1].g) < 1e-2f;
    EXPECT_TRUE(sideFace) << centre.r << ", " << centre.g << ", " << centre.b;
}

TEST_F(EnvironmentTest, ASphereUnderAConstantEnvironmentMatchesTheReference) {
    const Color3 albedo{0.3f, 0.5f, 0.7f};
    Assign(AddMesh("/UVSphere"), AddMaterial(albedo));
    Frame();
    // Facing the camera: cosi = 1, no coat, no metal.
    const float fs = Reference::Fresnel(1.0f, 1.0f, 1.5f);
    const float specular = fs * (A + B);
    // With fs = 0.04 the specular share is 0.03, so red is 0.97 * 0.3 * 0.8 + 0.03 * 0.8 = 0.257.
    // The diffuse part receives only what is not reflected.
    const Color3 expected = (1.0f - specular) * albedo * Radiance + specular * Radiance;
    ExpectColor(SceneColor(Centre, Centre), expected, 5e-3f);
}

TEST_F(EnvironmentTest, AZeroIndexOfRefractionReflectsEverything) {
    const Color3 albedo{0.3f, 0.5f, 0.7f};
    PBRMaterialItem* material = AddMaterial(albedo);
    // An index of 0 gives a reflectance of ((0 - 1) / (0 + 1))^2 = 1. The specular share is then
    // 0.75 and red is 0.25 * 0.3 * 0.8 + 0.75 * 0.8 = 0.66.
    material->Attributes().Get(PBRMaterialItem::DielectricIORKey).Set<Float>(0.0f);
    Assign(AddMesh("/UVSphere"), material);
    Frame();
    EXPECT_TRUE(AllFinite(ReadRGBA(View->mOutputTexture)));
    const float specular = 1.0f * (A + B);
    ExpectColor(SceneColor(Centre, Centre), (1.0f - specular) * albedo * Radiance + specular * Radiance, 5e-3f);
}

TEST_F(ViewportGLTest, AParentedCameraShadesFromWhereItReallyIs) {
    auto* rig = new NullItem(Registry::SceneRoot, "Rig", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(rig, true);
    Place(rig, {0.0f, 0.0f, 3.0f});
    // LookFrom sets coordinates relative to the parent, so it follows the reparenting. Measured
    // from the local position (0, 0, 2), the depth would be sqrt(3) = 1.73 instead of sqrt(18) =
    // 4.24.
    Registry::Reparent(Camera, rig);
    LookFrom({0.0f, 0.0f, 2.0f});  // world (0, 0, 5)
    Assign(AddMesh("/Cube"), AddMaterial(Color3{0.5f}));
    Frame();
    // The view depth is the distance from the camera's world position.
    EXPECT_NEAR(Depth(Centre, Centre), std::sqrt(18.0f), 4e-3f);
}

}  // namespace
}  // namespace Plastivox::ViewportGLTest
