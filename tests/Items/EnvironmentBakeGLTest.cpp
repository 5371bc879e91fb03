// The lighting bake on the GPU, at small qualities, against the same formulas evaluated on the
// CPU: the panorama composite, the environment cube, irradiance, prefilter and the BRDF table.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Core/GLState.h"
#include "Core/Image.h"
#include "Items/BakeQuality.h"
#include "Items/BrdfTable.h"
#include "Items/EnvironmentBake.h"
#include "Support/GLFixture.h"
#include "Support/TestFiles.h"

namespace Plastivox {
namespace {

// Small enough to bake in a moment on a software rasteriser.
BakeQuality TestQuality() {
    // The tests read sizes and sample counts back from here for their CPU side, so both sides use
    // the same numbers: 32 irradiance steps and 64 BRDF samples. Five prefilter levels starting at
    // an edge of 32 have edges 32, 16, 8, 4 and 2.
    return {.EnvironmentSize = 32, .IrradianceSize = 8, .IrradianceSteps = 32, .IrradianceDimension = 32,
            .PrefilterSize = 32, .PrefilterLevels = 5, .PrefilterSamples = 16, .PrefilterResolution = 32,
            .BrdfSize = 16, .BrdfSamples = 64};
}

// Rows are stored from y = 0 upwards, and PanoramaDirection maps y = 0 to the lowest latitude, so
// the first row of a panorama built here looks straight down.
Image2D FloatImage(Vector2i size, const std::function<Vector3(int, int)>& colour) {
    // 12 bytes are the three floats of one RGB32F texel, without row padding. The cast comes first
    // so that the product is computed in size_t and not in int.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.x) * size.y * 12);
    for (int y = 0; y != size.y; ++y)
        for (int x = 0; x != size.x; ++x) {
            const Vector3 c = colour(x, y);
            // The floats are copied bit for bit, so infinity and NaN arrive in the image
            // unchanged. Texel (1, 2) of a 4 wide image starts at byte (2 * 4 + 1) * 12 = 108.
            std::memcpy(&bytes[(static_cast<std::size_t>(y) * size.x + x) * 12], &c, 12);
        }
    return Image2D{ImagePixelFormat::RGB32F, size, std::move(bytes)};
}

Image2D Constant(Vector2i size, Vector3 value) {
    return FloatImage(size, [=](int, int) { return value; });
}

// The direction of texel (i, j) of a cube face (row j from the face's t = 0), by GL's cube map
// face table.
Vector3 FaceDirection(int face, int i, int j, int size) {
    // The half moves to the texel centre. With size 32, i = 0 gives -0.96875 and i = 16 gives
    // 0.03125, so at an even size the "centre" texel n / 2 lies slightly off the face's axis.
    const float sc = 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(size) - 1.0f;
    const float tc = 2.0f * (static_cast<float>(j) + 0.5f) / static_cast<float>(size) - 1.0f;
    // The component set to 1 or -1 is the largest of the three, because sc and tc stay inside (-1,
    // 1). On the four side faces y is -tc, so row 0 is the upper edge there; on faces 2 and 3 tc
    // runs along z instead.
    switch (face) {
        case 0: return glm::normalize(Vector3{1.0f, -tc, -sc});
        case 1: return glm::normalize(Vector3{-1.0f, -tc, sc});
        case 2: return glm::normalize(Vector3{sc, 1.0f, tc});
        case 3: return glm::normalize(Vector3{sc, -1.0f, -tc});
        case 4: return glm::normalize(Vector3{sc, -tc, 1.0f});
        default: return glm::normalize(Vector3{-sc, -tc, -1.0f});
    }
}

// The direction of a panorama texel centre (the inverse of the environment pass's lookup).
Vector3 PanoramaDirection(int x, int y, Vector2i size) {
    // u falls as x grows. The middle column gives a longitude near 0, which is +X; a quarter of
    // the way from the left u is 0.75, which is +Z, and three quarters of the way is -Z.
    const float u = 1.0f - (static_cast<float>(x) + 0.5f) / static_cast<float>(size.x);
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size.y);
    // The divisions turn half the width into 0.5 / 0.1591 = 3.143, about half a turn, and half the
    // height into 0.5 / 0.3183 = 1.5708, about a quarter turn. The clamp stops just short of the
    // pole, past which the cosine would turn negative and flip the direction to the opposite
    // longitude.
    const float longitude = (u - 0.5f) / 0.1591f, latitude = std::clamp((v - 0.5f) / 0.3183f, -1.5707f, 1.5707f);
    return {std::cos(latitude) * std::cos(longitude), std::sin(latitude), std::cos(latitude) * std::sin(longitude)};
}

// One colour per dominant axis, in GL's face order.
const std::array<Vector3, 6> AxisColours{Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1},
                                         Vector3{1, 1, 0}, Vector3{0, 1, 1}, Vector3{1, 0, 1}};
// The result indexes both AxisColours and the cube's faces. Ties go to x before y and y before z.
// (0.2, -0.9, 0.3) gives 3, the -Y face.
int DominantFace(const Vector3& d) {
    const Vector3 a = glm::abs(d);
    if (a.x >= a.y && a.x >= a.z) return d.x > 0 ? 0 : 1;
    // x needs no second look: getting here means that y or z is larger than x, so the greater of
    // those two is the overall maximum.
    if (a.y >= a.z) return d.y > 0 ? 2 : 3;
    return d.z > 0 ? 4 : 5;
}

// The cast needs the enumerators to be numbered in GL's face order, the same order FaceDirection
// switches on. The texels come back row by row, so texel (i, j) of a face with edge n is at j * n
// + i.
std::vector<Vector3> ReadFace(const CubeMapTexture& cube, int face, int level) {
    return cube.Image<Vector3>(static_cast<CubeMapCoordinate>(face), level, PixelFormat::RGB, PixelType::Float);
}

// The CPU side of the irradiance formula for a constant environment: pi * sum(pdf) / N.
float ConstantIrradianceFactor(int steps) {
    // One step width serves both angles: the outer loop goes round the full circle and the inner
    // one from the pole to the horizon. 32 steps give 32 * 8 samples.
    const float delta = Constants::Tau / static_cast<float>(steps);
    float sum = 0.0f, count = 0.0f;
    for (int i = 0; static_cast<float>(i) * delta < 2.0f * 3.14159265359f; ++i)
        for (int j = 0; static_cast<float>(j) * delta < 0.5f * 3.14159265359f; ++j) {
            count += 1.0f;
            const float theta = static_cast<float>(j) * delta;
            const float pdf = std::cos(theta) * std::sin(theta);
            // Samples without weight, such as the whole row at theta = 0, still count in the
            // divisor. That pulls a coarse sum below 1: with 32 steps the factor is about 0.987,
            // with 512 about 0.99995.
            if (pdf > 0.0f) sum += pdf;
        }
    return 3.14159265359f * sum / count;
}

// The BRDF table's integral for one texel, on the CPU with the same samples.
Vector2 BrdfIntegral(float NdotV, float roughness, int count) {
    // The surface normal is +z, so V.z is NdotV and the rest of the unit length goes into x. The
    // max keeps a rounding error at NdotV = 1 from putting a negative number under the root.
    const Vector3 V{std::sqrt(std::max(0.0f, 1.0f - NdotV * NdotV)), 0.0f, NdotV};
    const float k = roughness * roughness / 2.0f;
    // G1(1) is 1 for any k, as x * (1 - k) + k is then 1; towards grazing angles it falls, and
    // faster with a larger k. It is applied to both the light and the view direction below.
    auto G1 = [k](float x) { return x / (x * (1.0f - k) + k); };
    // The sums are doubles so that adding many small float terms loses no precision that would
    // count against the test's tolerance.
    double A = 0.0, B = 0.0;
    for (int i = 0; i != count; ++i) {
        std::uint32_t bits = static_cast<std::uint32_t>(i);
        // The five swaps, of halves, single bits, pairs, nibbles and bytes, together reverse the
        // 32 bits of i. Scaled below to the unit range, i = 1, 2, 3 become 0.5, 0.25, 0.75, which
        // spreads the samples evenly for any count.
        bits = (bits << 16) | (bits >> 16);
        bits = ((bits & 0x55555555u) << 1) | ((bits & 0xAAAAAAAAu) >> 1);
        bits = ((bits & 0x33333333u) << 2) | ((bits & 0xCCCCCCCCu) >> 2);
        bits = ((bits & 0x0F0F0F0Fu) << 4) | ((bits & 0xF0F0F0F0u) >> 4);
        bits = ((bits & 0x00FF00FFu) << 8) | ((bits & 0xFF00FF00u) >> 8);
        const Vector2 xi{static_cast<float>(bits) * 2.3283064365386963e-10f, static_cast<float>(i) / static_cast<float>(count)};
        const float a = roughness * roughness;
        const float phi = Constants::Tau * xi.x;
        // xi.y = 0 gives cosTheta = 1, a half vector on the normal. At roughness 1 the formula is
        // sqrt(1 - xi.y), so xi.y = 0.75 gives 0.5; near roughness 0 the samples crowd around the
        // normal. xi.y stays below 1, which keeps cosTheta, and so H.z, above zero.
        const float cosTheta = std::sqrt((1.0f - xi.y) / (1.0f + (a * a - 1.0f) * xi.y));
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        // The frame around N = +z: right (0, -1, 0), up (1, 0, 0).
        const Vector3 H = glm::normalize(Vector3{0.0f, -1.0f, 0.0f} * (std::cos(phi) * sinTheta) +
                                         Vector3{1.0f, 0.0f, 0.0f} * (std::sin(phi) * sinTheta) + Vector3{0, 0, 1} * cosTheta);
        // V mirrored about the half vector H is the light direction that this sample stands for.
        const Vector3 L = glm::normalize(2.0f * glm::dot(V, H) * H - V);
        // A light direction below the surface adds nothing but stays in the divisor, since the
        // sums are divided by count and not by the number of samples kept.
        if (L.z <= 0.0f) continue;
        const float VdotH = std::max(glm::dot(V, H), 0.0f);
        // NdotV must be above zero here. The caller passes texel centres, the smallest being 0.5 /
        // 16 = 0.03125.
        const float Gvis = G1(L.z) * G1(NdotV) * VdotH / (std::max(H.z, 0.0f) * NdotV);
        // The Fresnel term is split so that the surface's base reflectance F0 factors out of the
        // integral: reflectance is F0 * A + B, and the table stores A and B.
        const float Fc = std::pow(1.0f - VdotH, 5.0f);
        A += (1.0f - Fc) * Gvis;
        B += Fc * Gvis;
    }
    return {static_cast<float>(A / count), static_cast<float>(B / count)};
}

bool AllFinite(const std::vector<Vector3>& texels) {
    return std::all_of(texels.begin(), texels.end(), [](const Vector3& t) { return std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z); });
}

// The image locals in the tests are passed by pointer, so they have to stay alive across the
// BakeWith call. A test may call BakeWith repeatedly; the readers then see the latest bake.
class EnvironmentBakeGLTest : public Test::GLFixture {
protected:
    void BakeWith(std::vector<PanoramaSource> sources, const BakeQuality& quality = TestQuality()) {
        Bake.Bake(sources, quality);
    }
    // Reads level 0 back row by row, so texel (x, y) is at y * width + x, with the width that the
    // size rule chose for this bake.
    std::vector<Vector4> Panorama() const { return Bake.Panorama().Image<Vector4>(0, PixelFormat::RGBA, PixelType::Float); }

    // GoogleTest builds a new fixture object for each test, so no baked maps carry over from one
    // test to the next.
    EnvironmentBake Bake;
};

TEST_F(EnvironmentBakeGLTest, SixColourPanoramaLandsOnTheFacesWithGLsFaceLayout) {
    const Vector2i size{256, 128};
    // The panorama is painted by direction, not by pixel position, so the expected face colours
    // follow from DominantFace alone. A lookup without the flip of u would swap the colours of
    // faces 4 and 5.
    const Image2D panorama = FloatImage(size, [&](int x, int y) { return AxisColours[DominantFace(PanoramaDirection(x, y, size))]; });
    BakeWith({{&panorama, 1.0f, "six colours"}});
    const int n = TestQuality().EnvironmentSize;
    for (int face = 0; face != 6; ++face) {
        SCOPED_TRACE(face);
        const std::vector<Vector3> texels = ReadFace(Bake.EnvironmentMap(), face, 0);
        ASSERT_EQ(texels.size(), static_cast<std::size_t>(n * n));
        // The centre shows the face's own axis colour...
        EXPECT_NEAR(glm::distance(texels[(n / 2) * n + n / 2], AxisColours[face]), 0.0f, 0.02f);
        // ...and every texel well inside a region shows the colour the CPU lookup of its direction
        // finds, which checks the up vectors and the u flip as well.
        int checked = 0;
        // A step of 3 over 32 texels tries 11 * 11 = 121 positions per face.
        for (int j = 0; j < n; j += 3)
            for (int i = 0; i < n; i += 3) {
                const Vector3 d = FaceDirection(face, i, j, n);
                const Vector3 a = glm::abs(d);
                const float sorted[3] = {a.x, a.y, a.z};
                const float top = std::max({a.x, a.y, a.z});
                // The sum less the largest and the smallest leaves the middle value. For (0.8,
                // 0.5, 0.33) that is 0.5, and the gap of 0.3 is wide enough to be checked.
                const float second = sorted[0] + sorted[1] + sorted[2] - top - std::min({a.x, a.y, a.z});
                if (top - second < 0.15f) continue;  // near a region boundary
                EXPECT_NEAR(glm::distance(texels[j * n + i], AxisColours[DominantFace(d)]), 0.0f, 0.02f)
                    << i << "," << j << " got " << texels[j * n + i].x << " " << texels[j * n + i].y << " " << texels[j * n + i].z
                    << " expected face " << DominantFace(d);
                ++checked;
            }
        // Without this count the loop could skip all its texels and still pass.
        EXPECT_GT(checked, 20);
    }
}

// A weighted average of equal values is that value whatever the samples are, so the environment
// and the prefilter levels must return c itself. The irradiance is a scaled sum and returns c
// times the factor for the coarse step count. ASSERT stops at the first bad texel instead of
// reporting thousands.
TEST_F(EnvironmentBakeGLTest, ConstantPanoramaGivesItsValueEverywhereAndTheIrradianceSum) {
    const Vector3 c{0.25f, 0.5f, 0.75f};
    const Image2D panorama = Constant({64, 32}, c);
    BakeWith({{&panorama, 1.0f, "constant"}});
    const BakeQuality q = TestQuality();
    for (int face = 0; face != 6; ++face) {
        for (const Vector3& t : ReadFace(Bake.EnvironmentMap(), face, 0)) ASSERT_NEAR(glm::distance(t, c), 0.0f, 2e-3f);
        for (int level = 0; level != q.PrefilterLevels; ++level)
            for (const Vector3& t : ReadFace(Bake.PrefilterMap(), face, level))
                ASSERT_NEAR(glm::distance(t, c), 0.0f, 3e-3f) << "level " << level;
        const Vector3 irradiance = c * ConstantIrradianceFactor(q.IrradianceSteps);
        for (const Vector3& t : ReadFace(Bake.IrradianceMap(), face, 0)) ASSERT_NEAR(glm::distance(t, irradiance), 0.0f, 3e-3f);
    }
    // At the full step count the factor is about 1: a constant environment lights by itself.
    EXPECT_NEAR(ConstantIrradianceFactor(512), 1.0f, 0.01f);
}

TEST_F(EnvironmentBakeGLTest, SkyOverGroundMatchesTheCpuSumsUpDownAndSideways) {
    const Vector3 sky{1.0f, 1.0f, 1.0f}, ground{0.1f, 0.1f, 0.1f};
    // v grows with y, so the upper rows are sky. Row 16 has v = 16.5 / 32, just above the horizon,
    // and row 15 lies just below it.
    const Image2D panorama = FloatImage({64, 32}, [&](int, int y) { return y >= 16 ? sky : ground; });
    BakeWith({{&panorama, 1.0f, "sky"}});
    const int n = TestQuality().IrradianceSize;
    // With the factor of about 0.987 the expected values are 0.987 facing up, 0.099 facing down
    // and 0.543 sideways.
    const float factor = ConstantIrradianceFactor(TestQuality().IrradianceSteps);
    // The lambda returns a copy of the texel, which matters because the vector it is taken from is
    // a temporary. With n = 8 it is index 36.
    auto centre = [&](int face) { return ReadFace(Bake.IrradianceMap(), face, 0)[(n / 2) * n + n / 2]; };
    // Facing up, nearly every weighted sample is sky; facing down, ground; sideways, half each.
    EXPECT_NEAR(centre(2).y, sky.y * factor, 0.05f);
    EXPECT_NEAR(centre(3).y, ground.y * factor, 0.05f);
    // Sideways the samples near the horizon read blurred mip levels that mix sky and ground, so the
    // match is looser there.
    for (int face : {0, 1, 4, 5}) EXPECT_NEAR(centre(face).y, 0.5f * (sky.y + ground.y) * factor, 0.07f) << face;
}

TEST_F(EnvironmentBakeGLTest, BrightSpotLightsOnlyTheHemisphereFacingIt) {
    // A spot straight along +X (the panorama's centre), black elsewhere.
    const Vector2i size{64, 32};
    const Image2D panorama = FloatImage(size, [&](int x, int y) {
        // A cosine above 0.97 is a cap of about 14 degrees around +X, roughly five texels across
        // in this panorama.
        return glm::dot(PanoramaDirection(x, y, size), Vector3{1, 0, 0}) > 0.97f ? Vector3{50.0f} : Vector3{0.0f};
    });
    BakeWith({{&panorama, 1.0f, "spot"}});
    const int n = TestQuality().IrradianceSize;
    // Facing it, the spot lights; facing away (well past its horizon) at most the faint spread of
    // the blurred mip levels the sparse samples read is left: under 2 % of the lit side.
    float lit = 0.0f, dark = 0.0f;
    for (int face = 0; face != 6; ++face) {
        const std::vector<Vector3> texels = ReadFace(Bake.IrradianceMap(), face, 0);
        for (int j = 0; j != n; ++j)
            for (int i = 0; i != n; ++i) {
                // The limits of 0.5 and -0.5 leave out the band in which the spot crosses the
                // texel's horizon. At -0.5 the spot's centre is 30 degrees below that horizon, so
                // the whole 14 degree cap is hidden.
                const float facing = glm::dot(FaceDirection(face, i, j, n), Vector3{1, 0, 0});
                if (facing > 0.5f) {
                    EXPECT_GT(texels[j * n + i].x, 0.1f) << face << ":" << i << "," << j;
                    lit = std::max(lit, texels[j * n + i].x);
                }
                if (facing < -0.5f) dark = std::max(dark, texels[j * n + i].x);
            }
    }
    // The limit is relative to the brightest lit texel, so it does not depend on the spot's size
    // or its value of 50.
    EXPECT_LT(dark, 0.02f * lit) << dark << " of " << lit;
}

TEST_F(EnvironmentBakeGLTest, PrefilterLevelZeroIsTheEnvironmentAtLevelZero) {
    const Vector2i size{128, 64};
    const Image2D panorama = FloatImage(size, [&](int x, int y) {
        const Vector3 d = PanoramaDirection(x, y, size);
        // The colour encodes the direction, +X being (1, 0.5, 0.5), so a mirrored, turned or
        // swapped face shows up as a difference.
        return Vector3{0.5f + 0.5f * d.x, 0.5f + 0.5f * d.y, 0.5f + 0.5f * d.z};
    });
    BakeQuality q = TestQuality();
    // Equal edges make texel t of both maps look in the same direction, which the comparison by
    // index below needs whatever TestQuality says.
    q.PrefilterSize = q.EnvironmentSize;
    BakeWith({{&panorama, 1.0f, "pattern"}}, q);
    for (int face = 0; face != 6; ++face) {
        const std::vector<Vector3> environment = ReadFace(Bake.EnvironmentMap(), face, 0);
        const std::vector<Vector3> prefiltered = ReadFace(Bake.PrefilterMap(), face, 0);
        ASSERT_EQ(environment.size(), prefiltered.size());
        for (std::size_t t = 0; t != environment.size(); ++t)
            ASSERT_NEAR(glm::distance(environment[t], prefiltered[t]), 0.0f, 5e-3f) << face << ":" << t;
    }
}

TEST_F(EnvironmentBakeGLTest, BrdfTexelsMatchTheCpuIntegral) {
    // The table depends on the angle, the roughness and the sample count, so any panorama will do.
    const Image2D panorama = Constant({8, 4}, Vector3{1.0f});
    BakeWith({{&panorama, 1.0f, "any"}});
    const BakeQuality q = TestQuality();
    const Texture2D& table = Bake.BrdfLut();
    ASSERT_EQ(table.ImageSize(0), Vector2i{q.BrdfSize});
    const std::vector<Vector3> texels = table.Image<Vector3>(0, PixelFormat::RGB, PixelType::Float);
    for (int y = 0; y < q.BrdfSize; y += 3)
        for (int x = 0; x < q.BrdfSize; x += 3) {
            // NdotV runs along x and roughness along y, both taken at texel centres, so neither is
            // ever 0 or 1.
            const float NdotV = (static_cast<float>(x) + 0.5f) / q.BrdfSize, roughness = (static_cast<float>(y) + 0.5f) / q.BrdfSize;
            const Vector2 expected = BrdfIntegral(NdotV, roughness, q.BrdfSamples);
            const Vector3 got = texels[static_cast<std::size_t>(y) * q.BrdfSize + x];
            EXPECT_NEAR(got.x, expected.x, 5e-3f) << NdotV << "," << roughness;
            EXPECT_NEAR(got.y, expected.y, 5e-3f) << NdotV << "," << roughness;
        }
    const Vector3 smooth = texels[q.BrdfSize - 1];  // NdotV near 1, roughness near 0
    // For a nearly smooth surface seen almost head-on, 1 - VdotH is about 0.031 and its fifth
    // power vanishes. The geometry term is close to 1, so the scale goes to 1 and the bias to 0.
    EXPECT_NEAR(smooth.x, 1.0f, 0.02f);
    EXPECT_NEAR(smooth.y, 0.0f, 0.02f);
}

struct SizeRuleCase {
    const char* Name;
    // The sizes of the two children in composite order, then the size the panorama must get.
    Vector2i First, Second, Panorama;
};
// A later child takes over the size if it is larger in both directions. Equal height is not
// enough, as the third case shows, and the two directions are never mixed into a size that no
// child has.
constexpr SizeRuleCase kSizeRuleCases[] = {
    {"LargerBothWaysWins", {8, 4}, {16, 8}, {16, 8}},
    {"LargerOneWayLoses", {16, 8}, {8, 16}, {16, 8}},
    {"WiderButNotTallerLoses", {8, 8}, {16, 8}, {8, 8}},
};

TEST_F(EnvironmentBakeGLTest, PanoramaSizeRule) {
    for (const SizeRuleCase& c : kSizeRuleCases) {
        SCOPED_TRACE(c.Name);
        const Image2D first = Constant(c.First, Vector3{1.0f}), second = Constant(c.Second, Vector3{0.5f});
        BakeWith({{&first, 1.0f, "first"}, {&second, 1.0f, "second"}});
        EXPECT_EQ(Bake.PanoramaSize(), c.Panorama);
        // The reported size and that of the texture itself are checked separately, as the same
        // object is baked again for each case.
        EXPECT_EQ(Bake.Panorama().ImageSize(0), c.Panorama);
    }
}

TEST_F(EnvironmentBakeGLTest, CompositeScalesByNearestSampleBlendsByOpacityInOrder) {
    // A 16 x 8 child sets the size (at opacity 0 it adds nothing); a 4 x 2 child of distinct texels
    // is scaled into it exactly: panorama texel (x, y) shows (x * 4 / 16, y * 2 / 8).
    const Image2D sizer = Constant({16, 8}, Vector3{9.0f});
    const Image2D small = FloatImage({4, 2}, [](int x, int y) { return Vector3{float(x), float(y), 1.0f}; });
    // The sizer's value of 9 would be plain to see if opacity 0 let any of it through.
    BakeWith({{&sizer, 0.0f, "sizer"}, {&small, 1.0f, "small"}});
    std::vector<Vector4> texels = Panorama();
    ASSERT_EQ(texels.size(), 16u * 8u);
    // Exact comparison works because nearest sampling at opacity 1 passes small whole numbers
    // through unchanged. Panorama texel (15, 7) shows child texel (3, 1).
    for (int y = 0; y != 8; ++y)
        for (int x = 0; x != 16; ++x)
            EXPECT_EQ(Vector3(texels[y * 16 + x]), (Vector3{float(x * 4 / 16), float(y * 2 / 8), 1.0f})) << x << "," << y;

    // One child at opacity 0.5 over the cleared (zero) panorama: half its colour.
    const Image2D red = Constant({8, 4}, Vector3{0.8f, 0.0f, 0.0f});
    BakeWith({{&red, 0.5f, "red"}});
    for (const Vector4& t : Panorama()) ASSERT_NEAR(t.x, 0.4f, 1e-3f);
    // Two children: the second is blended over the first.
    const Image2D green = Constant({8, 4}, Vector3{0.0f, 0.8f, 0.0f});
    BakeWith({{&red, 1.0f, "red"}, {&green, 0.5f, "green"}});
    // Red keeps 0.8 * (1 - 0.5) = 0.4 and green adds 0.8 * 0.5 = 0.4. In the opposite order, red
    // at opacity 1 would cover the green completely.
    for (const Vector4& t : Panorama()) {
        ASSERT_NEAR(t.x, 0.4f, 1e-3f);
        ASSERT_NEAR(t.y, 0.4f, 1e-3f);
    }
    // Opacity outside [0, 1] is clamped: 2 composites like 1, -1 like 0.
    BakeWith({{&red, 2.0f, "red"}});
    // Unclamped, an opacity of 2 would give 1.6 here.
    for (const Vector4& t : Panorama()) ASSERT_NEAR(t.x, 0.8f, 1e-3f);
    BakeWith({{&red, 1.0f, "red"}, {&green, -1.0f, "green"}});
    // Unclamped, an opacity of -1 would subtract the green and give -0.8.
    for (const Vector4& t : Panorama()) ASSERT_NEAR(t.y, 0.0f, 1e-3f);
}

TEST_F(EnvironmentBakeGLTest, NonSquarePanoramaIsCoveredByTheDispatch) {
    // 40 x 8: every texel, the last column and row too, is cleared and written.
    const Image2D wide = FloatImage({40, 8}, [](int x, int) { return Vector3{float(x + 1), 0.0f, 0.0f}; });
    BakeWith({{&wide, 1.0f, "wide"}});
    // The expected values start at 1, so a texel that was cleared but not written, which reads 0,
    // cannot pass.
    const std::vector<Vector4> texels = Panorama();
    ASSERT_EQ(texels.size(), 40u * 8u);
    for (int y = 0; y != 8; ++y)
        for (int x = 0; x != 40; ++x) EXPECT_EQ(texels[y * 40 + x].x, float(x + 1)) << x << "," << y;
}

TEST_F(EnvironmentBakeGLTest, GreyPngStaysGrey) {
    Image2D grey;
    ASSERT_TRUE(LoadImage(Plastivox::Test::DataFile("ImageGrey2x2.png"), grey));
    // One byte per texel is what lets the loop below use t as an index into Data().
    ASSERT_EQ(grey.Format(), ImagePixelFormat::R8);
    BakeWith({{&grey, 1.0f, "grey"}});
    const std::vector<Vector4> texels = Panorama();
    ASSERT_EQ(texels.size(), 4u);
    for (int t = 0; t != 4; ++t) {
        // The tolerance is about half of one byte step (1 / 255 = 0.0039), so a neighbouring grey
        // value fails. Checking y and z shows that the single channel is spread to all three and
        // not left in red alone.
        const float expected = grey.Data()[t] / 255.0f;
        EXPECT_NEAR(texels[t].x, expected, 2e-3f);
        EXPECT_NEAR(texels[t].y, expected, 2e-3f);
        EXPECT_NEAR(texels[t].z, expected, 2e-3f);
    }
}

TEST_F(EnvironmentBakeGLTest, HdrValuesAreClampedAndEveryResultStaysFinite) {
    // 5000 reaches the cube as 1000.
    const Image2D bright = Constant({16, 8}, Vector3{5000.0f});
    BakeWith({{&bright, 1.0f, "bright.hdr"}});
    for (const Vector3& t : ReadFace(Bake.EnvironmentMap(), 0, 0)) ASSERT_NEAR(t.x, 1000.0f, 1.0f);
    // 1e6, infinity and NaN: nothing non-finite anywhere, even blended (0 x inf would be NaN).
    const float inf = std::numeric_limits<float>::infinity();
    const Image2D huge = FloatImage({16, 8}, [&](int x, int) {
        return x % 3 == 0 ? Vector3{1e6f} : x % 3 == 1 ? Vector3{inf} : Vector3{std::numeric_limits<float>::quiet_NaN()};
    });
    BakeWith({{&huge, 1.0f, "huge.hdr"}, {&huge, 0.5f, "huge.hdr"}});
    for (const Vector4& t : Panorama()) ASSERT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z));
    // One non-finite texel would spread through the weighted sums into the filtered maps, so all
    // three maps and all prefilter levels are read, not just the environment.
    for (int face = 0; face != 6; ++face) {
        EXPECT_TRUE(AllFinite(ReadFace(Bake.EnvironmentMap(), face, 0)));
        EXPECT_TRUE(AllFinite(ReadFace(Bake.IrradianceMap(), face, 0)));
        for (int level = 0; level != TestQuality().PrefilterLevels; ++level) EXPECT_TRUE(AllFinite(ReadFace(Bake.PrefilterMap(), face, level)));
    }
}

TEST_F(EnvironmentBakeGLTest, NoUsableSourceUsesTheDefaultPanorama) {
    const Image2D empty;
    // Both kinds of unusable source go into one bake: no image at all, and an image without
    // pixels. With both skipped nothing is left to set a size, so the 16 x 16 default steps in.
    BakeWith({{nullptr, 1.0f, "never loaded"}, {&empty, 1.0f, "empty"}});
    EXPECT_EQ(Bake.PanoramaSize(), (Vector2i{16, 16}));
    // The default: dark ground below the horizon, bright sky above.
    const int n = TestQuality().EnvironmentSize;
    EXPECT_GT(ReadFace(Bake.EnvironmentMap(), 2, 0)[(n / 2) * n + n / 2].x, 0.9f);
    EXPECT_LT(ReadFace(Bake.EnvironmentMap(), 3, 0)[(n / 2) * n + n / 2].x, 0.2f);
}

TEST_F(EnvironmentBakeGLTest, ChildLargerThanTheTextureLimitIsDownscaledWithAMessage) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // One row keeps the image small even at a large limit: 16385 texels take under 200 KB. The
    // height must stay 1 and not be scaled down to 0.
    const Image2D tooWide = Constant({maxSize + 1, 1}, Vector3{0.5f});
    BakeWith({{&tooWide, 1.0f, "wide.png"}});
    EXPECT_EQ(Bake.PanoramaSize(), (Vector2i{maxSize, 1}));
    ASSERT_EQ(Bake.Messages().size(), 1u);
    EXPECT_NE(Bake.Messages()[0].find("wide.png"), std::string::npos) << Bake.Messages()[0];
}

TEST_F(EnvironmentBakeGLTest, RestoresTheStateItFound) {
    GLint framebufferBefore = -1;
    // The binding is read, not assumed to be 0, since an offscreen context may draw to a
    // framebuffer of its own.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebufferBefore);
    GLState::Disable(GLFeature::DepthTest);
    GLState::Disable(GLFeature::FaceCulling);
    GLState::Enable(GLFeature::Blending);
    GLState::Enable(GLFeature::ScissorTest);
    // The numbers from here on differ from one another and from GL's defaults, so resetting to
    // defaults would not pass for restoring.
    GLState::SetScissor({1, 2}, {3, 4});
    GLState::SetViewport({5, 6}, {7, 8});
    GLState::SetClearDepth(0.25f);
    const Image2D panorama = Constant({8, 4}, Vector3{1.0f});
    BakeWith({{&panorama, 1.0f, "any"}});
    EXPECT_FALSE(GLState::IsEnabled(GLFeature::DepthTest));
    EXPECT_FALSE(GLState::IsEnabled(GLFeature::FaceCulling));
    EXPECT_TRUE(GLState::IsEnabled(GLFeature::Blending));
    EXPECT_TRUE(GLState::IsEnabled(GLFeature::ScissorTest));
    GLint viewport[4], framebuffer = -1;
    GLfloat clearDepth = 0.0f;
    // These values are asked of GL itself, whereas the features above are asked of GLState.
    // Entries 0 and 3 are the viewport's x and height.
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    EXPECT_EQ(viewport[0], 5);
    EXPECT_EQ(viewport[3], 8);
    EXPECT_EQ(framebuffer, framebufferBefore);
    EXPECT_EQ(clearDepth, 0.25f);
    // The passes that pick their own levels switch the cube's anisotropic filtering off; its
    // draws get it back.
    GLfloat anisotropy = 0.0f;
    glGetTextureParameterfv(Bake.EnvironmentMap().Id(), GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
    EXPECT_EQ(anisotropy, 16.0f);
}

TEST_F(EnvironmentBakeGLTest, TheBrdfTableIsBakedOncePerContext) {
    const Image2D panorama = Constant({8, 4}, Vector3{1.0f});
    BakeWith({{&panorama, 1.0f, "any"}});
    // The count is taken after the first bake, which may or may not have had to make the table.
    // From here on it must not move.
    const std::size_t before = BrdfTable::BakeCount();
    const GLuint table = Bake.BrdfLut().Id();
    EnvironmentBake second;
    second.Bake(std::vector<PanoramaSource>{{&panorama, 1.0f, "any"}}, TestQuality());
    EXPECT_EQ(BrdfTable::BakeCount(), before);
    EXPECT_EQ(second.BrdfLut().Id(), table);
}

}  // namespace
}  // namespace Plastivox
