// Tests of DeformStack: binding, summed and chained evaluation, influence, disabled effects, the
// changed-vertex list, arrays that follow their mesh, and stacks on several meshes.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>
#include <limits>
#include <numeric>

#include "Effects/DeformStack.h"
#include "Effects/EffectsFixture.h"
#include "Items/NullItem.h"
#include "Items/Registry.h"
#include "Tools/DeraroToolState.h"

namespace Plastivox::Test {
namespace {

// Effect functions in these tests return a displacement, which the stack adds to the point. Shift
// ignores its argument, so it gives the same result on rest and on moved positions. Double depends
// on its argument, and that is what lets a test tell chained from summed evaluation.
const Vector3 kShift{1.0f, 0.0f, 0.0f};
Vector3 Shift(const Vector3&) { return kShift; }
Vector3 Double(const Vector3& p) { return p; }  // moves a point to twice its position

// Compares with an absolute tolerance per component, so it suits coordinates of about unit size.
// The label and the index only serve the failure message, and a failed comparison does not end the
// loop it is called from.
void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what, std::size_t i) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what << " " << i;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what << " " << i;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what << " " << i;
}

using DeformStackTest = EffectsTest;

// Follows a stack from the scene root to its first mesh. No evaluation is requested, so the array
// contents seen here come from binding alone.
TEST_F(DeformStackTest, BindingAddsHiddenZeroArraysOfTheMeshVertexCount) {
    MeshItem* mesh = AddMesh();
    auto* stack = new DeformStack(Root(), "Deform Stack");
    Registry::AddItem(stack, false);
    // The constructor was given the name without a number; the suffix is there although this test
    // adds no other stack.
    EXPECT_EQ(stack->Name, "Deform Stack (1)");
    EXPECT_EQ(stack->mMesh, nullptr);
    // Without a mesh there is no vertex count to size the arrays by, so the getter returns null
    // and callers have to check for it.
    EXPECT_EQ(stack->GetDeltaVertexPositions(), nullptr);

    ASSERT_TRUE(Registry::Reparent(stack, mesh));
    EXPECT_EQ(stack->mMesh, mesh);
    EXPECT_TRUE(mesh->mDeformNeeded);
    ASSERT_EQ(stack->VertexCount(), 24u);
    // The deformed positions also start at zero, not at the rest positions. They mean nothing
    // until the stack has been evaluated.
    for (const AttributeKey* key : {&DeformStack::DeltaVertexPositionsKey, &DeformStack::DeformedVertexPositionsKey}) {
        const Attribute& record = stack->Attributes().Get(*key);
        EXPECT_TRUE(record.Hidden);
        const MeshProperty3& array = record.Value.Get<MeshProperty3>();
        for (std::size_t i = 0; i != array.Size(); ++i) EXPECT_EQ(array[i], Vector3{0.0f});
    }
    // Order: the transform attributes, "UsePreviousDeforms", then the two arrays.
    std::vector<std::string> visible;
    for (const Attribute& record : stack->Attributes())
        if (!record.Hidden) visible.push_back(record.Name);
    // The transform attributes precede this one in the list but are hidden on a stack, so a single
    // name is left.
    EXPECT_EQ(visible, std::vector<std::string>{"UsePreviousDeforms"});
}

// A refused move still has a side effect: the mesh is flagged for another deformation although the
// stack never leaves it.
TEST_F(DeformStackTest, MovedAnywhereButUnderAMeshIsRefusedAndTheOldMeshStillFlagged) {
    MeshItem* mesh = AddMesh();
    DeformStack* stack = AddStack(mesh);
    auto* null = new NullItem(Root(), "Null", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(null, false);
    // Processing clears the flag that binding set. Without this step the check after the refused
    // move would pass on the old flag.
    Registry::ProcessChanges();
    ASSERT_FALSE(mesh->mDeformNeeded);

    EXPECT_FALSE(Registry::Reparent(stack, Root()));
    EXPECT_TRUE(mesh->mDeformNeeded);
    EXPECT_FALSE(Registry::Reparent(stack, null));
    EXPECT_EQ(stack->GetParent(), mesh);
    EXPECT_EQ(stack->mMesh, mesh);
    // Onto its current parent: accepted, nothing changes.
    EXPECT_TRUE(stack->AcceptParent(mesh, mesh));
}

// Covers both outcomes of a rebind. From 24 vertices to 24 the arrays and their contents stay;
// from 24 to the sphere's count they are rebuilt as zeros, and the effects have to be told the new
// count and run again.
TEST_F(DeformStackTest, RebindingKeepsArraysOfTheSameCountAndRebuildsOthers) {
    MeshItem* first = AddMesh("/Cube", "First");
    MeshItem* second = AddMesh("/Cube", "Second");
    MeshItem* sphere = AddMesh("/IcoSphere", "Sphere");
    DeformStack* stack = AddStack(first);
    TestEffect* effect = AddTestEffect(stack, Shift);
    Registry::ProcessChanges();
    // The raw address is kept because equal contents alone would not rule out a reallocation that
    // copied the values.
    const Vector3* before = stack->GetDeltaVertexPositions()->Data.Data();
    ASSERT_EQ((*stack->GetDeltaVertexPositions())[0], kShift);

    ASSERT_TRUE(Registry::Reparent(stack, second));
    EXPECT_EQ(stack->mMesh, second);
    EXPECT_EQ(stack->GetDeltaVertexPositions()->Data.Data(), before);
    EXPECT_EQ((*stack->GetDeltaVertexPositions())[0], kShift);
    // The arrays still fit, so the rebind itself has no reason to queue the effect.
    EXPECT_EQ(Registry::ChangeQueue.count(effect->Id), 0u);
    Registry::ProcessChanges();
    // The mesh that lost the stack must be deformed again as well, or it would go on showing the
    // shift.
    ExpectNear(Deformed(first)[0], Rest(first)[0], "first mesh without the stack", 0);

    ASSERT_TRUE(Registry::Reparent(stack, sphere));
    ASSERT_EQ(stack->VertexCount(), sphere->VertexCount());
    EXPECT_NE(sphere->VertexCount(), 24u);
    EXPECT_EQ((*stack->GetDeltaVertexPositions())[0], Vector3{0.0f});
    // The rebuilt arrays hold zeros, so the effect is queued to fill them. Its own vertex count is
    // already right at this point, before any processing.
    EXPECT_EQ(Registry::ChangeQueue.count(effect->Id), 1u);
    EXPECT_EQ(effect->VertexCount, sphere->VertexCount());
    Registry::ProcessChanges();
    for (std::size_t i = 0; i != sphere->VertexCount(); ++i) ExpectNear(Deformed(sphere)[i], Rest(sphere)[i] + kShift, "sphere", i);
}

// Two effects in one stack, with order and input made visible. For a rest x of 0.5, summed gives
// 0.5 + 1 + 0.5 = 2, while chained doubles the shifted 1.5 and gives 3. The stack's delta is the
// total displacement from rest, 1.5 or 2.5, not the last effect's share.
TEST_F(DeformStackTest, SummedEffectsSeeTheRestPositionsChainedOnesTheMovedPositions) {
    for (const bool chained : {false, true}) {
        SCOPED_TRACE(chained ? "chained" : "summed");
        MeshItem* mesh = AddMesh();
        DeformStack* stack = AddStack(mesh);
        stack->Attributes().Get(DeformStack::UsePreviousDeformsKey).Set<Boolean>(chained);
        AddTestEffect(stack, Shift);
        AddTestEffect(stack, Double);
        Registry::ProcessChanges();
        for (std::size_t i = 0; i != 24; ++i) {
            const Vector3 rest = Rest(mesh)[i];
            // Summed: shift + rest. Chained: the second doubles the shifted point.
            const Vector3 expected = chained ? 2.0f * (rest + kShift) : rest + kShift + rest;
            ExpectNear(Deformed(mesh)[i], expected, "deformed", i);
            ExpectNear((*stack->GetDeltaVertexPositions())[i], expected - rest, "delta", i);
        }
    }
}

// The influence is a plain factor: negative values turn the displacement round and values above 1
// enlarge it, with no clamping. NaN and infinity are the exception and count as a weight of 0, so
// they cannot spread into the positions.
TEST_F(DeformStackTest, InfluenceWeightsTheDisplacementWithoutBounds) {
    struct Case {
        const char* Name;
        float Influence;
        float Expected;  // x displacement of a shift by 1
    };
    const Case cases[] = {{"zero", 0.0f, 0.0f}, {"inverted", -1.0f, -1.0f}, {"amplified", 2.0f, 2.0f},
                          {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {"infinite", std::numeric_limits<float>::infinity(), 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MeshItem* mesh = AddMesh();
        DeformStack* stack = AddStack(mesh);
        TestEffect* effect = AddTestEffect(stack, Shift);
        Registry::ProcessChanges();
        // The first processing already ran the effect once at its initial influence. The counters
        // restart here so that they count the edit's evaluation alone.
        effect->Starts = effect->Finishes = 0;
        effect->Deforms = 0;
        SetFloat(effect, EffectItem::InfluenceKey, c.Influence);
        Registry::ProcessChanges();
        // One evaluation per edit; even without a contribution the effect is started, run over
        // every vertex and finished.
        EXPECT_EQ(effect->Starts, 1);
        EXPECT_EQ(effect->Finishes, 1);
        EXPECT_EQ(effect->Deforms.load(), 24);
        // The shift from the first processing must be replaced, not added to. With an influence of
        // 2 the x displacement is 2, not 1 + 2 = 3.
        for (std::size_t i = 0; i != 24; ++i)
            ExpectNear(Deformed(mesh)[i], Rest(mesh)[i] + Vector3{c.Expected, 0.0f, 0.0f}, "deformed", i);
    }
}

// The first effect returns NaN for points with positive x and infinity for the others, so no
// vertex gets a usable displacement from it. NaN or infinity plus a finite number stays
// non-finite, so the second effect's shift can only come out intact if the bad values are dropped
// before they are added.
TEST_F(DeformStackTest, NonFiniteDisplacementsContributeNothing) {
    MeshItem* mesh = AddMesh();
    DeformStack* stack = AddStack(mesh);
    AddTestEffect(stack, [](const Vector3& p) {
        return p.x > 0.0f ? Vector3{std::numeric_limits<float>::quiet_NaN()} : Vector3{std::numeric_limits<float>::infinity()};
    });
    AddTestEffect(stack, Shift);
    Registry::ProcessChanges();
    for (std::size_t i = 0; i != 24; ++i) ExpectNear(Deformed(mesh)[i], Rest(mesh)[i] + kShift, "deformed", i);
}

// The effect is disabled before the first processing, so its counters must still be at zero. If it
// ran after all, the deformed positions would show an extra copy of the rest position.
TEST_F(DeformStackTest, ADisabledEffectIsNeitherStartedNorRun) {
    MeshItem* mesh = AddMesh();
    DeformStack* stack = AddStack(mesh);
    TestEffect* disabled = AddTestEffect(stack, Double);
    AddTestEffect(stack, Shift);
    Registry::ToggleDisabled(disabled->Id);
    Registry::ProcessChanges();
    EXPECT_EQ(disabled->Starts, 0);
    EXPECT_EQ(disabled->Deforms.load(), 0);
    EXPECT_EQ(disabled->Finishes, 0);
    for (std::size_t i = 0; i != 24; ++i) ExpectNear(Deformed(mesh)[i], Rest(mesh)[i] + kShift, "deformed", i);
}

// With its one effect disabled, a stack must overwrite its delta with zeros. The modes differ in
// what they do to the mesh's list of changed vertices: chained fills an empty list with 0 to 23,
// summed leaves it empty.
TEST_F(DeformStackTest, NoEnabledEffectGivesZeroDeltaAndGathersOnlyWhenChained) {
    for (const bool chained : {false, true}) {
        SCOPED_TRACE(chained ? "chained" : "summed");
        MeshItem* mesh = AddMesh();
        DeformStack* stack = AddStack(mesh);
        stack->Attributes().Get(DeformStack::UsePreviousDeformsKey).Set<Boolean>(chained);
        Registry::ToggleDisabled(AddTestEffect(stack, Shift)->Id);
        Registry::ProcessChanges();
        // The stack is then evaluated directly, not through the registry, because the mesh's
        // refresh would empty the list again before it could be checked.
        mesh->mChangedVertices.clear();
        stack->Evaluate();
        for (std::size_t i = 0; i != 24; ++i) EXPECT_EQ((*stack->GetDeltaVertexPositions())[i], Vector3{0.0f});
        IndexList all(24);
        std::iota(all.begin(), all.end(), 0u);
        EXPECT_EQ(mesh->mChangedVertices, chained ? all : IndexList{});
    }
}

// An empty list stands for the whole mesh. Here a summed stack fills it as well, because unlike in
// the test above it has an enabled effect to run.
TEST_F(DeformStackTest, AnEmptyChangedListIsFilledWithEveryIndexInOrder) {
    MeshItem* mesh = AddMesh();
    DeformStack* stack = AddStack(mesh);
    stack->Attributes().Get(DeformStack::UsePreviousDeformsKey).Set<Boolean>(false);
    AddTestEffect(stack, Shift);
    Registry::ProcessChanges();
    ASSERT_TRUE(mesh->mChangedVertices.empty());  // the mesh's refresh emptied it again
    stack->Evaluate();
    IndexList all(24);
    std::iota(all.begin(), all.end(), 0u);
    EXPECT_EQ(mesh->mChangedVertices, all);
}

// A filled list limits the work to the vertices it names. Those left out keep the result of the
// previous evaluation, even when the effect has changed since.
TEST_F(DeformStackTest, AChangedListRecomputesOnlyItsVerticesEachOnce) {
    for (const bool chained : {false, true}) {
        SCOPED_TRACE(chained ? "chained" : "summed");
        MeshItem* mesh = AddMesh();
        DeformStack* stack = AddStack(mesh);
        stack->Attributes().Get(DeformStack::UsePreviousDeformsKey).Set<Boolean>(chained);
        TestEffect* effect = AddTestEffect(stack, Shift);
        Registry::ProcessChanges();

        // The new function moves along y and the old one along x, so each vertex shows which of
        // the two it was last evaluated with.
        effect->Function = [](const Vector3&) { return Vector3{0.0f, 2.0f, 0.0f}; };
        effect->Deforms = 0;
        // A repeated index and one past the mesh, as a stroke merging its vertices may leave.
        mesh->mChangedVertices = {3, 5, 3, 99, 5};
        // Assigning the function is a plain member write that changes no attribute, so the effect
        // has to be queued by hand.
        Registry::SetDirty(effect->Id);
        Registry::ProcessChanges();
        // Of the five entries, 99 lies past the 24 vertices and the second 3 and second 5 are
        // repeats. That leaves vertices 3 and 5, hence two calls.
        EXPECT_EQ(effect->Deforms.load(), 2);
        for (std::size_t i = 0; i != 24; ++i) {
            const bool listed = i == 3 || i == 5;
            ExpectNear(Deformed(mesh)[i], Rest(mesh)[i] + (listed ? Vector3{0.0f, 2.0f, 0.0f} : kShift), "deformed", i);
        }
        // The list lasts for one update. Left filled, it would restrict the next evaluation to the
        // same vertices.
        EXPECT_TRUE(mesh->mChangedVertices.empty());
    }
}

// A list with only invalid indices must not be mistaken for an empty one, which would mean every
// vertex. The index 24 is the first one past the end, so the bound itself is tested.
TEST_F(DeformStackTest, AListNamingNoVertexOfTheMeshChangesNothing) {
    MeshItem* mesh = AddMesh();
    DeformStack* stack = AddStack(mesh);
    TestEffect* effect = AddTestEffect(stack, Shift);
    Registry::ProcessChanges();
    effect->Deforms = 0;
    mesh->mChangedVertices = {24, 1000};
    stack->Evaluate();
    EXPECT_EQ(effect->Deforms.load(), 0);
    // The delta keeps its earlier value; it is not cleared just because there was nothing to
    // compute.
    EXPECT_EQ((*stack->GetDeltaVertexPositions())[0], kShift);
}

// The vertex count changes under a bound stack, with no rebind to resize the arrays. Evaluation
// has to notice it and pass the new count on to the effect.
TEST_F(DeformStackTest, ArraysFollowAMeshWhoseObjectIsReplaced) {
    MeshItem* mesh = AddMesh();
    DeformStack* stack = AddStack(mesh);
    TestEffect* effect = AddTestEffect(stack, Shift);
    Registry::ProcessChanges();

    // The path is edited in place through a reference, so the attribute is marked as changed in a
    // separate step.
    mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>().Path = "/UVSphere";
    mesh->Attributes().Get(MeshItem::ObjectKey).MarkChanged();
    Registry::SetDirty(stack->Id);
    Registry::ProcessChanges();
    const std::size_t count = mesh->VertexCount();
    ASSERT_NE(count, 24u);
    EXPECT_EQ(stack->VertexCount(), count);
    EXPECT_EQ(effect->VertexCount, count);
    for (std::size_t i = 0; i != count; ++i) ExpectNear(Deformed(mesh)[i], Rest(mesh)[i] + kShift, "deformed", i);
}

// The meshes differ in vertex count and in effect, so arrays or results mixed up between them
// would show.
TEST_F(DeformStackTest, TwoMeshesWithTheirOwnStacks) {
    MeshItem* cube = AddMesh("/Cube", "Cube");
    MeshItem* sphere = AddMesh("/IcoSphere", "Sphere");
    AddTestEffect(AddStack(cube), Shift);
    AddTestEffect(AddStack(sphere), Double);
    Registry::ProcessChanges();
    for (std::size_t i = 0; i != cube->VertexCount(); ++i) ExpectNear(Deformed(cube)[i], Rest(cube)[i] + kShift, "cube", i);
    for (std::size_t i = 0; i != sphere->VertexCount(); ++i)
        ExpectNear(Deformed(sphere)[i], 2.0f * Rest(sphere)[i], "sphere", i);
}

// The mode of the second stack decides whether it reads the first stack's output. For a rest x of
// 0.5, chained gives 2 * 1.5 = 3 and summed gives 1.5 + 0.5 = 2. The first stack's mode does not
// matter, since its shift ignores the input.
TEST_F(DeformStackTest, ASecondChainedStackStartsFromTheFirstStacksResult) {
    for (const bool chained : {false, true}) {
        SCOPED_TRACE(chained ? "chained" : "summed");
        MeshItem* mesh = AddMesh();
        AddTestEffect(AddStack(mesh), Shift);
        DeformStack* second = AddStack(mesh);
        second->Attributes().Get(DeformStack::UsePreviousDeformsKey).Set<Boolean>(chained);
        AddTestEffect(second, Double);
        Registry::ProcessChanges();
        for (std::size_t i = 0; i != 24; ++i) {
            const Vector3 rest = Rest(mesh)[i];
            ExpectNear(Deformed(mesh)[i], chained ? 2.0f * (rest + kShift) : rest + kShift + rest, "deformed", i);
        }
    }
}

// The running positions are written by chained evaluation. A summed evaluation leaves that array
// as it was, so it must not be read as the stack's current result after the switch.
TEST_F(DeformStackTest, SwitchingToSummedKeepsTheLastChainedPositions) {
    MeshItem* mesh = AddMesh();
    DeformStack* stack = AddStack(mesh);
    AddTestEffect(stack, Shift);
    Registry::ProcessChanges();
    stack->Attributes().Get(DeformStack::UsePreviousDeformsKey).Set<Boolean>(false);
    Registry::ProcessChanges();
    for (std::size_t i = 0; i != 24; ++i)
        ExpectNear((*stack->GetDeformedVertexPositions())[i], Rest(mesh)[i] + kShift, "running positions", i);
}

// The mesh after any arrangement of stacks, worked out step by step: the positions so far start
// as the rest positions; each enabled stack reads them (chained) or the rest positions (summed),
// and its delta is added to them.
enum class StackMode { Chained, Summed, ChainedWithoutEffects, Disabled };

// The order of the list is the order in which the stacks are added to the mesh, and the position
// in it also selects the function each stack uses.
struct StackLayout {
    const char* Name;
    std::vector<StackMode> Stacks;
};

// The first function is constant, while the other two depend on the input point and so give
// different results for chained and summed input. The last one reads x but moves y, which makes it
// nonlinear.
Vector3 StackFunction(std::size_t k, const Vector3& p) {
    switch (k % 3) {
    case 0: return Vector3{0.25f, 0.0f, -0.125f};
    case 1: return 0.5f * p;
    default: return Vector3{0.0f, std::sin(3.0f * p.x), 0.0f};
    }
}

// A reference model kept free of the stack code, with one influence per stack. The positions can
// be updated in place because a vertex depends on no other vertex.
std::vector<Vector3> ExpectedPositions(std::span<const Vector3> rest, const StackLayout& layout,
                                       const std::vector<float>& influence) {
    std::vector<Vector3> positions(rest.begin(), rest.end());
    for (std::size_t k = 0; k != layout.Stacks.size(); ++k) {
        const StackMode mode = layout.Stacks[k];
        // A chained stack without effects adds a zero delta, so it can be skipped just like a
        // disabled one.
        if (mode == StackMode::Disabled || mode == StackMode::ChainedWithoutEffects) continue;
        for (std::size_t i = 0; i != rest.size(); ++i) {
            // Take a point with x = 1 and two chained stacks at influence 1. The first gives 1 +
            // 0.25 = 1.25 and the second adds 0.5 * 1.25, giving 1.875. Were the second summed, it
            // would add 0.5 * 1 and give 1.75.
            const Vector3 input = mode == StackMode::Chained ? positions[i] : rest[i];
            positions[i] += influence[k] * StackFunction(k, input);
        }
    }
    return positions;
}

// Runs each layout twice, with the global mode flag off and on, and compares the mesh with the
// reference model after a full evaluation and again after one limited to a list.
TEST_F(DeformStackTest, TheMeshFollowsEveryArrangementOfStacksOverEveryVertexAndOverAList) {
    using enum StackMode;
    const StackLayout layouts[] = {
        {"no stack", {}},
        {"one chained", {Chained}},
        {"one summed", {Summed}},
        {"one without effects", {ChainedWithoutEffects}},
        {"chained, chained", {Chained, Chained}},
        {"summed, chained", {Summed, Chained}},
        {"chained, summed, chained", {Chained, Summed, Chained}},
        {"chained, then one without effects", {Chained, ChainedWithoutEffects}},
        {"chained, then a disabled one", {Chained, Disabled}},
        {"a disabled one, then summed", {Disabled, Summed}},
    };
    for (const bool deraro : {false, true}) {
        for (const StackLayout& layout : layouts) {
            SCOPED_TRACE(std::string(layout.Name) + (deraro ? ", deraroing" : ""));
            // Each layout starts from an empty scene, so the stacks and meshes of the previous one
            // have no part in the result.
            Registry::NewScene("World");
            DeraroModeActive = deraro;
            MeshItem* mesh = AddMesh("/UVSphere");
            std::vector<TestEffect*> effects;
            for (std::size_t k = 0; k != layout.Stacks.size(); ++k) {
                DeformStack* stack = AddStack(mesh);
                stack->Attributes().Get(DeformStack::UsePreviousDeformsKey).Set<Boolean>(layout.Stacks[k] != Summed);
                // The lambda takes k by value because the effect calls it long after this loop has
                // ended. A stack without effects still gets a null entry, which keeps the index in
                // effects equal to the index of the stack.
                TestEffect* effect = layout.Stacks[k] == ChainedWithoutEffects
                                         ? nullptr
                                         : AddTestEffect(stack, [k](const Vector3& p) { return StackFunction(k, p); });
                // The stack is disabled and its effect is not, so the search for an enabled effect
                // further down has to look at the parent.
                if (layout.Stacks[k] == Disabled) Registry::ToggleDisabled(stack->Id);
                effects.push_back(effect);
            }
            // Set up in one processing, the stacks and effects ask for the mesh again after its
            // update; the last request waits for the next processing.
            Registry::ProcessChanges();
            Registry::ProcessChanges();
            ASSERT_TRUE(Registry::ChangeQueue.empty());

            const std::span<const Vector3> rest = Rest(mesh);
            const std::size_t count = rest.size();
            ASSERT_GT(count, 300u);
            std::vector<float> influence(layout.Stacks.size(), 1.0f);
            // expected[i]: a vertex a list does not name keeps its position, as the update
            // evaluates the listed vertices only.
            auto expectMesh = [&](const std::vector<Vector3>& expected, const char* what) {
                // The arrays are fetched on each call, so the check sees the state after the
                // latest processing.
                const MeshProperty3& deformed = Deformed(mesh);
                const MeshProperty3& delta =
                    mesh->Attributes().Get(MeshItem::DeltaVertexPositionsKey).Value.Get<MeshProperty3>();
                // Starts inverted, so that the first vertex sets both corners.
                Range3D bounds{Vector3{FLT_MAX}, Vector3{-FLT_MAX}};
                for (std::size_t i = 0; i != count; ++i) {
                    ExpectNear(deformed[i], expected[i], what, i);
                    ExpectNear(delta[i], deformed[i] - rest[i], what, i);
                    // The bounds are gathered from the mesh's own deformed values, not from the
                    // expected ones. That is why the box can be compared exactly below, while
                    // positions need a tolerance.
                    bounds.Min = glm::min(bounds.Min, deformed[i]);
                    bounds.Max = glm::max(bounds.Max, deformed[i]);
                }
                const Range3D box = mesh->GetBoundingBox();
                if (deraro) {
                    // While deraroing the box only grows by what moved.
                    EXPECT_TRUE(glm::all(glm::lessThanEqual(box.Min, bounds.Min)) &&
                                glm::all(glm::greaterThanEqual(box.Max, bounds.Max))) << what;
                } else {
                    EXPECT_EQ(box.Min, bounds.Min) << what;
                    EXPECT_EQ(box.Max, bounds.Max) << what;
                }
            };
            const std::vector<Vector3> first = ExpectedPositions(rest, layout, influence);
            expectMesh(first, "every vertex");

            // Then a list: the first enabled effect at half its weight for every third vertex.
            const auto changedEffect = std::find_if(effects.begin(), effects.end(), [&](TestEffect* effect) {
                // Skips the null entries and the effects whose stack is disabled. For a disabled
                // stack followed by a summed one this picks index 1.
                return effect && !Registry::Disabled.contains(effect->GetParent()->Id);
            });
            // Layouts without a running effect have nothing to edit, so the list part does not
            // apply to them.
            if (changedEffect == effects.end()) continue;
            // The offset in effects is also the stack's index, so the model changes the weight of
            // the same stack as the attribute edit.
            influence[changedEffect - effects.begin()] = 0.5f;
            (*changedEffect)->Attributes().Get(EffectItem::InfluenceKey).Set<Float>(0.5f);
            IndexList listed;
            for (std::uint32_t i = 0; i < count; i += 3) listed.push_back(i);
            // The list has to be in place before processing, as an empty one would make the
            // evaluation cover the whole mesh.
            mesh->mChangedVertices = listed;
            Registry::ProcessChanges();
            // Listed vertices go through all the stacks again, so a later chained stack must pick
            // up the halved weight too. With x = 1 and two chained stacks the result is 1.125 +
            // 0.5 * 1.125 = 1.6875. The other vertices keep the positions from the first check.
            std::vector<Vector3> expected = ExpectedPositions(rest, layout, influence);
            for (std::size_t i = 0; i != count; ++i)
                if (i % 3 != 0) expected[i] = first[i];
            expectMesh(expected, "a list");
        }
    }
    // The flag is global and would otherwise carry over into later tests.
    DeraroModeActive = false;
}

// A mesh (under a null) with two chained stacks of one shift each, the first effect following a
// reference null. Whatever changes, one processing evaluates the mesh once, with the change, and
// leaves nothing queued: the stacks and effects queued only as children of the mesh's update do
// not ask for it again (two stacks used to ask each other in every processing, for ever).
TEST_F(DeformStackTest, EveryChangeToAMeshOfTwoStacksEvaluatesItOnceAndSettles) {
    struct Change {
        const char* Name;
        int StartsOfSecond;  // evaluations of the second stack's effect: 0 once it is disabled
        std::size_t Shifts;  // shifts in the deformed positions afterwards
    };
    // The effect of the first stack is expected to start once in each of these cases, so the table
    // only holds the count for the second.
    const Change changes[] = {
        {"an effect of the first stack", 1, 2},  {"an effect of the second stack", 1, 2},
        {"the second stack disabled", 0, 1},     {"the mesh moved", 1, 2},
        {"the mesh's parent moved", 1, 2},       {"the reference null moved", 1, 2},
        {"the mesh's object reloaded", 1, 2},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.Name);
        Registry::NewScene("World");
        auto* parent = new NullItem(Root(), "Parent", Color4{1.0f}, Color4{1.0f});
        Registry::AddItem(parent, false);
        auto* reference = new NullItem(Root(), "Reference", Color4{1.0f}, Color4{1.0f});
        Registry::AddItem(reference, false);
        MeshItem* mesh = AddMesh();
        ASSERT_TRUE(Registry::Reparent(mesh, parent));
        DeformStack* first = AddStack(mesh);
        DeformStack* second = AddStack(mesh);
        TestEffect* firstEffect = AddTestEffect(first, Shift);
        TestEffect* secondEffect = AddTestEffect(second, Shift);
        firstEffect->Attributes().Get(DeformEffect::ReferenceItemKey).Set<ItemId>(reference->Id);
        Registry::ProcessChanges();
        // Setting up the stacks can leave one more request for the mesh. It is used up here so
        // that the single processing after the change is measured from an empty queue.
        Registry::ProcessChanges();
        ASSERT_TRUE(Registry::ChangeQueue.empty());
        // The counters have been running since setup, so later checks compare differences.
        const int firstStarts = firstEffect->Starts, secondStarts = secondEffect->Starts;

        const std::string name = change.Name;
        // A weight of 0.999 is a real edit, yet stays close to 1. It shows up as a total shift of
        // 1.999 instead of 2, well above the tolerance of 1e-5.
        if (name == "an effect of the first stack") SetFloat(firstEffect, EffectItem::InfluenceKey, 0.999f);
        if (name == "an effect of the second stack") SetFloat(secondEffect, EffectItem::InfluenceKey, 0.999f);
        if (name == "the second stack disabled") Registry::ToggleDisabled(second->Id);
        if (name == "the mesh moved") SetFloat(mesh, SceneItem::PositionXKey, 2.0f);
        if (name == "the mesh's parent moved") SetFloat(parent, SceneItem::PositionXKey, 2.0f);
        if (name == "the reference null moved") SetFloat(reference, SceneItem::PositionXKey, 2.0f);
        if (name == "the mesh's object reloaded") {
            mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>().Path = "/IcoSphere";
            // The changed flag is set directly here, and the mesh is queued by hand to go with it.
            mesh->Attributes().Get(MeshItem::ObjectKey).Changed = true;
            Registry::SetDirty(mesh->Id);
        }
        Registry::ProcessChanges();
        EXPECT_TRUE(Registry::ChangeQueue.empty());
        // The first stack's effect runs even when the change lies in the second stack, because the
        // mesh is evaluated as a whole.
        EXPECT_EQ(firstEffect->Starts - firstStarts, 1);
        EXPECT_EQ(secondEffect->Starts - secondStarts, change.StartsOfSecond);

        const std::span<const Vector3> rest = Rest(mesh);
        // The loop below indexes both arrays with one count, so a size mismatch has to end the
        // test first.
        ASSERT_EQ(Deformed(mesh).Size(), rest.size());
        if (name == "the mesh's object reloaded") {
            EXPECT_NE(rest.size(), 24u);
        }
        const float weight = name.starts_with("an effect") ? 0.999f : 1.0f;
        // Two shifts give 1 + 0.999 = 1.999 after an influence edit and 2 otherwise; with the
        // second stack disabled a single shift of 1 remains. Moving the mesh or its parent adds
        // nothing, because deformed positions are relative to the mesh itself.
        const Vector3 shift = kShift * (change.Shifts == 2 ? 1.0f + weight : 1.0f);
        for (std::size_t i = 0; i != rest.size(); ++i) ExpectNear(Deformed(mesh)[i], rest[i] + shift, "deformed", i);

        // Nothing changed: nothing is evaluated.
        Registry::ProcessChanges();
        EXPECT_EQ(firstEffect->Starts - firstStarts, 1);
        EXPECT_EQ(secondEffect->Starts - secondStarts, change.StartsOfSecond);
    }
}

// Once its stack is gone, no effect is left to ask for an evaluation, so the deletion itself has
// to flag the mesh. Otherwise the shift would stay in the deformed positions.
TEST_F(DeformStackTest, DeletingTheStackRedeformsTheMeshWithoutIt) {
    MeshItem* mesh = AddMesh();
    DeformStack* stack = AddStack(mesh);
    AddTestEffect(stack, Shift);
    Registry::ProcessChanges();
    Registry::PendingDelete.insert(stack->Id);
    // The stack pointer must not be used after this call; the remaining checks go through the
    // mesh.
    Registry::DeleteItems();
    EXPECT_TRUE(mesh->mDeformNeeded);
    Registry::ProcessChanges();
    for (std::size_t i = 0; i != 24; ++i) ExpectNear(Deformed(mesh)[i], Rest(mesh)[i], "deformed", i);
}

}  // namespace
}  // namespace Plastivox::Test
