// SMAAGLTest.cpp: SMAA 1x through Viewport::Draw: a flat image passes unchanged, a slanted hard
// edge gets intermediate values in the output only, and a straight axis-aligned edge is kept.
#include <algorithm>
#include <cmath>
#include <set>

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "ViewportGLFixture.h"

namespace Plastivox::ViewportGLTest {
namespace {

class SMAATest : public ViewportGLTest {
protected:
    // A large bright quad whose left edge crosses the view, turned by `roll` degrees, over black.
    void EdgeScene(float roll) {
        View->mClearColor = Color4{0.0f, 0.0f, 0.0f, 1.0f};
        MeshItem* quad = AddMesh(WriteObj("Quad", QuadObj(10.0f, {0.0f, 0.0f, 1.0f})));
        Place(quad, {10.0f, 0.0f, 0.0f});
        quad->Attributes().Get(SceneItem::RotationBKey).Set<Float>(roll);
        Assign(quad, AddMaterial(Color3{1.0f}));
        Frame();
    }
    // Pixels two or more away from the border (SMAA reads neighbours up to two pixels out).
    template <typename Body>
    static void ForInner(Body&& body) {
        for (int y = 2; y < Size - 2; ++y)
            for (int x = 2; x < Size - 2; ++x) body(x, y);
    }
};

TEST_F(SMAATest, AFlatImagePassesUnchanged) {
    Frame();
    const Image<Vector4> edges = ReadRGBA(View->mEdgesTexture);
    const Image<Vector4> weights = ReadRGBA(View->mBlendTexture);
    // RG8: the missing alpha reads back as 1.
    EXPECT_TRUE(std::all_of(edges.Pixels.begin(), edges.Pixels.end(), [](const Vector4& p) { return p.r == 0 && p.g == 0; }));
    EXPECT_TRUE(std::all_of(weights.Pixels.begin(), weights.Pixels.end(), [](const Vector4& p) { return p == Vector4{0}; }));
    EXPECT_EQ(ReadRGBA(View->mOutputTexture).Pixels, ReadRGBA(View->mCorrectedTexture).Pixels);
}

TEST_F(SMAATest, ASlantedEdgeGetsIntermediateValuesInTheOutputOnly) {
    EdgeScene(20.0f);
    const Image<Vector4> corrected = ReadRGBA(View->mCorrectedTexture);
    const Image<Vector4> output = ReadRGBA(View->mOutputTexture);
    std::set<float> levels;
    ForInner([&](int x, int y) { levels.insert(corrected.At(x, y).g); });
    ASSERT_EQ(levels.size(), 2u) << "the rasterised edge is hard";
    const float dark = *levels.begin();
    const float bright = *levels.rbegin();

    int between = 0;
    ForInner([&](int x, int y) {
        const float v = output.At(x, y).g;
        EXPECT_GE(v, dark - 1e-3f);
        EXPECT_LE(v, bright + 1e-3f);
        if (v > dark + 0.02f && v < bright - 0.02f) ++between;
    });
    EXPECT_GT(between, 10);
}

TEST_F(SMAATest, AStraightAxisAlignedEdgeIsKept) {
    EdgeScene(0.0f);
    const Image<Vector4> corrected = ReadRGBA(View->mCorrectedTexture);
    const Image<Vector4> output = ReadRGBA(View->mOutputTexture);
    ForInner([&](int x, int y) { ASSERT_EQ(output.At(x, y), corrected.At(x, y)) << x << ", " << y; });
    EXPECT_NE(corrected.At(20, 32), corrected.At(44, 32));  // the edge is there
}

// Under GL's default repeat the search table's end-of-line lookup (v = 32.5 / 16) wraps to row 0
// and reads "two more pixels" instead of none; both tables are sampled clamped to the edge.
TEST_F(SMAATest, TheLookupTablesAreClampedToTheEdge) {
    for (const Texture2D* table : {&View->mSearchTexture, &View->mAreaTexture}) {
        GLint wrapS = 0, wrapT = 0;
        glGetTextureParameteriv(table->Id(), GL_TEXTURE_WRAP_S, &wrapS);
        glGetTextureParameteriv(table->Id(), GL_TEXTURE_WRAP_T, &wrapT);
        EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);
    }
    EXPECT_EQ(View->mSearchTexture.ImageSize(0), (Vector2i{64, 16}));
    EXPECT_EQ(View->mAreaTexture.ImageSize(0), (Vector2i{160, 560}));
}

}  // namespace
}  // namespace Plastivox::ViewportGLTest
