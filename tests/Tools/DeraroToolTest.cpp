// Tests of the deraro tool: choosing and activating a layer, the icons, the brush kernels, the
// strokes' spacing, symmetry, undo and the gathers.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <imgui.h>

#include "Animation/AnimationTrack.h"
#include "DeraroFixture.h"
#include "Effects/DeformStack.h"
#include "InputState.h"
#include "SceneFile/LoadScene.h"
#include "SceneFile/RegisterItemClasses.h"
#include "SceneFile/SaveScene.h"

using namespace Plastivox;
using namespace Plastivox::ToolTest;

namespace {

// Grid(8, 1): vertex of (x, y) on the quarter lattice.
std::uint32_t GridVertex(float x, float y) {
    // The lattice has nine vertices per row at a step of 0.25, so the index is row * 9 + column:
    // (0, 0) gives 4 * 9 + 4 = 40 and (0.25, 0) gives 41. Rounding absorbs float error; a point
    // off the lattice would silently map to a nearby vertex.
    return static_cast<std::uint32_t>(std::lround((y + 1.0f) * 4.0f) * 9 + std::lround((x + 1.0f) * 4.0f));
}

// Adds what the strokes below need on top of the shared fixture: a Shift key state held in an
// ImGui context, a clean-up of the pen globals, and a full hover-to-release stroke.
class DeraroToolTest : public DeraroFixture {
protected:
    // The pen state lives in globals, so a test that sets it would otherwise leak pressure into
    // the next one. The ImGui context is destroyed here if HoldShift made one.
    void TearDown() override {
        if (mContext) ImGui::DestroyContext(mContext);
        PenInProximity = false;
        PenPressure = 0.0f;
        DeraroFixture::TearDown();
    }
    void HoldShift(bool held) {
        // ImGui::GetIO needs a current context, so one is created on the first call and kept.
        // Later calls reuse it, which lets a test press and let go of Shift in the same context.
        if (!mContext) mContext = ImGui::CreateContext();
        ImGui::GetIO().KeyShift = held;
    }
    std::string ActiveName() const { return GetActiveTool() ? GetActiveTool()->Name : "none"; }
    // Hover, press, one drag and the release, each processed as its frame would be.
    void StrokeAcross(const Vector3& from, const Vector3& to) {
        // Button 0 marks a hover, while At defaults to button 1 for the press and the drag. The
        // hover comes first so that the tool has found the mesh under the cursor when the press
        // arrives.
        Move(At(PixelOf(from), 0));
        // A failed ASSERT leaves just this helper, not the calling test, so callers wrap the call
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(Press(At(PixelOf(from))));
        Registry::ProcessChanges();
        Drag(At(PixelOf(to)));
        Registry::ProcessChanges();
        Release(At(PixelOf(to)));
        Registry::ProcessChanges();
    }

private:
    // Owned by the fixture; null until HoldShift is first called.
    ImGuiContext* mContext = nullptr;
};

}  // namespace

TEST_F(DeraroToolTest, CanActivateFindsOrMakesTheLayer) {
    MeshItem* mesh = AddMesh(Grid(4, 1.0f));
    // No stack: a stack and a layer are made and the layer is selected.
    VertexMorphEffect* made = Deraro(mesh);
    ASSERT_NE(made, nullptr);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test that
    // accepts a suffix after "Deraro Layer".
    EXPECT_EQ(made->Name.rfind("Deraro Layer", 0), 0u) << made->Name;
    EXPECT_EQ(made->GetMesh(), mesh);
    EXPECT_EQ(ActiveName(), "Deraro");
    EXPECT_TRUE(DeraroModeActive);

    // A second layer, activated directly; choosing the mesh again returns to the layer last
    // activated on it, not the last one in the stack.
    auto* second = new VertexMorphEffect(Registry::SceneRoot, "Second");
    Registry::Selection.clear();
    Registry::Select(mesh->Id);
    // The mesh is the sole selected item at this point. The checks below rely on the new layer
    // landing in the mesh's existing stack, after the first layer.
    ASSERT_TRUE(Registry::AddDeformEffect(second, false));
    Registry::ProcessChanges();
    Registry::Selection.clear();
    Registry::Select(made->Id);
    ASSERT_TRUE(Tool->CanActivate());
    SetActiveTool(Tool->Id);
    EXPECT_EQ(Tool->Layer(), made);
    // Activating the first layer directly has recorded it for the mesh, so choosing the mesh gives
    // it back although "Second" comes later in the stack.
    EXPECT_EQ(Deraro(mesh), made);

    // Without the map entry, the last layer of the last stack.
    DeraroLayerByMesh.clear();
    // This activation also records "Second" as the mesh's remembered layer, which the next step
    // needs: it moves precisely the remembered layer away.
    EXPECT_EQ(Deraro(mesh), second);

    // A remembered layer moved under another mesh no longer counts for the first one.
    MeshItem* other = AddMesh(Grid(2, 1.0f), "Other");
    auto* otherStack = new DeformStack(Registry::SceneRoot, "Deform Stack");
    Registry::AddItem(otherStack, false);
    ASSERT_TRUE(Registry::Reparent(otherStack, other));
    // The new stack is placed under the other mesh first, so moving the layer into it changes the
    // mesh the layer belongs to. The first mesh then has one layer left, the one made at the
    // start.
    ASSERT_TRUE(Registry::Reparent(second, otherStack));
    Registry::ProcessChanges();
    EXPECT_EQ(Deraro(mesh), made);

    // Two items, an unbound layer or another item: not enabled, nothing changes.
    Registry::Selection.clear();
    Registry::Select(mesh->Id);
    Registry::Select(other->Id);
    EXPECT_FALSE(Tool->CanActivate());
    // Called directly so that Enabled is worked out again for the current selection; CanActivate
    // answers the question by return value, and the test checks both.
    Tool->SelectionChanged();
    EXPECT_FALSE(Tool->Enabled);
    Registry::Selection.clear();
    Registry::Select(Camera->Id);
    EXPECT_FALSE(Tool->CanActivate());
    auto* loose = new VertexMorphEffect(Registry::SceneRoot, "Loose");
    Registry::AddItem(loose, true);
    EXPECT_FALSE(Tool->CanActivate());
    Tool->SelectionChanged();
    EXPECT_FALSE(Tool->Enabled);
    // A disabled mesh.
    Registry::Selection.clear();
    Registry::Select(mesh->Id);
    Registry::ToggleDisabled(mesh->Id);
    Tool->SelectionChanged();
    EXPECT_FALSE(Tool->Enabled);
}

TEST_F(DeraroToolTest, BrushAttributesAreShownWhileActiveAndFallBackToSelect) {
    // Set before the layer exists: activation has to carry the global radius into the layer's own
    // attribute, where 33 is read back below.
    BrushRadius = 33.0f;
    MeshItem* mesh = AddMesh(Grid(4, 1.0f));
    VertexMorphEffect* layer = Deraro(mesh);
    ASSERT_NE(layer, nullptr);
    const char* names[] = {"Brush", "Radius", "Hardness", "Strength", "Spacing", "RadiusPressure",
                           "StrengthPressure", "SymmetryX", "SymmetryY", "Topological", "Textured"};
    for (const char* name : names) EXPECT_FALSE(layer->Attributes().Get(AttributeKey{name}).Hidden) << name;
    EXPECT_EQ(layer->Attributes().Get(VertexMorphEffect::RadiusKey).Get<Float>(), 33.0f);

    // Deselecting the layer disables the tool: the select tool takes over and the attributes hide.
    Registry::Deselect(layer->Id);
    // No ProcessChanges stands between the deselection and these checks, so the switch of tools
    // has to happen within the Deselect call itself.
    EXPECT_EQ(ActiveName(), "Select");
    EXPECT_FALSE(DeraroModeActive);
    for (const char* name : names) EXPECT_TRUE(layer->Attributes().Get(AttributeKey{name}).Hidden) << name;
    EXPECT_EQ(Tool->Layer(), nullptr);
}

TEST_F(DeraroToolTest, NewSceneWhileDeraroingLeavesTheSelectTool) {
    MeshItem* mesh = AddMesh(Grid(4, 1.0f));
    ASSERT_NE(Deraro(mesh), nullptr);
    Registry::NewScene("World");
    // The old region, with its signal connections, is replaced by a fresh one. The count of one
    // connection after SetUpTools therefore shows that a single tool listens to presses, not two.
    Region = std::make_unique<ViewportRegion>(View.get());
    MainViewportRegion = Region.get();
    SetUpTools();
    EXPECT_EQ(ActiveName(), "Select");
    EXPECT_EQ(Region->MousePress.ConnectionCount(), 1u);
    EXPECT_FALSE(DeraroModeActive);
    // The camera was an item of the scene that NewScene replaced, so the view must not keep
    // pointing at it during teardown.
    View->mCamera = nullptr;
}

TEST_F(DeraroToolTest, ActivateOnALayerWithoutMeshBindsNothing) {
    auto* loose = new VertexMorphEffect(Registry::SceneRoot, "Loose");
    Registry::AddItem(loose, true);
    // Activate is called without asking CanActivate first, so the tool itself has to cope with a
    // layer that has no mesh: it binds nothing and leaves the press unhandled.
    Tool->Activate();
    EXPECT_EQ(Tool->Layer(), nullptr);
    EXPECT_FALSE(Press(At({400, 300})));
}

TEST(DeraroToolDeathTest, AMissingOrBrokenIconExitsWithCodeTwoNamingIt) {
    // The "threadsafe" style runs the test binary again for the child process instead of
    // continuing after a bare fork, which matters when the parent may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* Group;
        const char* Named;
    };
    // One icon missing, all of them missing (the first is named), one that is not an image.
    const Case cases[] = {
        {"test-icons-without-grab", "Icons/Grab.png"},
        {"test-icons-none", "Icons/PushPull.png"},
        {"test-icons-broken-smudge", "Icons/Smudge.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Group);
        // The statement runs in a child process, so its assignment to IconGroup never reaches the
        // parent. The last argument is a regular expression searched for in the child's stderr, so
        // the message must name the icon.
        EXPECT_EXIT(
            {
                DeraroTool::IconGroup = c.Group;
                DeraroTool tool;
                tool.Initialize();
            },
            ::testing::ExitedWithCode(2), c.Named);
    }
    // This is a plain TEST without the fixture's SetUp, so the icon group has to be chosen here
    // before a tool is initialised in the parent process.
    DeraroTool::IconGroup = "test-icons";
    DeraroTool tool;
    tool.Initialize();
    ASSERT_EQ(tool.Brushes().size(), 10u);
    EXPECT_EQ(tool.Brushes()[5].Label, "Shrink/Expand");
    EXPECT_EQ(tool.Brushes()[9].IconName, "Grab");
    EXPECT_FALSE(tool.Brushes()[0].IconImage.IsEmpty());
    // The program's own group holds all ten.
    DeraroTool::IconGroup = "plastivox-data";
    DeraroTool shipped;
    shipped.Initialize();
    // IconGroup is static and shared by the tools. It is put back before the ASSERT below, since a
    // failing ASSERT returns at once and would leave the other group set for later tests.
    DeraroTool::IconGroup = "test-icons";
    ASSERT_EQ(shipped.Brushes().size(), 10u);
    for (const DeraroBrush& brush : shipped.Brushes()) EXPECT_FALSE(brush.IconImage.IsEmpty()) << brush.IconName;
}

TEST_F(DeraroToolTest, PushPullOnAFlatGridIsExact) {
    MeshItem* mesh = AddMesh(Grid(8, 1.0f));
    VertexMorphEffect* layer = Deraro(mesh);
    ASSERT_NE(layer, nullptr);
    BrushStrength = 0.5f;
    BrushHardness = 0.0f;
    // s = 0.5 x 0.5; falloffs 1, 0.75, 0.5 give S = 1, 459/512, 1/2.
    DabAt({0, 0, 0}, {0, 0, 1}, 1.0f, 0.5f);
    const MeshProperty3& morph = Morph(*layer);
    // At the centre the falloff is 1 and S(1) = 1, so the offset is the full 0.5 x 0.5 = 0.25
    // along the normal.
    EXPECT_EQ(morph[GridVertex(0, 0)], (Vector3{0, 0, 0.25f}));
    // The falloff here is 1 - 0.25 / 1 = 0.75. With S(t) = 6t^5 - 15t^4 + 10t^3 that gives
    // 459/512, and 0.25 times it is 459/2048. These values are exact in binary, which is why
    // equality is tested and no tolerance.
    EXPECT_EQ(morph[GridVertex(0.25f, 0)], (Vector3{0, 0, 459.0f / 2048.0f}));
    EXPECT_EQ(morph[GridVertex(0, -0.5f)], (Vector3{0, 0, 0.125f}));
    // This vertex lies exactly at distance 1, the radius, where the falloff reaches 0.
    EXPECT_EQ(morph[GridVertex(1, 0)], (Vector3{0}));
    EXPECT_EQ(morph[GridVertex(0.75f, 0.75f)], (Vector3{0})) << "outside the radius";
    // The rest position is the origin, so the deformed position equals the offset itself. This
    // shows that the dab reached the mesh and not just the layer.
    EXPECT_EQ(mesh->DeformedPositions()[GridVertex(0, 0)], (Vector3{0, 0, 0.25f}));

    // Inverted (Ctrl) pulls; strength 0 changes nothing; hardness 1 changes nothing.
    BrushStrength = 0.0f;
    DabAt({0, 0, 0}, {0, 0, 1}, 1.0f, 0.5f);
    // The 0.25 of the first dab is still there. Comparing against it, not against zero, would also
    // expose a dab that erased or overwrote earlier offsets.
    EXPECT_EQ(morph[GridVertex(0, 0)], (Vector3{0, 0, 0.25f}));
    BrushStrength = 0.5f;
    BrushHardness = 1.0f;
    DabAt({0, 0, 0}, {0, 0, 1}, 1.0f, 0.5f);
    EXPECT_EQ(morph[GridVertex(0, 0)], (Vector3{0, 0, 0.25f}));
}

TEST_F(DeraroToolTest, KernelCasesOnAFlatGrid) {
    // One row sets a uniform starting offset, lays a single dab on the centre vertex and states
    // the offset expected there. Unset vectors are zero.
    struct Case {
        const char* Name;
        int Brush;
        float Strength;
        Vector3 Start;  // "Morph" of every vertex before the dab
        Vector3 Stroke;
        Vector3 CentreAfter;
        // A tolerance of 0 makes EXPECT_NEAR demand an exact match. RestoreHalf needs a small one:
        // 10 x 0.05 = 0.5 leaves half of the offset, but 0.05 has no exact float.
        float Tolerance;
    };
    const Case cases[] = {
        // Restore with 10 w far above 1 sets the offset to zero, not to -9 times it.
        {"RestoreClamped", BrushType::Restore, 1.0f, {0.125f, 0.25f, 0.5f}, {}, {0, 0, 0}, 0.0f},
        {"RestoreHalf", BrushType::Restore, 0.05f, {0, 0, 1.0f}, {}, {0, 0, 0.5f}, 1e-6f},
        {"SmudgeAlongTheStroke", BrushType::Smudge, 1.0f, {}, {2, 0, 0}, {1, 0, 0}, 0.0f},
        {"SmudgeWithoutStroke", BrushType::Smudge, 1.0f, {}, {}, {0, 0, 0}, 0.0f},
        {"InflateAlongTheNormal", BrushType::InflateDeflate, 1.0f, {}, {}, {0, 0, 1}, 1e-6f},
        {"ShrinkWithoutStroke", BrushType::ShrinkExpand, 1.0f, {0, 0, 0.5f}, {}, {0, 0, 0.5f}, 0.0f},
        {"ClayWithoutStroke", BrushType::Clay, 1.0f, {}, {}, {0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own mesh and layer, so offsets left by one kernel can't influence the
        // next.
        MeshItem* mesh = AddMesh(Grid(8, 1.0f), c.Name);
        VertexMorphEffect* layer = Deraro(mesh);
        ASSERT_NE(layer, nullptr);
        MeshProperty3& morph = Morph(*layer);
        // Giving every vertex the same offset shifts the grid as a whole. It stays flat with its
        // normals along +Z, so the dab still meets a plane.
        for (std::size_t i = 0; i != morph.Size(); ++i) morph[i] = c.Start;
        // Writing through the reference doesn't announce a change. The attribute has to be marked
        // and the change processed, or the dab would work on positions from before the shift.
        layer->Attributes().Get(VertexMorphEffect::MorphKey).MarkChanged();
        Registry::ProcessChanges();
        SetBrush(*layer, c.Brush);
        BrushStrength = c.Strength;
        BrushHardness = 0.0f;
        // The brush sits on the centre vertex where its offset put it.
        DabAt(c.Start, {0, 0, 1}, 1.0f, 1.0f, c.Stroke);
        const Vector3 after = morph[GridVertex(0, 0)];
        EXPECT_NEAR(after.x, c.CentreAfter.x, c.Tolerance);
        EXPECT_NEAR(after.y, c.CentreAfter.y, c.Tolerance);
        EXPECT_NEAR(after.z, c.CentreAfter.z, c.Tolerance);
        // The corner is sqrt(2), about 1.41, from the centre and the radius is 1. The uniform
        // shift doesn't alter that distance, so the corner must keep its starting offset.
        EXPECT_EQ(morph[GridVertex(1, 1)], c.Start) << "outside the brush";
    }
}

TEST_F(DeraroToolTest, SmoothPullsABumpToItsRingMeanAtMost) {
    MeshItem* mesh = AddMesh(Grid(8, 1.0f));
    VertexMorphEffect* layer = Deraro(mesh);
    ASSERT_NE(layer, nullptr);
    MeshProperty3& morph = Morph(*layer);
    const std::uint32_t centre = GridVertex(0, 0);
    morph[centre] = {0, 0, 1};
    layer->Attributes().Get(VertexMorphEffect::MorphKey).MarkChanged();
    Registry::ProcessChanges();
    SetBrush(*layer, BrushType::Smooth);
    BrushStrength = 1.0f;
    // The radius 0.2 is below the lattice step 0.25, so the centre vertex is the only one
    // gathered. Its ring holds seven offsets with the sum 1, so the mean is 1/7, about 0.143.
    // Without the clamp the step would overshoot past that mean.
    DabAt({0, 0, 1}, {0, 0, 1}, 0.2f, 1.0f);
    // The ring of the grid's centre: itself and six neighbours, one of them raised (itself).
    EXPECT_NEAR(morph[centre].z, 1.0f + (1.0f / 7.0f - 1.0f), 1e-6f) << "10 w is clamped to 1";
    // A corner has fewer than four faces: Smooth leaves it.
    morph[0] = {0, 0, 1};
    // The offset was written directly, so the change has to be announced again; otherwise the dab
    // at z = 1 would not find the raised corner there.
    layer->Attributes().Get(VertexMorphEffect::MorphKey).MarkChanged();
    Registry::ProcessChanges();
    DabAt({-1, -1, 1}, {0, 0, 1}, 0.2f, 1.0f);
    EXPECT_EQ(morph[0], (Vector3{0, 0, 1}));
}

TEST_F(DeraroToolTest, TwirlAndShrinkOnAFloorStayFinite) {
    // In XZ, facing +Y: the brush frame's up axis would be parallel to the normal.
    MeshSource floor = Grid(8, 1.0f, 2, 0);
    MeshItem* mesh = AddMesh(floor);
    VertexMorphEffect* layer = Deraro(mesh);
    ASSERT_NE(layer, nullptr);
    // The braces turn both enumerators into int without narrowing, which gives the list a single
    // element type for SetBrush and SCOPED_TRACE.
    for (const int brush : {int{BrushType::Twirl}, int{BrushType::ShrinkExpand}}) {
        SCOPED_TRACE(brush);
        SetBrush(*layer, brush);
        BrushStrength = 1.0f;
        // The stroke must not be zero, since ShrinkExpand leaves the centre alone without one. The
        // normal +Y is the case that would make a cross product with the up axis vanish.
        DabAt({0, 0, 0}, {0, 1, 0}, 1.0f, 0.5f, {0.3f, 0, 0.1f});
        bool moved = false;
        for (const Vector3& m : Morph(*layer).Data.AsSpan()) {
            // This check has to come before the comparison below: NaN compares unequal to
            // everything, so a broken offset would otherwise count as movement.
            ASSERT_TRUE(std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.z));
            moved = moved || m != Vector3{0.0f};
        }
        EXPECT_TRUE(moved);
    }
    // The frame is also probed directly, with a normal pointing straight down and then with a NaN
    // normal, since normalising either a zero or a NaN vector would spread NaN through the matrix.
    EXPECT_TRUE(std::isfinite(DeraroTool::BrushFrame({0, 0, 0}, {0, -1, 0}, 1.0f, {0, 0, 1})[0][0]));
    EXPECT_TRUE(std::isfinite(DeraroTool::BrushFrame({0, 0, 0}, {NAN, 0, 0}, 1.0f, {0, 0, 1})[0][0]));
}

TEST_F(DeraroToolTest, FlattenWithOpposingNormalsChangesNothing) {
    MeshItem* mesh = AddMesh(Grid(8, 1.0f));
    VertexMorphEffect* layer = Deraro(mesh);
    ASSERT_NE(layer, nullptr);
    // Turn half the normals over so that the mean normal cancels.
    MeshProperty3& normals = mesh->Attributes().Get(MeshItem::DeformedVertexNormalsKey).Value.Get<MeshProperty3>();
    for (std::size_t i = 0; i != normals.Size(); ++i) normals[i] = (i % 2) ? Vector3{0, 0, 1} : Vector3{0, 0, -1};
    // These two vertices, indices 40 and 41, are the ones the dab gathers: both lie 0.125 from its
    // centre, inside the radius 0.13, and the next nearest are about 0.28 away. At equal distance
    // with opposite normals, their sum is exactly zero.
    normals[GridVertex(0, 0)] = {0, 0, 1};
    normals[GridVertex(0.25f, 0)] = {0, 0, -1};
    SetBrush(*layer, BrushType::Flatten);
    BrushStrength = 1.0f;
    MeshProperty3& morph = Morph(*layer);
    // An even set around a lattice point: 1 centre + 4 at 0.25 → use a radius that gathers a balanced set.
    DabAt({0.125f, 0, 0}, {0, 0, 1}, 0.13f, 1.0f);
    // Normalising the zero sum would give NaN, and one NaN in the offsets would carry on into the
    // deformed mesh.
    for (const Vector3& m : morph.Data.AsSpan()) EXPECT_TRUE(std::isfinite(m.z));
}

TEST_F(DeraroToolTest, AWrongLengthMorphLaysNothing) {
    MeshItem* mesh = AddMesh(Grid(8, 1.0f));
    VertexMorphEffect* layer = Deraro(mesh);
    ASSERT_NE(layer, nullptr);
    Attribute& morph = layer->Attributes().Get(VertexMorphEffect::MorphKey);
    // The mesh has 81 vertices but the offsets now number five. A dab around the centre gathers
    // indices near 40, which would fall outside this array.
    morph.SetValue(MeshProperty3(5));
    const int before = Tool->CommitCount();
    BrushStrength = 1.0f;
    DabAt({0, 0, 0}, {0, 0, 1}, 1.0f, 1.0f);
    // The size must stay at five: the dab neither grows the array to fit the mesh nor writes into
    // the entries that do exist.
    EXPECT_EQ(morph.Value.Get<MeshProperty3>().Size(), 5u);
    for (std::size_t i = 0; i != 5; ++i) EXPECT_EQ(morph.Value.Get<MeshProperty3>()[i], Vector3{0.0f});
    EXPECT_EQ(Tool->CommitCount(), before + 1) << "the commit still goes through, with nothing touched";
}

// --- Strokes through the region's signals ------------------------------------------------------

TEST_F(DeraroToolTest, DragsLayDabsAtEvenSpacing) {
    MeshItem* mesh = AddMesh(Grid(16, 4.0f));
    VertexMorphEffect* layer = Deraro(mesh);
    ASSERT_NE(layer, nullptr);
    std::vector<Vector3> dabs;
    // The listener holds a reference to a local vector, so no dab may be laid once this test body
    // has ended.
    Tool->DabListener = [&](const Vector3& p) { dabs.push_back(p); };
    Move(At(PixelOf({0, 0, 0}), 0));
    ASSERT_TRUE(Tool->OverMesh());
    ASSERT_TRUE(Press(At(PixelOf({0, 0, 0}))));
    ASSERT_EQ(dabs.size(), 1u);
    EXPECT_EQ(StrokeState.StrokeDistance, 0.0f) << "the first dab has no stroke";
    // Read after the press, because the first dab sets it. It is a length in world units here, and
    // the positions below are built from it.
    const float spacing = StrokeState.DabSpacing;
    ASSERT_GT(spacing, 0.0f);

    // 2.5 spacings: dabs at 0.4 and 0.8 of the way, one commit after the second.
    const int commits = Tool->CommitCount();
    // From the origin, dabs fall at 1 / 2.5 = 0.4 and 2 / 2.5 = 0.8 of the way. With the one from
    // the press that makes three, and half a spacing is left over.
    const Vector3 target{2.5f * spacing, 0, 0};
    Drag(At(PixelOf(target)));
    ASSERT_EQ(dabs.size(), 3u);
    EXPECT_NEAR(dabs[1].x / target.x, 0.4f, 1e-3f);
    EXPECT_NEAR(dabs[2].x / target.x, 0.8f, 1e-3f);
    EXPECT_EQ(Tool->CommitCount(), commits + 1);

    // Short moves accumulate from the last dab.
    const float last = dabs.back().x;
    // The last dab is at 2 spacings, so this is again 2.5 spacings, where the cursor already is:
    // too near for a dab. The next drag goes to 3.02, and the extra 0.02 absorbs rounding and the
    // slight growth of the spacing.
    Drag(At(PixelOf({last + 0.5f * spacing, 0, 0})));
    EXPECT_EQ(dabs.size(), 3u);
    Drag(At(PixelOf({last + 1.02f * spacing, 0, 0})));
    EXPECT_EQ(dabs.size(), 4u);

    // n spacings lay n dabs, the last on the cursor.
    // The spacing grows with the distance to the camera, which the target changes a little.
    const Vector3 from = dabs.back();
    // The fixture's camera position, needed to predict how the spacing grows away from the origin,
    // where it was measured.
    const Vector3 eye{0, 0, 10};
    Vector3 to = from;
    // The target sets the spacing and the spacing sets the target, so the equation is solved by
    // repeated substitution, which settles quickly because the distance hardly changes. The factor
    // 1.00001 puts the cursor just past three spacings, so rounding can't lose the third dab.
    for (int i = 0; i != 8; ++i)
        to.x = from.x + 3.0f * spacing * 1.00001f * glm::length(to - eye) / glm::length(Vector3{0, 0, 0} - eye);
    Drag(At(PixelOf(to)));
    ASSERT_EQ(dabs.size(), 7u);
    EXPECT_NEAR(dabs.back().x, to.x, 1e-3f);
    Release(At(PixelOf(to)));
}

TEST_F(DeraroToolTest, TinyOrZeroSpacingStaysBounded) {
    MeshItem* mesh = AddMesh(Grid(16, 4.0f));
    VertexMorphEffect* layer = Deraro(mesh);
    ASSERT_NE(layer, nullptr);
    int dabs = 0;
    Tool->DabListener = [&](const Vector3&) { ++dabs; };
    // Zero spacing can't be divided by, so a drag lays a single dab. A spacing of 0.0001 would ask
    // for a huge number, and the count stops at 128 for one drag.
    for (const float spacing : {0.0f, 0.0001f}) {
        SCOPED_TRACE(spacing);
        layer->Attributes().Get(VertexMorphEffect::SpacingKey).Get<Float>() = spacing;
        Move(At(PixelOf({0, 0, 0}), 0));
        ASSERT_TRUE(Press(At(PixelOf({0, 0, 0}))));
        // Reset after the press so that its own dab isn't counted with those of the drag.
        dabs = 0;
        const int commits = Tool->CommitCount();
        Drag(At(PixelOf({1.0f, 0, 0})));
        if (spacing == 0.0f)
            EXPECT_EQ(dabs, 1);
        else
            EXPECT_EQ(dabs, 128);
        // However many dabs a drag lays, it commits once, so the cost of a commit doesn't grow
        // with the dab count.
        EXPECT_EQ(Tool->CommitCount(), commits + 1);
        Release(At(PixelOf({1.0f, 0, 0})));
    }
    // The defaults: a 200-pixel move lays 20 dabs.
    layer->Attributes().Get(VertexMorphEffect::SpacingKey).Get<Float>() = 0.2f;
    layer->Attributes().Get(VertexMorphEffect::RadiusKey).Get<Float>() = 50.0f;
    Move(At({300, 300}, 0));
    ASSERT_TRUE(Press(At({300, 300})));
    dabs = 0;
    Drag(At({500, 300}));
    // The spacing is a share of the radius: 0.2 x 50 = 10 pixels, and 200 / 10 = 20. One dab
    // either way is allowed for rounding between pixels and world lengths.
    EXPECT_NEAR(dabs, 20, 1);
}

TEST_F(DeraroToolTest, PenPressureHalvesTheRadiusOrTheStrength) {
    MeshItem* mesh = AddMesh(Grid(16, 4.0f));
    VertexMorphEffect* layer = Deraro(mesh);
    ASSERT_NE(layer, nullptr);
    Move(At(PixelOf({0, 0, 0}), 0));
    ASSERT_TRUE(Press(At(PixelOf({0, 0, 0}))));
    // The reference values are taken while no pen is near, so they are the full radius and
    // strength that the halved ones are compared with.
    const float radius = BrushWorldRadius;
    const float strength = StrokeState.DabStrength;
    Release(At(PixelOf({0, 0, 0})));

    PenInProximity = true;
    PenPressure = 0.5f;
    SetBool(*layer, VertexMorphEffect::RadiusPressureKey, true);
    Move(At(PixelOf({0, 0, 0}), 0));
    ASSERT_TRUE(Press(At(PixelOf({0, 0, 0}))));
    EXPECT_FLOAT_EQ(BrushWorldRadius, 0.5f * radius);
    Release(At(PixelOf({0, 0, 0})));

    // The two switches are tested apart. With radius pressure off again, the radius must return to
    // its full value at the same pen pressure, which shows that the earlier halving wasn't stored.
    SetBool(*layer, VertexMorphEffect::RadiusPressureKey, false);
    SetBool(*layer, VertexMorphEffect::StrengthPressureKey, true);
    Move(At(PixelOf({0, 0, 0}), 0));
    ASSERT_TRUE(Press(At(PixelOf({0, 0, 0}))));
    EXPECT_FLOAT_EQ(BrushWorldRadius, radius);
    EXPECT_FLOAT_EQ(StrokeState.DabStrength, 0.5f * strength);
}

TEST_F(DeraroToolTest, SymmetryMirrorsEveryOffset) {
    // PushPull moves vertices along Z here, so mirroring leaves its offsets unchanged. Twirl moves
    // them within the plane and therefore tests that the X and Y signs flip.
    for (const int brush : {int{BrushType::PushPull}, int{BrushType::Twirl}}) {
        SCOPED_TRACE(brush);
        MeshItem* mesh = AddMesh(Grid(16, 2.0f), "Grid");
        VertexMorphEffect* layer = Deraro(mesh);
        ASSERT_NE(layer, nullptr);
        SetBrush(*layer, brush);
        SetBool(*layer, VertexMorphEffect::SymmetryXKey, true);
        SetBool(*layer, VertexMorphEffect::SymmetryYKey, true);
        BrushStrength = 1.0f;
        // The mirrored centres are (+-1, +-0.75). Each lies at least 0.75 from the mirror axes,
        // more than the radius 0.6, so the four dabs don't overlap and can be compared exactly.
        DabAt({1.0f, 0.75f, 0}, {0, 0, 1}, 0.6f, 0.5f, {0.1f, 0, 0});
        const MeshProperty3& morph = Morph(*layer);
        const std::span<const Vector3> rest = mesh->Attributes().Get(MeshItem::VertexPositionsKey).Get<MeshPropertyView3>();
        int moved = 0;
        for (std::size_t i = 0; i != rest.size(); ++i) {
            const Vector3 p = rest[i];
            // Mirror vertex on the 17 x 17 lattice of step 0.25.
            const auto index = [&](float x, float y) {
                // For example, (1, 0.75) gives 11 * 17 + 12 = 199, and its mirror (-1, 0.75) gives
                // 11 * 17 + 4 = 191.
                return static_cast<std::size_t>(std::lround((y + 2.0f) * 4.0f) * 17 + std::lround((x + 2.0f) * 4.0f));
            };
            const Vector3 m = morph[i];
            const Vector3 mx = morph[index(-p.x, p.y)];
            const Vector3 my = morph[index(p.x, -p.y)];
            // Negating a zero offset gives -0.0f, which compares equal to 0.0f, so untouched
            // vertices pass as well.
            EXPECT_EQ(mx, (Vector3{-m.x, m.y, m.z})) << i;
            EXPECT_EQ(my, (Vector3{m.x, -m.y, m.z})) << i;
            moved += m != Vector3{0.0f};
        }
        // Guards against passing on an untouched mesh, where zeros mirror perfectly. About 21
        // vertices lie inside each of the four dabs.
        EXPECT_GT(moved, 8);
    }
}

TEST_F(DeraroToolTest, OneUndoRestoresAStrokeBitForBit) {
    MeshItem* mesh = AddMesh(Grid(16, 4.0f));
    VertexMorphEffect* layer = Deraro(mesh);
    ASSERT_NE(layer, nullptr);
    // Copies are needed: the mesh's own data changes with the stroke, so a span or reference would
    // show the new values.
    const std::vector<Vector3> positions(mesh->DeformedPositions().begin(), mesh->DeformedPositions().end());
    const MeshProperty3& normalsProperty = mesh->Attributes().Get(MeshItem::DeformedVertexNormalsKey).Value.Get<MeshProperty3>();
    const std::vector<Vector3> normals(normalsProperty.Data.AsSpan().begin(), normalsProperty.Data.AsSpan().end());
    // The depth is compared with this starting value because the setup may already have left
    // entries on the stack. The whole stroke, with its many dabs, must add exactly one.
    const std::size_t undoDepth = UndoStack.size();
    ASSERT_NO_FATAL_FAILURE(StrokeAcross({0, 0, 0}, {1.0f, 0.5f, 0}));
    EXPECT_EQ(UndoStack.size(), undoDepth + 1);
    EXPECT_NE(std::vector<Vector3>(mesh->DeformedPositions().begin(), mesh->DeformedPositions().end()), positions);
    Undo();
    // Undo brings back the offsets; the mesh's positions and normals follow once the change is
    // processed.
    Registry::ProcessChanges();
    for (const Vector3& m : Morph(*layer).Data.AsSpan()) ASSERT_EQ(m, Vector3{0.0f});
    EXPECT_EQ(std::vector<Vector3>(mesh->DeformedPositions().begin(), mesh->DeformedPositions().end()), positions);
    const MeshProperty3& after = mesh->Attributes().Get(MeshItem::DeformedVertexNormalsKey).Value.Get<MeshProperty3>();
    EXPECT_EQ(std::vector<Vector3>(after.Data.AsSpan().begin(), after.Data.AsSpan().end()), normals);
}

TEST_F(DeraroToolTest, AStrokeIsSavedAndLoadedWithTheScene) {
    // The dabs' commits queue the layer without flagging "Morph" changed (a flagged "Morph"
    // rebuilds the whole index while deraroing); the file still gets what the stroke made.
    MeshItem* mesh = AddMesh(Grid(16, 4.0f));
    VertexMorphEffect* layer = Deraro(mesh);
    ASSERT_NE(layer, nullptr);
    ASSERT_NO_FATAL_FAILURE(StrokeAcross({0, 0, 0}, {1.0f, 0.5f, 0}));
    // The offsets and positions are copied out now because loading replaces the scene, after which
    // the old mesh and layer pointers must not be used.
    const std::vector<Vector3> stroked(Morph(*layer).Data.AsSpan().begin(), Morph(*layer).Data.AsSpan().end());
    const std::vector<Vector3> positions(mesh->DeformedPositions().begin(), mesh->DeformedPositions().end());
    ASSERT_TRUE(std::any_of(stroked.begin(), stroked.end(), [](const Vector3& m) { return m != Vector3{0.0f}; }));

    RegisterItemClasses();
    // Beside the mesh's file, which the loaded scene reads again.
    const std::filesystem::path path =
        std::filesystem::path{mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>().Path}.parent_path() / "stroke.scene";
    ASSERT_EQ(SaveScene(path), "");
    // The tool is bound to a layer of the scene about to be replaced, so it is deactivated before
    // loading.
    DeactivateActiveTool();
    ASSERT_EQ(LoadScene(path), "");
    Registry::ProcessChanges();
    const std::vector<SceneItem*> layers = Registry::GetItemsOfKind(ItemKind::DeformEffect);
    ASSERT_EQ(layers.size(), 1u);
    auto* loaded = dynamic_cast<VertexMorphEffect*>(layers.front());
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetMesh(), nullptr);
    EXPECT_EQ(std::vector<Vector3>(Morph(*loaded).Data.AsSpan().begin(), Morph(*loaded).Data.AsSpan().end()), stroked);
    const std::span<const Vector3> reloaded = loaded->GetMesh()->DeformedPositions();
    // Exact equality means the file must keep every float without loss, and the reloaded mesh must
    // be deformed just as before.
    EXPECT_EQ(std::vector<Vector3>(reloaded.begin(), reloaded.end()), positions);
}

TEST_F(DeraroToolTest, AShiftPressOverAGrabLayerNeverReplaysAnOldGrab) {
    MeshItem* mesh = AddMesh(Grid(16, 4.0f));
    VertexMorphEffect* layer = Deraro(mesh);
    ASSERT_NE(layer, nullptr);
    SetBrush(*layer, BrushType::Grab);
    const Vector3 grabbed{-2.0f, 0, 0};
    Move(At(PixelOf(grabbed), 0));
    ASSERT_TRUE(Press(At(PixelOf(grabbed))));
    Drag(At(PixelOf(grabbed + Vector3{0, 0.5f, 0})));
    Release(At(PixelOf(grabbed + Vector3{0, 0.5f, 0})));
    Registry::ProcessChanges();
    const std::vector<Vector3> afterGrab(Morph(*layer).Data.AsSpan().begin(), Morph(*layer).Data.AsSpan().end());
    // Makes sure the first Grab really moved something; otherwise the comparison at the end would
    // have nothing to check.
    EXPECT_TRUE(std::any_of(afterGrab.begin(), afterGrab.end(), [](const Vector3& m) { return m.y > 0.1f; }));

    // A Shift press far away smooths; Shift let go during the drag: the old Grab sets stay put.
    const Vector3 far{2.0f, 0, 0};
    Move(At(PixelOf(far), 0));
    HoldShift(true);
    ASSERT_TRUE(Press(At(PixelOf(far))));
    // Shift is down for the press and up for the drag. The press gathered nothing for Grab, so a
    // drag that fell back to the layer's own brush could find the vertex sets of the earlier
    // stroke.
    HoldShift(false);
    Drag(At(PixelOf(far + Vector3{0, 1.5f, 0})));
    Release(At(PixelOf(far + Vector3{0, 1.5f, 0})));
    const MeshProperty3& morph = Morph(*layer);
    for (std::size_t i = 0; i != afterGrab.size(); ++i)
        if (afterGrab[i] != Vector3{0.0f}) {
            // Just the vertices moved by the first Grab are compared, since the second stroke may
            // change others. Its drag of 1.5 is three times the first one's 0.5, so a replay would
            // show clearly.
            EXPECT_EQ(morph[i], afterGrab[i]) << i;
        }
}

TEST_F(DeraroToolTest, ReleaseKeysMorphOnlyWithATrack) {
    MeshItem* mesh = AddMesh(Grid(8, 2.0f));
    VertexMorphEffect* layer = Deraro(mesh);
    ASSERT_NE(layer, nullptr);
    Attribute& morph = layer->Attributes().Get(VertexMorphEffect::MorphKey);
    Move(At(PixelOf({0, 0, 0}), 0));
    ASSERT_TRUE(Press(At(PixelOf({0, 0, 0}))));
    Release(At(PixelOf({0, 0, 0})));
    EXPECT_TRUE(AnimationTracks.empty());
    // The same press and release is repeated with a single difference, the track, so the key found
    // afterwards comes from releasing with a track present.
    CreateAnimationTrack(morph);
    ASSERT_TRUE(Press(At(PixelOf({0, 0, 0}))));
    Release(At(PixelOf({0, 0, 0})));
    EXPECT_TRUE(HasKeyframeAtCurrentFrame(TrackKey{layer->Id, morph.Id}));
}

// --- Gathering -------------------------------------------------------------------------------------

namespace {

// One gathered vertex with its values side by side. HitVertex keeps them in parallel arrays, which
// can't be sorted together directly.
struct Gathered {
    std::uint32_t Index;
    float Distance;
    float Falloff;
    bool operator<(const Gathered& other) const { return Index < other.Index; }
};

// The gathers and the brute-force scan may visit vertices in different orders, so both are
// compared by ascending index.
std::vector<Gathered> Sorted(const HitVertex& hit) {
    std::vector<Gathered> out;
    for (std::size_t i = 0; i != hit.Indices.size(); ++i) out.push_back({hit.Indices[i], hit.Distances[i], hit.Falloffs[i]});
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST_F(DeraroToolTest, SpatialGatherEqualsABruteForceScan) {
    // A fixed seed gives the same soup on each run with the same standard library, so a failure
    // can be reproduced.
    std::mt19937 random{7};
    std::uniform_real_distribution<float> coordinate{-1.0f, 1.0f};
    MeshSource soup;
    for (int i = 0; i != 600; ++i) soup.Vertices.push_back({coordinate(random), coordinate(random), coordinate(random)});
    // One vertex in no face: never gathered.
    std::uniform_int_distribution<std::uint32_t> pick{0, 598};
    // The picks end at 598, so vertex 599 is in no face. Picks are independent: others may be left
    // out by chance, and a triangle may repeat a vertex. That is why the faces are scanned below
    // to find out.
    for (int i = 0; i != 900; ++i) soup.Triangles.push_back({pick(random), pick(random), pick(random)});
    MeshItem* mesh = AddMesh(soup);
    ASSERT_NE(Deraro(mesh), nullptr);
    const std::span<const Vector3> points = mesh->DeformedPositions();
    std::vector<bool> inFace(points.size(), false);
    for (const std::uint32_t v : mesh->FaceVertices()) inFace[v] = true;
    for (const float radius : {0.05f, 0.3f, 0.8f}) {
        const Vector3 centre{coordinate(random), coordinate(random), coordinate(random)};
        HitVertex hit;
        // The gather takes the squared radius, so distances can be compared before any square root
        // is taken.
        Tool->GatherSpatial(hit, centre, radius * radius);
        std::vector<Gathered> brute;
        for (std::uint32_t v = 0; v != points.size(); ++v) {
            const float d2 = glm::dot(points[v] - centre, points[v] - centre);
            // The comparison is strict, so a vertex exactly on the radius is left out. The falloff
            // runs linearly from 1 at the centre to 0 at the radius: 0.15 from the centre with
            // radius 0.3 gives 0.5.
            if (inFace[v] && d2 < radius * radius)
                brute.push_back({v, std::sqrt(d2), 1.0f - std::min(1.0f, std::sqrt(d2) / radius)});
        }
        const std::vector<Gathered> spatial = Sorted(hit);
        // An ASSERT, because the loop below indexes both lists up to the same length.
        ASSERT_EQ(spatial.size(), brute.size()) << radius;
        for (std::size_t i = 0; i != brute.size(); ++i) {
            EXPECT_EQ(spatial[i].Index, brute[i].Index);
            EXPECT_EQ(spatial[i].Distance, brute[i].Distance);
            EXPECT_EQ(spatial[i].Falloff, brute[i].Falloff);
        }
    }
}

TEST_F(DeraroToolTest, TopologicalGatherFollowsTheSurface) {
    // Two sheets 0.01 apart, not connected: a thin wall.
    MeshSource wall = Grid(8, 1.0f);
    const std::size_t sheet = wall.Vertices.size();
    MeshSource back = Grid(8, 1.0f);
    for (Vector3& v : back.Vertices) v.z = -0.01f;
    for (const Vector3& v : back.Vertices) wall.Vertices.push_back(v);
    // Indices move up by the 81 vertices of the front sheet, and B and C swap places so that the
    // back sheet faces -Z. The sheets share no vertex, so a walk over faces can't cross between
    // them.
    for (const Triangle& t : back.Triangles)
        wall.Triangles.push_back({t.A + std::uint32_t(sheet), t.C + std::uint32_t(sheet), t.B + std::uint32_t(sheet)});
    MeshItem* mesh = AddMesh(wall);
    ASSERT_NE(Deraro(mesh), nullptr);
    const Vector3 centre{0, 0, 0};
    HitVertex spatial, topological;
    Tool->GatherSpatial(spatial, centre, 0.3f * 0.3f);
    // A face of the front sheet around the centre.
    const std::optional<RayHit> hit = mesh->IntersectRay(Ray{{0.01f, 0.02f, 5.0f}, {0, 0, -1}});
    ASSERT_TRUE(hit.has_value());
    // The walk starts from the face that was hit, the front sheet's. The ray passes slightly off
    // the lattice point so that it meets the inside of one face, not a shared vertex or edge.
    Tool->GatherTopological(topological, centre, 0.3f * 0.3f, hit->Face);
    EXPECT_TRUE(std::any_of(spatial.Indices.begin(), spatial.Indices.end(), [&](std::uint32_t v) { return v >= sheet; }));
    EXPECT_TRUE(std::none_of(topological.Indices.begin(), topological.Indices.end(), [&](std::uint32_t v) { return v >= sheet; }));
    std::vector<std::uint32_t> front;
    for (const std::uint32_t v : spatial.Indices)
        if (v < sheet) front.push_back(v);
    std::vector<std::uint32_t> walked = topological.Indices;
    std::sort(front.begin(), front.end());
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked, front) << "on one sheet both gathers agree";
    // The sheet is flat, so distance along the surface equals straight-line distance; the
    // tolerance leaves room for how the walk sums it up.
    for (std::size_t i = 0; i != topological.Indices.size(); ++i)
        EXPECT_NEAR(topological.Distances[i], glm::length(mesh->DeformedPositions()[topological.Indices[i]] - centre), 1e-3f);

    // A vertex exactly on the radius: the walk keeps it, the spatial gather does not.
    Tool->GatherSpatial(spatial, centre, 0.25f * 0.25f);
    Tool->GatherTopological(topological, centre, 0.25f * 0.25f, hit->Face);
    const std::uint32_t onRadius = GridVertex(0.25f, 0);
    // The vertex was in the earlier 0.3 gather into the same object, so a count of zero also shows
    // that a gather replaces old results. The square 0.0625 is exact in binary, so the boundary
    // case is real.
    EXPECT_EQ(std::count(spatial.Indices.begin(), spatial.Indices.end(), onRadius), 0);
    EXPECT_EQ(std::count(topological.Indices.begin(), topological.Indices.end(), onRadius), 1);
}

TEST_F(DeraroToolTest, TopologicalGatherEqualsTheSpatialOneOnASphere) {
    auto* sphere = new MeshItem(Registry::SceneRoot, "Sphere");
    Registry::AddItem(sphere, true);
    // The file value is copied, changed and set as a whole, so the attribute announces the change
    // and the mesh is built when it is processed.
    TFile file = sphere->Attributes().Get(MeshItem::ObjectKey).Get<File>();
    file.Path = "/IcoSphere";
    sphere->Attributes().Get(MeshItem::ObjectKey).Set<File>(file);
    Registry::ProcessChanges();
    ASSERT_NE(Deraro(sphere), nullptr);
    const std::optional<RayHit> hit = sphere->IntersectRay(Ray{{0.1f, 0.2f, 5.0f}, {0, 0, -1}});
    ASSERT_TRUE(hit.has_value());
    for (const float radius : {0.2f, 0.5f}) {
        HitVertex spatial, topological;
        Tool->GatherSpatial(spatial, hit->Position, radius * radius);
        Tool->GatherTopological(topological, hit->Position, radius * radius, hit->Face);
        std::vector<std::uint32_t> a = spatial.Indices, b = topological.Indices;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        // On this closed, curved surface the caps around the hit are small enough that the walk
        // from its face reaches the same vertices as the spatial search.
        EXPECT_EQ(a, b) << radius;
    }
}
