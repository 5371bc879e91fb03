// CompileMeshGLTest.cpp: CompileMesh binds every attribute at its location, keeps the index
// width of the data and draws the right count.
#include <epoxy/gl.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Core/CompileMesh.h"
#include "Core/Shader.h"
#include "Core/ShaderProgram.h"
#include "Support/GLFixture.h"
#include "Support/OffscreenTarget.h"

namespace Plastivox {
namespace {

using Test::OffscreenTarget;
using Test::PixelImage;
using Test::Rgba8;

// Draws the vertex colour when every other attribute arrived at its location with the value
// the test put there, magenta otherwise.
constexpr const char* kCheckVertex = R"(#version 460 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 textureCoordinates;
layout(location = 2) in vec3 color;
layout(location = 3) in vec4 tangent;
layout(location = 5) in vec3 normal;
out vec4 vColor;
void main() {
    bool ok = textureCoordinates == position.xy * 0.5 + 0.5
           && tangent == vec4(1.0, 0.0, 0.0, -1.0)
           && normal == vec3(0.0, 0.0, 1.0);
    vColor = ok ? vec4(color, 1.0) : vec4(1.0, 0.0, 1.0, 1.0);
    gl_Position = vec4(position, 1.0);
}
)";

constexpr const char* kColorFragment = R"(#version 460 core
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// The left half of the view as a quad: 0 1 on the bottom, 3 2 on top.
MeshData LeftHalfQuad() {
    MeshData data;
    data.Positions = {{-1.0f, -1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}};
    // Maps positions from -1..1 to 0..1: (-1, -1) becomes (0, 0) and (0, 1) becomes (0.5, 1). The
    // vertex shader repeats this sum and compares with ==, which works because these values are
    // exact in binary floating point.
    for (const Vector3& p : data.Positions) data.TextureCoordinates.push_back(Vector2{p} * 0.5f + 0.5f);
    data.Colors.assign(4, Color3{0.0f, 1.0f, 0.0f});
    // The tangents and normals must equal the constants in the vertex shader; a change on one side
    // alone turns the quad magenta.
    data.Tangents.assign(4, Vector4{1.0f, 0.0f, 0.0f, -1.0f});
    data.Normals.assign(4, Vector3{0.0f, 0.0f, 1.0f});
    return data;
}

// One way of indexing the same quad. Its two triangles take six indices, so the element buffer
// must hold 12 bytes for shorts and 24 for ints.
struct IndexCase {
    const char* Name;
    MeshIndexType Type;
    GLint IndexBufferBytes;  // 0: no index buffer
};

constexpr IndexCase kIndexCases[] = {
    {"UnsignedShort", MeshIndexType::UnsignedShort, 6 * 2},
    {"UnsignedInt", MeshIndexType::UnsignedInt, 6 * 4},
    {"NotIndexed", MeshIndexType::None, 0},
};

class CompileMeshGLTest : public Test::GLFixture, public testing::WithParamInterface<IndexCase> {
protected:
    // Builds the checking program and draws the mesh into a freshly cleared target, so pixels the
    // quad does not cover read back as zero in all four channels.
    void mDraw(const Mesh& mesh, OffscreenTarget& target) {
        Shader vert{ShaderStage::Vertex}, frag{ShaderStage::Fragment};
        vert.AddSource(kCheckVertex);
        frag.AddSource(kColorFragment);
        Shader::CompileOrAbort({vert, frag});
        ShaderProgram program;
        program.AttachShaders({vert, frag}).LinkOrAbort();
        target.Clear();
        program.Draw(mesh);
    }
};

TEST_P(CompileMeshGLTest, DrawsTheQuadWithEveryAttribute) {
    const IndexCase& c = GetParam();
    MeshData data = LeftHalfQuad();
    data.IndexType = c.Type;
    if (c.Type != MeshIndexType::None) {
        data.Indices = {0, 1, 2, 0, 2, 3};
    } else {
        // The same two triangles spelled out.
        const std::vector<Vector3> p = data.Positions;
        // p and t are copies of the four corners, so the picks below do not depend on what has
        // already been written to data.
        const std::vector<Vector2> t = data.TextureCoordinates;
        data.Positions = {p[0], p[1], p[2], p[0], p[2], p[3]};
        data.TextureCoordinates = {t[0], t[1], t[2], t[0], t[2], t[3]};
        // All four entries are equal, so growing to six with the first one needs no reordering to
        // match the new positions.
        data.Colors.resize(6, data.Colors[0]);
        data.Tangents.resize(6, data.Tangents[0]);
        data.Normals.resize(6, data.Normals[0]);
    }

    const Mesh mesh = CompileMesh(data);
    EXPECT_EQ(mesh.Count(), 6);
    EXPECT_EQ(mesh.IndexType(), c.Type);
    EXPECT_EQ(mesh.Primitive(), MeshPrimitive::Triangles);
    // The element buffer holds the indices at the width the data records, not widened.
    GLint indexBuffer = 0, indexBytes = 0;
    // The binding is read from the vertex array by name. 0 means no element buffer; the size query
    // is then skipped and indexBytes stays 0, as the NotIndexed case expects.
    glGetVertexArrayiv(mesh.Id(), GL_ELEMENT_ARRAY_BUFFER_BINDING, &indexBuffer);
    if (indexBuffer != 0) glGetNamedBufferParameteriv(GLuint(indexBuffer), GL_BUFFER_SIZE, &indexBytes);
    EXPECT_EQ(indexBytes, c.IndexBufferBytes);

    OffscreenTarget target{{16, 16}};
    mDraw(mesh, target);
    const PixelImage<Rgba8> image = target.ReadRGBA8();
    // The quad covers columns 0 to 7 of 16. These two pixels lie on opposite sides of its
    // diagonal, so each triangle is checked once; the two after them lie in the uncovered right
    // half. Magenta here would mean that an attribute arrived with the wrong value or at the wrong
    // location.
    EXPECT_EQ(image.At(2, 2), Rgba8(0, 255, 0, 255));
    EXPECT_EQ(image.At(5, 13), Rgba8(0, 255, 0, 255));
    EXPECT_EQ(image.At(10, 8), Rgba8(0, 0, 0, 0));
    EXPECT_EQ(image.At(15, 15), Rgba8(0, 0, 0, 0));
}

// Name becomes part of the test's name, so it must be unique among the cases and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(All, CompileMeshGLTest, testing::ValuesIn(kIndexCases),
                         [](const auto& info) { return std::string{info.param.Name}; });

using CompileMeshEdgeGLTest = Test::GLFixture;

TEST_F(CompileMeshEdgeGLTest, EmptyDataGivesAMeshThatDrawsNothing) {
    MeshData empty;
    const Mesh plain = CompileMesh(empty);
    EXPECT_EQ(plain.Count(), 0);
    plain.Draw();
    // An index type with no indices must also be accepted and count 0, not fall back to an
    // unindexed mesh with vertices to draw.
    empty.IndexType = MeshIndexType::UnsignedShort;
    const Mesh indexed = CompileMesh(empty);
    EXPECT_EQ(indexed.Count(), 0);
    indexed.Draw();
}

TEST_F(CompileMeshEdgeGLTest, LineLoopWithoutIndicesCountsVertices) {
    MeshData loop;
    loop.Primitive = MeshPrimitive::LineLoop;
    // Only positions are given; the other attributes may be left empty. Without indices the count
    // is the number of positions, 3.
    loop.Positions = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    const Mesh mesh = CompileMesh(loop);
    EXPECT_EQ(mesh.Primitive(), MeshPrimitive::LineLoop);
    EXPECT_EQ(mesh.Count(), 3);
    EXPECT_FALSE(mesh.IsIndexed());
}

TEST_F(CompileMeshEdgeGLTest, DataGLWouldReadPastDies) {
    MeshData data = LeftHalfQuad();
    data.IndexType = MeshIndexType::UnsignedShort;
    // With four vertices the largest valid index is 3, so 4 is the first one out of range.
    // CompileMesh has to stop here, before a draw could fetch a vertex beyond the buffer.
    data.Indices = {0, 1, 4};
    EXPECT_DEATH(CompileMesh(data), "CompileMesh\\(\\): index 4 is out of range for 4 vertices");
    // The indices are made valid again so that the second death can only come from the normals,
    // three of them against four positions.
    data.Indices = {0, 1, 2};
    data.Normals.pop_back();
    EXPECT_DEATH(CompileMesh(data), "CompileMesh\\(\\): expected 4 normals or none, got 3");
}

}  // namespace
}  // namespace Plastivox
