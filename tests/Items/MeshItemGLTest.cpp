/*
 * Checks that a mesh item's GL buffers hold the same data as its CPU arrays, both when first
 * created and after later updates. AddMesh loads a primitive or a file into the scene,
 * CreateGpuObjects makes the buffers, and ReadBack copies a buffer out again as typed records to
 * compare. Updates take another path: a test edits the rest positions or an attribute, marks the
 * item where needed and lets Registry::ProcessChanges refresh the buffers. All of this needs the
 * GL context that the base fixture sets up.
 */
#include "Items/MeshItem.h"

#include <cstring>
#include <vector>

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "Core/GLCounters.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Support/GLFixture.h"
#include "Support/TestFiles.h"
#include "Viewport.h"

using namespace Plastivox;

namespace {

class MeshItemGLTest : public Plastivox::Test::GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        Registry::NewScene("World");
        Registry::ProcessChanges();
        // glGetError hands back one recorded error per call, so it is read until none is left.
        // Errors from the setup would otherwise be blamed on the test.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        // Replacing the scene lets go of the mesh items and their GL objects while the context
        // still exists, so it has to come before the base teardown.
        Registry::NewScene("World");
        GLFixture::TearDown();
    }

    // The object is a primitive's name such as "/Cube" or the path of a file. The GPU objects are
    // left to the caller, so a test can set attributes before they are made.
    MeshItem* AddMesh(const std::string& object) {
        auto* mesh = new MeshItem(Registry::SceneRoot, "Mesh");
        Registry::AddItem(mesh, true);
        // The payload is copied, changed and set back as a whole, which keeps its other fields.
        TFile file = mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>();
        file.Path = object;
        mesh->Attributes().Get(MeshItem::ObjectKey).Set<File>(file);
        Registry::ProcessChanges();
        return mesh;
    }

    // T must have the buffer's record layout: 1152 bytes read as 48-byte MeshVertex records give
    // 24. A remainder is dropped by the division, so tests that care about the exact size check it
    // separately. An empty buffer gives an empty vector without a GL call.
    template <typename T>
    static std::vector<T> ReadBack(const Buffer& buffer) {
        std::vector<T> values(buffer.Size() / sizeof(T));
        if (!values.empty()) buffer.GetSubData(0, values.data(), values.size() * sizeof(T));
        return values;
    }

    // Returns a copy, so a test can keep the positions from before a deformation and compare them
    // afterwards.
    static std::vector<Vector3> Positions(const MeshItem& mesh) {
        return {mesh.DeformedPositions().begin(), mesh.DeformedPositions().end()};
    }
};

}  // namespace

TEST_F(MeshItemGLTest, BuffersMatchTheLayouts) {
    MeshItem* mesh = AddMesh("/Cube");
    mesh->CreateGpuObjects();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    const auto vertices = ReadBack<MeshVertex>(mesh->VertexBuffer());
    // The cube has four vertices for each of its six faces, so that every face can have its own
    // normals.
    ASSERT_EQ(mesh->VertexBuffer().Size(), 24u * 48u);
    ASSERT_EQ(vertices.size(), 24u);
    for (std::size_t v = 0; v != 24; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(Vector3{vertices[v].Position}, mesh->DeformedPositions()[v]);
        EXPECT_EQ(vertices[v].Position.w, 0.0f);
        EXPECT_EQ(vertices[v].Normal.w, 0.0f);
        EXPECT_EQ(vertices[v].Color, Vector4{0.0f}) << "primitives have zero colours, alpha included";
        EXPECT_GT(glm::length(Vector3{vertices[v].Normal}), 0.0f);
    }
    EXPECT_EQ(ReadBack<std::uint32_t>(mesh->IndexBuffer()), mesh->FaceVertices());
    EXPECT_EQ(ReadBack<std::uint32_t>(mesh->WireIndexBuffer()), mesh->EdgeVertices());
    EXPECT_EQ(ReadBack<Vector3>(mesh->WireVertexBuffer()), Positions(*mesh));
    // One record per triangle, 12 for the cube: three Vector4 normals take 48 bytes and three
    // Vector2 coordinates take 24.
    EXPECT_EQ(mesh->PerFacePerVertexNormals().Size(), 12u * 48u);
    EXPECT_EQ(mesh->PerFacePerVertexTexCoords().Size(), 12u * 24u);
    for (const TriangleNormals& t : ReadBack<TriangleNormals>(mesh->PerFacePerVertexNormals()))
        for (const Vector4& n : t.Corners) EXPECT_EQ(n, Vector4{0.0f}) << "a primitive has no per-corner normals";
    // The count is in indices, not triangles: 12 * 3.
    EXPECT_EQ(mesh->TriangleMesh().Count(), 36);
    EXPECT_EQ(mesh->TriangleMesh().IndexType(), MeshIndexType::UnsignedInt);
    EXPECT_EQ(mesh->WireMesh().Count(), static_cast<GLsizei>(mesh->EdgeVertices().size()));
    EXPECT_EQ(mesh->WireMesh().Primitive(), MeshPrimitive::Lines);
}

TEST_F(MeshItemGLTest, PerTriangleRecordsKeepTheFilesCorners) {
    MeshItem* mesh = AddMesh(Plastivox::Test::DataFile("QuadPlane.obj"));
    mesh->CreateGpuObjects();
    const auto normals = ReadBack<TriangleNormals>(mesh->PerFacePerVertexNormals());
    const auto texCoords = ReadBack<TriangleTexCoords>(mesh->PerFacePerVertexTexCoords());
    ASSERT_EQ(normals.size(), 4u);
    ASSERT_EQ(texCoords.size(), 4u);
    for (std::size_t f = 0; f != 4; ++f)
        for (std::size_t k = 0; k != 3; ++k) {
            // The trace shows the index into the face corners: corner 1 of triangle 2 is 7.
            SCOPED_TRACE(3 * f + k);
            // Corner k is the vertex at 3f + k of the face corners; the file gave vt = (x / 2, y).
            const Vector3 p = mesh->DeformedPositions()[mesh->FaceVertices()[3 * f + k]];
            EXPECT_EQ(normals[f].Corners[k], (Vector4{0, 0, 1, 0}));
            // Halving a float is exact here, so the values can be compared without a tolerance: a
            // corner at (1, 0) expects (0.5, 0).
            EXPECT_EQ(texCoords[f].Corners[k], (Vector2{p.x / 2.0f, p.y}));
        }
}

TEST_F(MeshItemGLTest, EmptyMeshRaisesNoGLError) {
    MeshItem* mesh = AddMesh((Plastivox::Test::ScratchDirectory() / "missing.obj").string());
    // A file that does not exist leaves the item in the scene with no vertices, which is the state
    // this test needs.
    ASSERT_EQ(mesh->VertexCount(), 0u);
    mesh->CreateGpuObjects();
    EXPECT_EQ(mesh->VertexBuffer().Size(), 0u);
    EXPECT_EQ(mesh->IndexBuffer().Size(), 0u);
    EXPECT_EQ(mesh->TriangleMesh().Count(), 0);
    EXPECT_EQ(mesh->WireMesh().Count(), 0);
    // Both refreshes, and a draw with the overlay, on zero-length buffers.
    mesh->Attributes().Get(MeshItem::WireframeKey).Set<Boolean>(true);
    mesh->mDeformNeeded = true;
    Registry::ProcessChanges();
    Viewport viewport{NoCreate};
    viewport.ViewportPass = 1;
    viewport.Resize(Range2D{Vector2{0.0f}, Vector2{64.0f}});
    mesh->Render(viewport, Matrix4{1.0f}, Matrix4{1.0f});
    // GL keeps an error until it is read, so this one check covers the creation, the refreshes and
    // the draw.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MeshItemGLTest, RefreshesFollowDeformationAndWireframe) {
    MeshItem* mesh = AddMesh("/Cube");
    mesh->CreateGpuObjects();
    const std::vector<Vector3> before = Positions(*mesh);

    // Deform with the wireframe off: the vertex buffer follows, the wire buffer keeps the old
    // positions.
    Attribute& rest = mesh->Attributes().Get(MeshItem::VertexPositionsKey);
    // The view writes straight into the attribute's array and tells the item nothing. That is why
    // the deformation is requested through mDeformNeeded and the item is put up for the next
    // update with SetDirty.
    for (Vector3& p : rest.Get<MeshPropertyView3>()) p *= 3.0f;
    mesh->mDeformNeeded = true;
    Registry::SetDirty(mesh->Id);
    Registry::ProcessChanges();
    const auto vertices = ReadBack<MeshVertex>(mesh->VertexBuffer());
    ASSERT_EQ(vertices.size(), 24u);
    for (std::size_t v = 0; v != 24; ++v) EXPECT_EQ(Vector3{vertices[v].Position}, 3.0f * before[v]);
    EXPECT_EQ(vertices, mesh->VertexData());
    // With the overlay off the wire buffer is allowed to lag behind, so it still holds the
    // positions from before the scaling.
    EXPECT_EQ(ReadBack<Vector3>(mesh->WireVertexBuffer()), before);

    // Switching the wireframe on brings the wire buffer up to date (the mapped full refresh).
    mesh->Attributes().Get(MeshItem::WireframeKey).Set<Boolean>(true);
    Registry::ProcessChanges();
    EXPECT_EQ(ReadBack<Vector3>(mesh->WireVertexBuffer()), Positions(*mesh));
    EXPECT_EQ(ReadBack<MeshVertex>(mesh->VertexBuffer()), mesh->VertexData());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A change of a few vertices uploads their records (and their neighbours') as ranges, not the
// whole buffer, and leaves the buffers equal to the CPU copy, with the wireframe off and on.
TEST_F(MeshItemGLTest, AListRefreshUploadsOnlyTheChangedRanges) {
    for (const bool wireframe : {false, true}) {
        SCOPED_TRACE(wireframe ? "wireframe" : "no wireframe");
        MeshItem* mesh = AddMesh("/UVSphere");
        // Set and processed before the buffers are made, so that the refresh measured below comes
        // from the moved vertices and not from the switch.
        mesh->Attributes().Get(MeshItem::WireframeKey).Set<Boolean>(wireframe);
        Registry::ProcessChanges();
        mesh->CreateGpuObjects();
        const std::size_t vertexCount = mesh->VertexData().size();
        // Makes sure that index 150 exists and that a few changed records are a small share of the
        // buffer.
        ASSERT_GT(vertexCount, 200u);

        Attribute& rest = mesh->Attributes().Get(MeshItem::VertexPositionsKey);
        // A run of three neighbours and two single vertices, deliberately out of order, as the
        // list need not be sorted.
        const IndexList moved{40, 41, 42, 150, 7};
        for (const std::uint32_t v : moved) rest.Get<MeshPropertyView3>()[v] *= 1.5f;
        // Names the vertices written above; the refresh works from this list, so it has to cover
        // each one that moved.
        mesh->mChangedVertices = moved;
        mesh->mDeformNeeded = true;
        Registry::SetDirty(mesh->Id);
        // The counter is a running total, so the difference around ProcessChanges leaves out the
        // uploads made at creation.
        const std::uint64_t before = GLCounters::BytesUploaded;
        Registry::ProcessChanges();
        const std::uint64_t uploaded = GLCounters::BytesUploaded - before;

        EXPECT_EQ(ReadBack<MeshVertex>(mesh->VertexBuffer()), mesh->VertexData());
        // Comparing the buffer with the CPU copy would also pass if both were stale, so the copy
        // itself is checked against the deformed positions.
        for (const std::uint32_t v : moved) EXPECT_EQ(Vector3{mesh->VertexData()[v].Position}, Positions(*mesh)[v]);
        if (wireframe) {
            EXPECT_EQ(ReadBack<Vector3>(mesh->WireVertexBuffer()), Positions(*mesh));
        }
        EXPECT_GT(uploaded, 0u);
        // The limit is a quarter of the vertex buffer: 400 vertices of 48 bytes would allow less
        // than 4800 bytes, or 100 records. Wire uploads count towards it too.
        EXPECT_LT(uploaded, vertexCount * sizeof(MeshVertex) / 4);
        // The next round starts with an empty scene; the mesh pointer must not be used after this.
        Registry::NewScene("World");
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
