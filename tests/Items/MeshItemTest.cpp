/*
 * Drives mesh items through a live scene and compares loading, deformation, picking and export
 * with known values. Setting the object path and processing changes makes the item fill its mesh
 * properties, bounding box, vertex records and octree. A deformation test edits rest positions in
 * place, names the changed vertices or leaves that list empty, sets mDeformNeeded, marks the item
 * dirty and processes changes; the results are read after that last step. Export tests write to a
 * scratch directory and read the result back. The registry, the animation player and
 * DeraroModeActive are shared between tests, so each change to them has to be undone.
 */
#include "Items/MeshItem.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>

#include <gtest/gtest.h>

#include "Animation/AnimationPlayerController.h"
#include "Effects/BendEffect.h"
#include "Effects/DeformStack.h"
#include "Geometry/MddReader.h"
#include "Geometry/MeshKernel.h"
#include "Geometry/MeshPasses.h"
#include "Items/Registry.h"
#include "Items/Scene.h"
#include "Support/TestFiles.h"
#include "Tools/DeraroToolState.h"

using namespace Plastivox;

namespace {

// Gives each test a fresh scene and helpers that reach into an item's attributes. The tests hold
// plain pointers to the items they add and never delete them, so such a pointer must not be used
// after NewScene has replaced the scene.
class MeshItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The new scene is processed before SceneChanged is cleared, so that flag starts out false
        // whatever building the scene did to it.
        Registry::NewScene("World");
        Registry::ProcessChanges();
        SceneChanged = false;
    }
    void TearDown() override {
        Registry::NewScene("World");
        // The export tests change the range, rate and current frame of the one shared player.
        // Without this reset, a rate of 0 left by the MDD test would still be set in the next
        // test.
        GetAnimationPlayerController().SetFrameRange(0, 120);
        GetAnimationPlayerController().SetPlaybackFps(30);
        GetAnimationPlayerController().SetCurrentFrame(0);
        GetAnimationPlayerController().SetFrameChanged(false);
    }

    // A registered mesh item with "Object" set and processed.
    MeshItem* AddMesh(const std::string& object) {
        // The item is registered first and given its path second, so the load happens in the
        // ProcessChanges call inside Load. On return the mesh or its LoadError is ready to
        // inspect.
        auto* mesh = new MeshItem(Registry::SceneRoot, "Mesh");
        Registry::AddItem(mesh, true);
        Load(*mesh, object);
        return mesh;
    }

    // Sets the object path and processes changes at once, so the load has succeeded or failed by
    // the time this returns. Failure is not asserted here; callers look at LoadError, since
    // several tests load bad paths on purpose.
    static void Load(MeshItem& mesh, const std::string& object) {
        // Works on a copy of the whole file value and replaces just the path, so the other fields,
        // such as FilterName, are written back as they were.
        TFile file = mesh.Attributes().Get(MeshItem::ObjectKey).Get<File>();
        file.Path = object;
        mesh.Attributes().Get(MeshItem::ObjectKey).Set<File>(file);
        Registry::ProcessChanges();
    }

    // Names come in the container's own order, which matters because the tests compare the tail of
    // this list.
    static std::vector<std::string> AttributeNames(const MeshItem& mesh) {
        std::vector<std::string> names;
        for (const Attribute& record : mesh.Attributes()) names.push_back(record.Name);
        return names;
    }

    // A mesh property is stored either as an array the attribute owns or as a view of memory held
    // elsewhere, so the owned kind is tried first. The span refers to live storage: writing
    // through it edits the mesh without marking anything dirty, and a reload may replace the
    // storage, so fetch it again after loading.
    static std::span<Vector3> Property(MeshItem& mesh, const AttributeKey& key) {
        Attribute& record = mesh.Attributes().Get(key);
        if (auto* owned = record.Value.GetIf<MeshProperty3>()) return owned->Data.AsSpan();
        return record.Get<MeshPropertyView3>();
    }

    // Opened in binary mode so that line ends and zero bytes arrive unchanged; the MDD test
    // compares exact lengths and the OBJ tests compare exact text.
    static std::string ReadAll(const std::filesystem::path& file) {
        std::ifstream in{file, std::ios::binary};
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
};

// The order counts: tests compare this list element by element with the last eight attribute
// names.
const std::vector<std::string> kMeshProperties{
    "VertexPositions", "DeltaVertexPositions", "DeformedVertexPositions", "VertexNormals",
    "VertexColors",    "FaceNormals",          "DeformedVertexNormals",   "DeformedFaceNormals"};

}  // namespace

TEST_F(MeshItemTest, NewItemLoadsNothing) {
    auto* mesh = new MeshItem(Registry::SceneRoot, "Mesh");
    // Taken before registration: the size less the ten attributes the mesh item adds itself. The
    // later comparison thus fails if registering or processing adds even one property.
    const std::size_t sceneItemAttributes = mesh->Attributes().Size() - 10;
    Registry::AddItem(mesh, true);
    Registry::ProcessChanges();
    EXPECT_EQ(mesh->Kind(), ItemKind::Mesh);
    EXPECT_EQ(mesh->TypeName, "MeshItem");
    EXPECT_EQ(mesh->VertexCount(), 0u);
    EXPECT_EQ(mesh->Attributes().Size(), sceneItemAttributes + 10) << "no mesh properties before a load";
    const std::vector<std::string> names = AttributeNames(*mesh);
    // Checks the tail alone, so attributes that come from the base item can change without
    // touching this list.
    EXPECT_EQ(std::vector<std::string>(names.end() - 10, names.end()),
              (std::vector<std::string>{"Object", "SplitNormals", "Faceted", "Wireframe", "Material", "WorldCoordsCache",
                                        "RestFrame", "FlipXAxis", "FlipYAxis", "FlipZAxis"}));
    EXPECT_TRUE(mesh->Attributes().Get(MeshItem::RestFrameKey).Get<Boolean>());
    EXPECT_EQ(mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>().FilterName, "Object Files");
    // With no vertices the box is a point at the origin, not the inverted infinite box that a
    // bounds loop over nothing would leave.
    EXPECT_EQ(mesh->GetBoundingBox().Min, Vector3{0.0f});
    EXPECT_FALSE(mesh->IntersectRay({{0, 0, 5}, {0, 0, -1}}));
    // Never loaded: the writers write no vertices rather than read missing data.
    const auto dir = Plastivox::Test::ScratchDirectory();
    EXPECT_EQ(mesh->WriteObjToDisk((dir / "empty").string()), "");
    // The name line and blank lines remain, with no v or f records.
    EXPECT_EQ(ReadAll(dir / "empty.obj"), "o Mesh\n\n\n");
}

TEST_F(MeshItemTest, CubeSetUp) {
    MeshItem* mesh = AddMesh("/Cube");
    ASSERT_EQ(mesh->LoadError(), "");
    // Each of the six sides has four vertices of its own, 6 x 4 = 24, and two triangles, 6 x 2 =
    // 12. Three corners per triangle give the 36 indices.
    EXPECT_EQ(mesh->VertexCount(), 24u);
    EXPECT_EQ(mesh->FaceCount(), 12u);
    EXPECT_EQ(mesh->FaceVertices().size(), 36u);
    EXPECT_EQ(mesh->mTriangles.size(), 36u);

    const std::vector<std::string> names = AttributeNames(*mesh);
    EXPECT_EQ(std::vector<std::string>(names.end() - 8, names.end()), kMeshProperties) << "always last";
    // The derived arrays are hidden from the user, while the rest positions checked below stay
    // visible.
    for (const char* hidden : {"DeltaVertexPositions", "DeformedVertexPositions", "DeformedVertexNormals",
                               "DeformedFaceNormals"})
        EXPECT_TRUE(mesh->Attributes().Get(AttributeKeyHash(hidden)).Hidden) << hidden;
    EXPECT_FALSE(mesh->Attributes().Get(MeshItem::VertexPositionsKey).Hidden);

    EXPECT_EQ(Property(*mesh, MeshItem::FaceNormalsKey).size(), 12u);
    for (const Vector3& d : Property(*mesh, MeshItem::DeltaVertexPositionsKey)) EXPECT_EQ(d, Vector3{0.0f});
    const auto rest = Property(*mesh, MeshItem::VertexPositionsKey);
    const auto deformed = Property(*mesh, MeshItem::DeformedVertexPositionsKey);
    // The form of std::equal with four iterators also compares the lengths, so a deformed array
    // that is too short cannot pass.
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), deformed.begin(), deformed.end()));
    for (const Vector3& c : Property(*mesh, MeshItem::VertexColorsKey)) EXPECT_EQ(c, Vector3{0.0f});

    EXPECT_EQ(mesh->GetBoundingBox().Min, Vector3{-1.0f});
    EXPECT_EQ(mesh->GetBoundingBox().Max, Vector3{1.0f});
    EXPECT_EQ(mesh->mCachedBoundingBox.Max, Vector3{1.0f}) << "change propagation keeps the box";
    // Each triangle is half of a 2 x 2 side: area 2, so its normal has length 4.
    for (const Vector3& n : Property(*mesh, MeshItem::DeformedFaceNormalsKey)) EXPECT_FLOAT_EQ(glm::length(n), 4.0f);
    // The octree must exist straight after a load, before any deformation or pick has asked for
    // it.
    ASSERT_NE(mesh->Octree().Root(), nullptr);
    EXPECT_EQ(mesh->VertexData().size(), 24u);
    EXPECT_EQ(mesh->VertexData()[0].Position.w, 0.0f);
}

// Near misses of a primitive name are treated as paths on disk. They must fail with an error that
// quotes the name, and not quietly give a cube.
TEST_F(MeshItemTest, PrimitiveNamesAreCaseSensitive) {
    for (const char* name : {"/cube", "/Cube.obj"}) {
        SCOPED_TRACE(name);
        MeshItem* mesh = AddMesh(name);
        EXPECT_NE(mesh->LoadError().find(name), std::string::npos) << "read as a file path";
        EXPECT_EQ(mesh->VertexCount(), 0u);
        // After a failed first load the property lookup gives zero elements, matching the vertex
        // count.
        EXPECT_EQ(Property(*mesh, MeshItem::DeformedVertexPositionsKey).size(), 0u);
    }
}

TEST_F(MeshItemTest, SphereNormalsPointOutward) {
    MeshItem* mesh = AddMesh("/IcoSphere");
    // Four rounds of splitting each of an icosahedron's 20 faces into four give 20 x 256 = 5120. A
    // closed triangle mesh of this kind has F / 2 + 2 vertices, here 2560 + 2 = 2562, which holds
    // only if neighbouring faces share theirs.
    ASSERT_EQ(mesh->VertexCount(), 2562u);
    ASSERT_EQ(mesh->FaceCount(), 5120u);
    // For a sphere around the origin the position is itself the outward direction, so a positive
    // dot product means the normal points out. Reversed winding would turn the sign.
    const auto positions = mesh->DeformedPositions();
    const auto normals = Property(*mesh, MeshItem::DeformedVertexNormalsKey);
    for (std::size_t v = 0; v != positions.size(); ++v) ASSERT_GT(glm::dot(normals[v], positions[v]), 0.0f) << v;
    // The kernel's own normals hold the set-up's values.
    const auto kernelNormals = Property(*mesh, MeshItem::VertexNormalsKey);
    EXPECT_TRUE(std::equal(normals.begin(), normals.end(), kernelNormals.begin(), kernelNormals.end()));
}

TEST_F(MeshItemTest, ObjFileWithQuadsIsTriangulated) {
    MeshItem* mesh = AddMesh(Plastivox::Test::DataFile("QuadPlane.obj"));
    ASSERT_EQ(mesh->LoadError(), "");
    // Two quads side by side share an edge, so 4 + 4 - 2 = 6 vertices. Triangulation adds faces
    // but no vertices.
    EXPECT_EQ(mesh->VertexCount(), 6u);
    EXPECT_EQ(mesh->FaceCount(), 4u) << "two quads, two triangles each";
    EXPECT_EQ(mesh->FaceVertices().size(), 12u);
    // Each triangle has area 0.5: the unnormalised normal has length 1.
    for (const Vector3& n : Property(*mesh, MeshItem::DeformedFaceNormalsKey)) EXPECT_EQ(n, (Vector3{0, 0, 1}));
    // Vertex 1 lies on both quads: the mean over its faces.
    EXPECT_EQ(Property(*mesh, MeshItem::DeformedVertexNormalsKey)[1], (Vector3{0, 0, 1}));
}

// Loads a good mesh, then a path that does not exist and a file with a bad index. Each failure
// must replace the error text and leave the 24 vertices of the cube alone, and the next good load
// must clear the error.
TEST_F(MeshItemTest, FailedLoadIsReportedAndKeepsTheMesh) {
    MeshItem* mesh = AddMesh("/Cube");
    const auto dir = Plastivox::Test::ScratchDirectory();
    const std::string missing = (dir / "gone.obj").string();
    const std::string damaged = (dir / "damaged.obj").string();
    // The face on the third line refers to vertex 6 while the file defines one. The temporary
    // stream is closed at the end of this statement, so the text is on disk before the load reads
    // it.
    std::ofstream{damaged} << "v 0 0 0\nvn 0 0 1\nf 6//1 1//1 1//1\n";
    for (const std::string& path : {missing, damaged}) {
        SCOPED_TRACE(path);
        Load(*mesh, path);
        EXPECT_NE(mesh->LoadError().find(path), std::string::npos) << mesh->LoadError();
        EXPECT_EQ(mesh->VertexCount(), 24u) << "a failed reload keeps what the user had";
        EXPECT_EQ(Property(*mesh, MeshItem::DeformedVertexPositionsKey).size(), 24u);
    }
    // The damaged file is loaded last, so the error left over from the loop is the one that names
    // its line.
    EXPECT_NE(mesh->LoadError().find("line 3"), std::string::npos) << mesh->LoadError();

    Load(*mesh, "/Cube");
    // An error must not outlive the load it belongs to, or a good mesh would still be reported as
    // broken.
    EXPECT_EQ(mesh->LoadError(), "");
}

// A valid file can give exactly zero normals (opposite faces over the same vertices, a zero "vn"):
// everything computed from them stays finite, before and after a deformation.
TEST_F(MeshItemTest, ZeroNormalsStayFinite) {
    MeshItem* mesh = AddMesh(Plastivox::Test::DataFile("ZeroNormalPillow.obj"));
    ASSERT_EQ(mesh->LoadError(), "");
    ASSERT_EQ(mesh->FaceCount(), 2u);
    const auto finite = [](const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    // Run once after loading and once after bending, since the two states are reached through
    // different updates. Normalising a zero vector divides by zero and gives NaN, which would then
    // spread into the records, the corner normals and the ray hit.
    const auto expectFinite = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const AttributeKey* key : {&MeshItem::DeformedVertexNormalsKey, &MeshItem::VertexNormalsKey,
                                        &MeshItem::DeformedFaceNormalsKey, &MeshItem::FaceNormalsKey,
                                        &MeshItem::DeformedVertexPositionsKey})
            for (const Vector3& n : Property(*mesh, *key)) EXPECT_TRUE(finite(n)) << key->Name;
        for (const MeshVertex& record : mesh->VertexData()) {
            EXPECT_TRUE(finite(Vector3{record.Normal})) << "vertex record";
            EXPECT_TRUE(finite(Vector3{record.Position})) << "vertex record";
        }
        for (const auto h : mesh->Kernel().halfedges()) EXPECT_TRUE(finite(mesh->Kernel().normal(h))) << "corner normal";
        const Range3D box = mesh->GetBoundingBox();
        EXPECT_TRUE(finite(box.Min) && finite(box.Max));
        // Aimed straight down so that it must hit a face; the hit carries a normal, which is one
        // more place where a zero length could turn into NaN.
        const auto hit = mesh->IntersectRay({{0.25f, 0.25f, 5.0f}, {0, 0, -1}});
        ASSERT_TRUE(hit);
        EXPECT_TRUE(finite(hit->Normal));
        EXPECT_TRUE(finite(hit->Position));
    };
    // Equal and opposite face normals cancel completely, so exact zero is expected here and not
    // merely a small value.
    for (const Vector3& n : Property(*mesh, MeshItem::DeformedVertexNormalsKey)) EXPECT_EQ(n, Vector3{0.0f});
    expectFinite("loaded");

    // The effect acts on the mesh through its place in the tree: the bend goes under the stack and
    // the stack under the mesh. Links and angle are all in place before the single ProcessChanges
    // call.
    auto* stack = new DeformStack(Registry::SceneRoot, "Deform Stack");
    Registry::AddItem(stack, false);
    ASSERT_TRUE(Registry::Reparent(stack, mesh));
    auto* bend = new BendEffect(Registry::SceneRoot, "Bend");
    Registry::AddItem(bend, false);
    ASSERT_TRUE(Registry::Reparent(bend, stack));
    bend->Attributes().Get(BendEffect::BendAngleKey).Set<Float>(90.0f);
    Registry::ProcessChanges();
    // Guards the check that follows: if the bend did nothing, the finite values would just be
    // those of the load again.
    EXPECT_NE(mesh->DeformedPositions()[1], Property(*mesh, MeshItem::VertexPositionsKey)[1]) << "bent";
    expectFinite("bent");

    const auto dir = Plastivox::Test::ScratchDirectory();
    ASSERT_EQ(mesh->WriteObjToDisk((dir / "pillow.obj").string()), "");
    // A NaN printed as text would show up here, and reading the file back then proves that its
    // records still parse.
    EXPECT_EQ(ReadAll(dir / "pillow.obj").find("nan"), std::string::npos);
    MeshKernel reread;
    EXPECT_EQ(ReadMeshFile((dir / "pillow.obj").string(), reread), "");
    ASSERT_EQ(mesh->WriteMddToDisk((dir / "pillow.mdd").string()), "");
    MddReader cache{dir / "pillow.mdd", true};
    ASSERT_TRUE(cache.IsOk()) << cache.Error();
    // Each block holds one position per vertex, so the buffer is sized from the cache's own count.
    std::vector<Vector3> block(cache.VertexCount());
    while (cache.BlocksLeft() > 0) {
        // The assertion also ends the loop on a failed read, which might otherwise leave
        // BlocksLeft above zero for good.
        ASSERT_TRUE(cache.ReadBlock(block));
        for (const Vector3& p : block) EXPECT_TRUE(finite(p));
    }
}

TEST_F(MeshItemTest, ReloadRecreatesTheMeshProperties) {
    MeshItem* mesh = AddMesh("/Cube");
    // Leaves a mark in one delta. The reload must wipe it, which shows that the array was filled
    // anew and not kept because the path is unchanged.
    Property(*mesh, MeshItem::DeltaVertexPositionsKey)[3] = Vector3{1.0f};
    const std::uint64_t id = mesh->Attributes().Get(MeshItem::DeltaVertexPositionsKey).Id;
    Load(*mesh, "/Cube");  // the same path again reloads
    // The attribute keeps its Id while its contents are replaced, so whatever refers to it by Id
    // still finds it after a reload.
    EXPECT_EQ(mesh->Attributes().Get(MeshItem::DeltaVertexPositionsKey).Id, id);
    EXPECT_EQ(Property(*mesh, MeshItem::DeltaVertexPositionsKey)[3], Vector3{0.0f});
    const std::vector<std::string> names = AttributeNames(*mesh);
    // The eight names are still the tail in the same order, so the reload neither shuffled them
    // nor put other attributes behind them.
    EXPECT_EQ(std::vector<std::string>(names.end() - 8, names.end()), kMeshProperties);

    Load(*mesh, "/IcoSphere");
    EXPECT_EQ(Property(*mesh, MeshItem::DeformedVertexPositionsKey).size(), 2562u);
    // 5119 is the last of the sphere's 5120 faces. An octree left from the cube knows faces 0 to
    // 11 and would have no leaf for it.
    EXPECT_EQ(mesh->Octree().LeafOf(5119) != nullptr, true) << "the octree follows the new topology";
}

TEST_F(MeshItemTest, DeformationRefreshesOnlyTheChangedRegion) {
    MeshItem* mesh = AddMesh("/Cube");
    // A copy is needed, because the property span shows live storage that the refresh below
    // overwrites.
    const std::vector<Vector3> normalsBefore(Property(*mesh, MeshItem::DeformedFaceNormalsKey).begin(),
                                             Property(*mesh, MeshItem::DeformedFaceNormalsKey).end());
    // Move rest vertex 0 (corner of the first side) and ask for it alone.
    const float z0 = Property(*mesh, MeshItem::VertexPositionsKey)[0].z;
    // Writes to storage alone, so nothing is recomputed yet. The next lines name the vertex,
    // request the deformation and mark the item dirty, and ProcessChanges then does the work.
    Property(*mesh, MeshItem::VertexPositionsKey)[0] += Vector3{0, 0, 3};
    mesh->mChangedVertices = {0};
    mesh->mDeformNeeded = true;
    Registry::SetDirty(mesh->Id);
    Registry::ProcessChanges();

    EXPECT_FALSE(mesh->mDeformNeeded);
    EXPECT_TRUE(mesh->mChangedVertices.empty()) << "emptied after the refresh";
    EXPECT_EQ(mesh->DeformedPositions()[0], Property(*mesh, MeshItem::VertexPositionsKey)[0]);
    EXPECT_EQ(Property(*mesh, MeshItem::DeltaVertexPositionsKey)[0], Vector3{0.0f}) << "no stack: no delta";
    // Depends on which side of the cube vertex 0 lies: with z0 = 1 it moves to 4 and the box grows
    // to 4, with z0 = -1 it moves to 2 and the box grows to 2.
    EXPECT_EQ(mesh->GetBoundingBox().Max.z, std::max(1.0f, z0 + 3.0f));
    const auto normals = Property(*mesh, MeshItem::DeformedFaceNormalsKey);
    const IndexList touched = mesh->GetFacesOfVertices({0});
    // Tests both directions: a face around vertex 0 has to change, and a face elsewhere has to
    // keep its old normal exactly. Face normals are not normalised, so a change of area counts as
    // well as a tilt.
    for (std::uint32_t f = 0; f != 12; ++f) {
        const bool aroundVertex0 = std::find(touched.begin(), touched.end(), f) != touched.end();
        EXPECT_EQ(normals[f] != normalsBefore[f], aroundVertex0) << "face " << f;
    }
    // The CPU vertex record follows.
    EXPECT_EQ(Vector3{mesh->VertexData()[0].Position}, mesh->DeformedPositions()[0]);
}

TEST_F(MeshItemTest, FullDeformationWithoutStacks) {
    MeshItem* mesh = AddMesh("/Cube");
    // Scales the whole mesh but lists no changed vertices. With mDeformNeeded set, an empty list
    // stands for all of them, unlike the test above, which names one.
    for (Vector3& p : Property(*mesh, MeshItem::VertexPositionsKey)) p *= 2.0f;
    mesh->mDeformNeeded = true;
    Registry::SetDirty(mesh->Id);
    Registry::ProcessChanges();
    EXPECT_TRUE(mesh->mChangedVertices.empty());
    EXPECT_EQ(mesh->GetBoundingBox().Max, Vector3{2.0f});
    // Doubling the cube makes each side 4 x 4 and each triangle 8 in area. The normal is twice the
    // area long, 16, or four times the length it had at load.
    for (const Vector3& n : Property(*mesh, MeshItem::DeformedFaceNormalsKey)) EXPECT_FLOAT_EQ(glm::length(n), 16.0f);
}

TEST_F(MeshItemTest, RayPickInLocalSpace) {
    MeshItem* mesh = AddMesh("/Cube");
    // Scales first and then moves, so the cube spans 8 to 12 in x and -2 to 2 in y and z. The
    // world ray starts at local (0, 0, 5) with direction (0, 0, -0.5), which is left unnormalised.
    mesh->SetTransformation(Math::Translation({10, 0, 0}) * Math::Scaling(Vector3{2.0f}));
    const auto hit = mesh->IntersectRay({{10, 0, 10}, {0, 0, -1}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Position, (Vector3{0, 0, 1})) << "local space";
    // The local distance 4 divided by the direction length 0.5 gives 8, the same as the world
    // distance from z = 10 to the side at z = 2. Normalising the local direction would give 4.
    EXPECT_FLOAT_EQ(hit->Distance, 8.0f) << "along the local direction (0, 0, -0.5), from z = 5 to z = 1";
    EXPECT_EQ(hit->Normal, (Vector3{0, 0, 1}));
    EXPECT_EQ(hit->Transform, Matrix4{1.0f});
    // Corner indices are stored three to a triangle, so those of face f start at 3 * f. This ties
    // the reported face to the side that was hit.
    const std::uint32_t* corners = &mesh->FaceVertices()[3 * hit->Face];
    for (int k = 0; k != 3; ++k) EXPECT_EQ(mesh->DeformedPositions()[corners[k]].z, 1.0f) << "the front side";
    // World y = 5 is local 2.5, outside the cube's 1, so the ray passes above it.
    EXPECT_FALSE(mesh->IntersectRay({{10, 5, 10}, {0, 0, -1}}));
}

// A mesh may be placed under another mesh, and Reparent must both report success and set the
// parent.
TEST_F(MeshItemTest, AcceptsEveryParent) {
    MeshItem* a = AddMesh("/Cube");
    MeshItem* b = AddMesh("/Cube");
    EXPECT_TRUE(Registry::Reparent(b, a));
    EXPECT_EQ(b->GetParent(), a);
}

TEST_F(MeshItemTest, ObjExport) {
    MeshItem* mesh = AddMesh(Plastivox::Test::DataFile("QuadPlane.obj"));
    // The name holds a carriage return and a line feed. Each is written as a space, hence the two
    // spaces expected below; a raw line break would split the name record in two.
    mesh->Name = "Plane\r\nTwo";
    mesh->SetTransformation(Math::Translation({1, 2, 3}));
    mesh->Attributes().Get(MeshItem::WorldCoordsCacheKey).Set<Boolean>(true);
    mesh->Attributes().Get(MeshItem::FlipXAxisKey).Set<Boolean>(true);
    const auto dir = Plastivox::Test::ScratchDirectory();
    // The .dat extension is replaced with .obj, not kept or added to.
    ASSERT_EQ(mesh->WriteObjToDisk((dir / "plane.dat").string()), "");
    const std::string text = ReadAll(dir / "plane.obj");
    // Shows the order of the steps: a vertex at the local origin moves to (1, 2, 3) and is then
    // mirrored to (-1, 2, 3). Mirroring before the move would leave its x at 1.
    EXPECT_EQ(text.substr(0, 28), "o Plane  Two\n\nv -1 2 3\nv -2 ");
    std::size_t faces = 0;
    // Searches for the line break together with the letter, so an f inside the name or another
    // record is not counted.
    for (std::size_t at = text.find("\nf "); at != std::string::npos; at = text.find("\nf ", at + 1)) ++faces;
    EXPECT_EQ(faces, 4u) << "each quad as two triangles";
}

TEST_F(MeshItemTest, ObjSequenceNamesFramesAndRestoresTheFrame) {
    MeshItem* mesh = AddMesh("/Cube");
    AnimationPlayerController& player = GetAnimationPlayerController();
    // Both ends belong to the range, so 0 to 2 means three files. Frame 7 lies outside it, so the
    // check for 7 below cannot be met by whatever frame the export stopped on.
    player.SetFrameRange(0, 2);
    player.SetCurrentFrame(7);
    const auto dir = Plastivox::Test::ScratchDirectory();
    ASSERT_EQ(mesh->WriteObjSequence((dir / "mesh.obj").string()), "");
    // A four-digit frame number goes between the stem and the extension.
    for (const char* name : {"mesh_0000.obj", "mesh_0001.obj", "mesh_0002.obj"}) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / "mesh_0003.obj"));
    EXPECT_EQ(player.GetCurrentFrame(), 7);
    // The changed flag must still be up after the export, and TearDown lowers it again for the
    // next test.
    EXPECT_TRUE(player.GetFrameChanged());

    // An empty range writes nothing and still restores the frame.
    player.SetFrameRange(5, 4);
    const auto empty = dir / "empty";
    std::filesystem::create_directory(empty);
    ASSERT_EQ(mesh->WriteObjSequence((empty / "mesh.obj").string()), "");
    EXPECT_TRUE(std::filesystem::is_empty(empty));
    EXPECT_EQ(player.GetCurrentFrame(), 7);
}

TEST_F(MeshItemTest, MddExport) {
    MeshItem* mesh = AddMesh("/Cube");
    AnimationPlayerController& player = GetAnimationPlayerController();
    const auto dir = Plastivox::Test::ScratchDirectory();
    struct Case {
        const char* Name;
        int Start, End;
        bool RestFrame;
        std::size_t Length;
    };
    // 8 + 4F + 12V x blocks, V = 24.
    const Case cases[] = {
        {"WithRest", 0, 2, true, 8 + 12 + 288 * 4},
        {"WithoutRest", 1, 2, false, 8 + 8 + 288 * 2},
        {"EmptyRangeWithRest", 3, 2, true, 8 + 288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        player.SetFrameRange(c.Start, c.End);
        mesh->Attributes().Get(MeshItem::RestFrameKey).Set<Boolean>(c.RestFrame);
        Registry::ProcessChanges();
        const auto file = dir / c.Name;
        ASSERT_EQ(mesh->WriteMddToDisk(file.string()), "");
        const std::string bytes = ReadAll(dir / (std::string{c.Name} + ".mdd"));
        EXPECT_EQ(bytes.size(), c.Length);
        // The file starts with the frame count, highest byte first: 0 to 2 gives the bytes 0, 0,
        // 0, 3, without the rest block. The explicit length 3 is needed because a string built
        // from the bare literal would end at its first zero.
        EXPECT_EQ(bytes.substr(0, 4), c.End >= c.Start ? std::string("\0\0\0", 3) + char(c.End - c.Start + 1)
                                                        : std::string(4, '\0'))
            << "never a negative frame count";
    }

    // A playback rate of 0 would give infinite times: refused, nothing written.
    player.SetFrameRange(0, 1);
    player.SetPlaybackFps(0);
    EXPECT_NE(mesh->WriteMddToDisk((dir / "zero").string()), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "zero.mdd"));
}

TEST_F(MeshItemTest, DeraroModeRefitsTheOctree) {
    MeshItem* mesh = AddMesh("/IcoSphere");
    // Switched on after the load, so the sphere is set up in the ordinary way and just the refresh
    // below runs in this mode.
    DeraroModeActive = true;
    Attribute& rest = mesh->Attributes().Get(MeshItem::VertexPositionsKey);
    rest.Get<MeshPropertyView3>()[0] *= 4.0f;
    mesh->mChangedVertices = {0};
    mesh->mDeformNeeded = true;
    Registry::SetDirty(mesh->Id);
    Registry::ProcessChanges();
    // Cleared before the pick and the assertions, so a failure further down cannot leave the mode
    // on for later tests.
    DeraroModeActive = false;
    // A ray at the pulled-out vertex now hits the mesh far from the unit sphere.
    const Vector3 tip = mesh->DeformedPositions()[0];
    // Starts at twice the tip's distance and points at the origin. With the tip about 4 from the
    // centre, a hit beyond 2 can come only from the pulled-out faces, as the rest of the sphere
    // lies at about 1.
    const auto hit = mesh->IntersectRay({tip * 2.0f, -tip});
    ASSERT_TRUE(hit);
    EXPECT_GT(glm::length(hit->Position), 2.0f);
}

// While deraroing, the box of a change only grows (the end of the stroke makes it exact again),
// for a list of every vertex as for a dab's few.
TEST_F(MeshItemTest, DeraroModeOnlyGrowsTheBoxOverEveryVertexToo) {
    MeshItem* mesh = AddMesh("/IcoSphere");
    DeraroModeActive = true;
    const Range3D before = mesh->GetBoundingBox();
    // Scales the rest positions and names all vertices in the change list. The list is rebuilt on
    // each call because a refresh empties it, and it is filled explicitly to exercise the case of
    // a full list.
    const auto scaleAll = [&](float factor) {
        for (Vector3& p : Property(*mesh, MeshItem::VertexPositionsKey)) p *= factor;
        mesh->mChangedVertices.resize(mesh->VertexCount());
        std::iota(mesh->mChangedVertices.begin(), mesh->mChangedVertices.end(), 0u);
        mesh->mDeformNeeded = true;
        Registry::SetDirty(mesh->Id);
        Registry::ProcessChanges();
    };
    scaleAll(0.5f);  // every vertex moves inwards: the box stays
    // An exact box would have shrunk to half its size here.
    EXPECT_EQ(mesh->GetBoundingBox().Min, before.Min);
    EXPECT_EQ(mesh->GetBoundingBox().Max, before.Max);
    // One vertex far out on x, the rest inside the old box: it grows on that side only.
    Property(*mesh, MeshItem::VertexPositionsKey)[0] = Vector3{10.0f, 0.0f, 0.0f};
    // A factor of 1 leaves the positions as they are and serves to run the refresh for the vertex
    // just moved.
    scaleAll(1.0f);
    EXPECT_EQ(mesh->GetBoundingBox().Max.x, 10.0f);
    // The other vertices now lie at half the radius, so these unchanged limits come from the old
    // box and not from the current positions.
    EXPECT_EQ(mesh->GetBoundingBox().Min, before.Min);
    EXPECT_EQ(mesh->GetBoundingBox().Max.y, before.Max.y);
    EXPECT_EQ(mesh->GetBoundingBox().Max.z, before.Max.z);
    DeraroModeActive = false;
}

// A bend changes every vertex, which the item refreshes in whole-mesh passes; a dab refreshes a
// region through the index lists. Either way every array must hold what the list passes give for
// the deformed positions, bit for bit.
TEST_F(MeshItemTest, BentMeshMatchesTheListPassesBitForBit) {
    // Copies the values into 32-bit words so that they compare by pattern, not by value: 0 and -0
    // count as different here, though the float comparison calls them equal. One Vector3 gives
    // three words.
    const auto bits = [](const auto& values) {
        std::vector<std::uint32_t> out(sizeof(values[0]) / 4 * values.size());
        std::memcpy(out.data(), values.data(), out.size() * 4);
        return out;
    };
    for (const bool deraro : {false, true}) {
        SCOPED_TRACE(deraro ? "deraro mode" : "plain");
        // The second round needs a scene without the mesh, stack and bend of the first, so the
        // pointers below are made anew each time.
        Registry::NewScene("World");
        MeshItem* mesh = AddMesh("/UVSphere");
        auto* stack = new DeformStack(Registry::SceneRoot, "Deform Stack");
        Registry::AddItem(stack, false);
        ASSERT_TRUE(Registry::Reparent(stack, mesh));
        auto* bend = new BendEffect(Registry::SceneRoot, "Bend");
        Registry::AddItem(bend, false);
        ASSERT_TRUE(Registry::Reparent(bend, stack));
        // The load and the links are processed before the mode is set, so both rounds start from
        // the same undeformed state.
        Registry::ProcessChanges();
        DeraroModeActive = deraro;

        const auto check = [&](const char* what) {
            SCOPED_TRACE(what);
            const std::span<const Vector3> positions = mesh->DeformedPositions();
            const std::span<Vector3> rest = Property(*mesh, MeshItem::VertexPositionsKey);
            const std::size_t faces = mesh->FaceCount(), vertices = mesh->VertexCount();
            std::vector<Vector3> faceNormals(faces), vertexNormals(vertices), centers(faces), deltas(vertices);
            std::vector<Range3D> boxes(faces);
            UpdateFaceNormals(IndexList(faces), mesh->FaceVertexRanges(), mesh->FaceVertices(), positions, faceNormals);
            UpdateVertexNormals(IndexList(vertices), mesh->VertexFaceRanges(), mesh->VertexFaces(), faceNormals,
                                vertexNormals);
            UpdateFaceBoxes(IndexList(faces), mesh->FaceVertexRanges(), mesh->FaceVertices(), positions, boxes, centers);
            std::vector<MeshVertex> records(vertices);
            for (std::size_t v = 0; v != vertices; ++v) {
                // The delta is deformed minus rest, formed with the same subtraction the item must
                // use, since even a rounding difference would fail a comparison of bits.
                deltas[v] = positions[v] - rest[v];
                const Vector3 color = mesh->Kernel().color(MeshKernel::VertexHandle(static_cast<int>(v)));
                // The fourth component is padding that must be 0 in position, normal and colour
                // alike; the bit comparison covers it too.
                records[v] = {Vector4{positions[v], 0.0f}, Vector4{vertexNormals[v], 0.0f}, Vector4{color, 0.0f}};
            }
            EXPECT_EQ(bits(Property(*mesh, MeshItem::DeformedFaceNormalsKey)), bits(faceNormals));
            EXPECT_EQ(bits(Property(*mesh, MeshItem::DeformedVertexNormalsKey)), bits(vertexNormals));
            EXPECT_EQ(bits(Property(*mesh, MeshItem::DeltaVertexPositionsKey)), bits(deltas));
            EXPECT_EQ(bits(mesh->VertexData()), bits(records));
            const Range3D box = PositionBounds(positions);
            EXPECT_EQ(mesh->GetBoundingBox().Min, box.Min);
            EXPECT_EQ(mesh->GetBoundingBox().Max, box.Max);
            // Face boxes and centres are compared in deraro mode alone; the plain round makes no
            // demand on them.
            if (deraro) {
                EXPECT_EQ(bits(mesh->FaceBoxes()), bits(boxes));
                EXPECT_EQ(bits(mesh->FaceCenters()), bits(centers));
            }
            EXPECT_TRUE(mesh->mChangedVertices.empty());
        };

        bend->Attributes().Get(BendEffect::BendAngleKey).Set<Float>(70.0f);
        Registry::ProcessChanges();
        // Makes sure that the bend took effect, so that check does not merely compare an
        // undeformed sphere.
        EXPECT_NE(mesh->DeformedPositions()[5], Property(*mesh, MeshItem::VertexPositionsKey)[5]) << "bent";
        check("every vertex");

        // A dab on a few vertices (one listed twice) after the rest moved under them.
        for (const std::uint32_t v : {3u, 4u, 40u}) Property(*mesh, MeshItem::VertexPositionsKey)[v] *= 1.5f;
        // Four entries for three vertices, out of order. The repeated 3 must not alter the result,
        // and the bend is still in place, so the moved rest positions have to pass through it
        // again.
        mesh->mChangedVertices = {3, 40, 4, 3};
        mesh->mDeformNeeded = true;
        Registry::SetDirty(mesh->Id);
        Registry::ProcessChanges();
        check("a region");
        // Turned off at the end of each round, so the tests that follow load their meshes with the
        // mode off.
        DeraroModeActive = false;
    }
}
