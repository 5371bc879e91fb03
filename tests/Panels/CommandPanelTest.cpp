// Tests of the command panel, driven through the window with synthetic mouse input.
#include <string>

#include <QFile>

#include "Effects/BendEffect.h"
#include "Effects/RippleEffect.h"
#include "Effects/SmoothEffect.h"
#include "Effects/SpherifyEffect.h"
#include "Effects/TaperEffect.h"
#include "Effects/TwistEffect.h"
#include "Effects/VertexMorphEffect.h"
#include "Effects/DeformStack.h"
#include "Effects/TransformEffect.h"
#include "Items/MatCapMaterialItem.h"
#include "Items/MeshItem.h"
#include "Items/NullItem.h"
#include "Items/Scene.h"
#include "PanelFixture.h"

namespace Plastivox::PanelTesting {
namespace {

// Clicks the command panel's sections and buttons in a drawn window, then checks the item
// registry, the selection, the waiting file dialogs and the user messages. A test opens a section
// by its title, clicks a button in it and, for imports and scene files, queues paths in
// Dialogs->Answers and calls FileDialogs::RunPending() to run the dialog that the click asked for.
// What a button may do depends on the first selected item, so tests set Registry::Selection and
// draw a frame before they click. SetUp fixes the panel's rectangle, which lets a position found
// once be clicked again later.
constexpr const char* Panel = "Command Panel";

class CommandPanelTest : public PanelTest {
protected:
    // The base set-up runs first: ImGui's size and position calls by name act on a window that
    // already exists and do nothing otherwise. The closing Frame() draws the panel at its new
    // place before a test looks for widgets.
    void SetUp() override {
        PanelTest::SetUp();
        // Tall enough for every section at once, so no button is scrolled out of sight.
        ImGui::SetWindowSize(Panel, ImVec2{200.0f, 1000.0f});
        // Together with the size above, the panel covers x 8 to 208 and y 40 to 1040 in these
        // tests.
        ImGui::SetWindowPos(Panel, ImVec2{8.0f, 40.0f});
        Frame();
    }
    // ASSERT_TRUE returns from this helper alone. When the title isn't found the test is marked as
    // failed but goes on with its next statement.
    void OpenSection(const char* title) { ASSERT_TRUE(ClickWidget(Panel, title)); }

    // The object path is set before the item is registered, so the mesh already has its source
    // when the frame below processes it. The registry takes the new item and the tests don't
    // delete it. The bend and transform tests click an effect button right after this call, so
    // they rely on the new mesh being first in the selection.
    MeshItem* AddCube() {
        auto* mesh = new MeshItem(Registry::SceneRoot, "Cube");
        mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>().Path = "/Cube";
        Registry::AddItem(mesh, false);
        Frame();
        return mesh;
    }

    // Reads begin() without a check, so the selection must not be empty. Which item comes first
    // matters here, because the panel's buttons are enabled or disabled by it.
    SceneItem* First() { return Registry::FindSceneItem(*Registry::Selection.begin()); }
};

// Both clicks run with no selection made by the test, so the button must work without a mesh. The
// last two checks show that the second null replaces the first in the selection instead of joining
// it.
TEST_F(CommandPanelTest, NullTwiceGivesANumberedSecondNull) {
    OpenSection("Setup");
    ASSERT_TRUE(ClickWidget(Panel, "Null"));
    ASSERT_TRUE(ClickWidget(Panel, "Null"));
    // An added item always gets the smallest free suffix, so the first null is "Null (1)".
    SceneItem* first = Registry::FindByName("Null (1)");
    SceneItem* second = Registry::FindByName("Null (2)");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(dynamic_cast<NullItem*>(second));
    ASSERT_EQ(Registry::Selection.size(), 1u);
    EXPECT_EQ(*Registry::Selection.begin(), second->Id);
}

// Clicks one position three times: with the mesh selected, with the reference null first, and with
// the mesh selected again. The first and third click must add an effect and the second must not,
// which is seen from whether the name "Bend (2)" exists.
TEST_F(CommandPanelTest, BendGoesIntoTheMeshStackAndDisablesTheEffectButtonsUntilAMeshIsSelectedAgain) {
    MeshItem* mesh = AddCube();
    OpenSection("Deform Effects");
    // The position is kept rather than looked up for each click, so the same spot is hit while the
    // button is enabled and while it is disabled.
    const std::optional<ImVec2> bend = FindWidget(Panel, "Bend");
    ASSERT_TRUE(bend);
    Click(*bend);
    auto* effect = dynamic_cast<BendEffect*>(Registry::FindByName("Bend (1)"));
    ASSERT_TRUE(effect);
    // The test adds no stack itself. The effect must still end up in one, and through it lead back
    // to the cube.
    ASSERT_TRUE(effect->GetStack());
    EXPECT_EQ(effect->GetMesh(), mesh);
    EXPECT_EQ(First()->Name, "Bend (1) Ref (1)") << "the reference null comes first in the selection";

    // The null is first now: the button is disabled and a click does nothing.
    Click(*bend);
    EXPECT_FALSE(Registry::FindByName("Bend (2)"));

    // The clear is needed because the null would otherwise stay first and keep the button
    // disabled. The frame then draws the panel with the mesh selected before the click arrives.
    Registry::Selection.clear();
    Registry::Select(mesh->Id);
    Frame();
    Click(*bend);
    auto* again = dynamic_cast<BendEffect*>(Registry::FindByName("Bend (2)"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetStack(), effect->GetStack()) << "the same stack";
    // The null's number belongs to its own base name. "Bend (2) Ref" is a new base, so it starts
    // at (1) although "Bend (1) Ref (1)" exists.
    EXPECT_TRUE(Registry::FindByName("Bend (2) Ref (1)"));
}

// The cube stays in the scene when the selection is emptied, so what disables the buttons is the
// empty selection and not the lack of a mesh.
TEST_F(CommandPanelTest, EmptySelectionDisablesTheDependentButtons) {
    MeshItem* mesh = AddCube();
    OpenSection("Setup");
    OpenSection("Deform Effects");
    // Both positions are looked up while the cube is still selected. The clicks further down then
    // land on the same spots after the panel was redrawn with nothing selected.
    const std::optional<ImVec2> stack = FindWidget(Panel, "Deform Stack");
    const std::optional<ImVec2> smooth = FindWidget(Panel, "Smooth");
    ASSERT_TRUE(stack && smooth);
    Registry::Selection.clear();
    (void)mesh;
    Frame();
    // Counted just before the clicks, so a difference can come only from them; a button that
    // worked would add at least one item.
    const std::size_t before = Registry::Items.size();
    Click(*stack);
    Click(*smooth);
    EXPECT_EQ(Registry::Items.size(), before);
}

// One click makes three items. In the tree the setup item hangs under the scene root and the
// reference under the setup item, while the effect points to both by id through its attributes.
// The test checks the tree and the ids separately, since one could be right without the other.
TEST_F(CommandPanelTest, TransformBuildsTheSetupChain) {
    MeshItem* mesh = AddCube();
    OpenSection("Deform Effects");
    ASSERT_TRUE(ClickWidget(Panel, "Transform"));
    auto* effect = dynamic_cast<TransformEffect*>(Registry::FindByName("Transform (1)"));
    SceneItem* reference = Registry::FindByName("Transform (1) Ref (1)");
    SceneItem* setup = Registry::FindByName("Transform (1) Setup Ref (1)");
    ASSERT_TRUE(effect && reference && setup);
    EXPECT_EQ(effect->GetMesh(), mesh);
    EXPECT_EQ(setup->GetParent(), static_cast<AbstractItem*>(Registry::SceneRoot));
    EXPECT_EQ(reference->GetParent(), static_cast<AbstractItem*>(setup));
    EXPECT_EQ(effect->Attributes().Get(TransformEffect::SetupCoordsKey).Get<ItemId>(), setup->Id);
    EXPECT_EQ(effect->Attributes().Get(DeformEffect::ReferenceItemKey).Get<ItemId>(), reference->Id);
    // Bend leaves its reference null first in the selection; Transform must instead leave the
    // setup item as the single selected one.
    ASSERT_EQ(Registry::Selection.size(), 1u);
    EXPECT_EQ(First(), setup);
}

// The same file is imported twice, so both the meshes and their materials need numbers to stay
// apart: (1) and (2) for each base name.
TEST_F(CommandPanelTest, ImportingAnObjTwiceGivesTwoMeshesWithTheirOwnMaterials) {
    const QString path = QString{PLASTIVOX_TEST_DATA} + "/QuadPlane.obj";
    // One answer per dialog, used up in order. Each RunPending() below takes one of them.
    Dialogs->Answers = {path, path};
    OpenSection("Import");
    // ImGui draws only the part before "##" and hashes the whole string, so the button reads
    // "Object..." while the suffix keeps its id distinct.
    ASSERT_TRUE(ClickWidget(Panel, "Object...##1"));
    EXPECT_EQ(FileDialogs::PendingCount(), 1u) << "the dialog waits for the end of the frame";
    FileDialogs::RunPending();
    ASSERT_TRUE(ClickWidget(Panel, "Object...##1"));
    FileDialogs::RunPending();
    // Meshes read their files as a frame is processed, so one is drawn before the vertex counts
    // are compared.
    Frame();
    auto* first = dynamic_cast<MeshItem*>(Registry::FindByName("QuadPlane.obj (1)"));
    auto* second = dynamic_cast<MeshItem*>(Registry::FindByName("QuadPlane.obj (2)"));
    ASSERT_TRUE(first && second);
    // Checked for more than zero first, because two empty meshes would also pass the equality on
    // the next line.
    EXPECT_GT(first->VertexCount(), 0u);
    EXPECT_EQ(first->VertexCount(), second->VertexCount());
    EXPECT_TRUE(dynamic_cast<MatCapMaterialItem*>(Registry::FindByName("QuadPlane.obj Material (1)")));
    EXPECT_TRUE(dynamic_cast<MatCapMaterialItem*>(Registry::FindByName("QuadPlane.obj Material (2)")));
    EXPECT_EQ(Dialogs->Captions.front(), "Import Object");
    EXPECT_TRUE(UserMessages::Pending().empty());
}

// Covers two ways for a file to be unreadable, absent and present but damaged. After each import
// the item count and the selection must be as before, the undo stack empty and one message
// waiting.
TEST_F(CommandPanelTest, UnreadableImportsAddNothingAndTellTheUser) {
    const QString missing = QDir::temp().absoluteFilePath("no-such-file.obj");
    const QString damaged = QString{PLASTIVOX_TEST_DATA} + "/ImageDamaged.png";
    struct Case {
        const char* Button;
        QString Path;
    };
    OpenSection("Import");
    for (const Case& c : {Case{"Object...##1", missing}, Case{"Image...", damaged}, Case{"Image...", missing}}) {
        SCOPED_TRACE(c.Button);
        const std::size_t items = Registry::Items.size();
        // A copy, so the later comparison is with the state before the click and not with the live
        // selection.
        const auto selection = Registry::Selection;
        // Cleared in each round, so the expected count stays 1 instead of growing to 2 and 3 over
        // the three cases.
        UserMessages::Clear();
        Dialogs->Answers = {c.Path};
        ASSERT_TRUE(ClickWidget(Panel, c.Button));
        FileDialogs::RunPending();
        Frame();
        EXPECT_EQ(Registry::Items.size(), items);
        EXPECT_EQ(Registry::Selection, selection);
        EXPECT_EQ(UserMessages::Pending().size(), 1u);
        // Compared with empty rather than with an earlier size, so the test also relies on
        // starting with an empty undo stack; nothing in the loop clears it.
        EXPECT_TRUE(UndoStack.empty());
    }
}

// Runs three dialogs in a row: cancelled, answered with a path, cancelled. An answer of
// std::nullopt stands for the user's cancel.
TEST_F(CommandPanelTest, ACancelledDialogChangesNothingAndAChoiceIsRemembered) {
    OpenSection("Import");
    const std::size_t items = Registry::Items.size();
    Dialogs->Answers = {std::nullopt};
    ASSERT_TRUE(ClickWidget(Panel, "Object...##1"));
    FileDialogs::RunPending();
    EXPECT_EQ(Registry::Items.size(), items);

    const QString path = QString{PLASTIVOX_TEST_DATA} + "/QuadPlane.obj";
    Dialogs->Answers = {path, std::nullopt};
    ASSERT_TRUE(ClickWidget(Panel, "Object...##1"));
    FileDialogs::RunPending();
    ASSERT_TRUE(ClickWidget(Panel, "Object...##1"));
    FileDialogs::RunPending();
    // Must hold before index 2 is read. Entry 0 belongs to the cancelled dialog, entry 1 to the
    // one that chose the file, and entry 2 to the one that should start from that choice.
    ASSERT_EQ(Dialogs->Directories.size(), 3u);
    // absoluteFilePath leaves an absolute path alone and completes a relative one from the current
    // directory, so the comparison holds for either form of the test data path.
    EXPECT_EQ(Dialogs->Directories[2], QDir{}.absoluteFilePath(path)) << "the next dialog starts at the last choice";
}

// A null marks the saved scene: it exists before saving, must be gone after New and must be back
// after Open. That shows the item came from the file and wasn't simply left in the registry.
TEST_F(CommandPanelTest, SavedScenesOpenAgainAndUnreadableOnesKeepTheScene) {
    QTemporaryDir folder;
    const QString file = folder.filePath("scene.plasto");
    OpenSection("Setup");
    ASSERT_TRUE(ClickWidget(Panel, "Null"));
    OpenSection("Scene");
    Dialogs->Answers = {file};
    ASSERT_TRUE(ClickWidget(Panel, "Save As..."));
    FileDialogs::RunPending();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(UserMessages::Pending().empty());

    ASSERT_TRUE(ClickWidget(Panel, "New"));
    Frame();
    EXPECT_FALSE(Registry::FindByName("Null (1)")) << "New leaves only the default items";

    Dialogs->Answers = {file};
    ASSERT_TRUE(ClickWidget(Panel, "Open..."));
    FileDialogs::RunPending();
    Frame(2);
    // The cast checks that the item comes back with its class and not just with its name.
    EXPECT_TRUE(dynamic_cast<NullItem*>(Registry::FindByName("Null (1)")));
    EXPECT_TRUE(UserMessages::Pending().empty());

    // A damaged file: the scene stays and the user is told.
    const QString damaged = folder.filePath("damaged.plasto");
    {
        // The inner scope destroys the QFile at its end, which flushes and closes it, so the text
        // is on disk before Open reads the path.
        QFile out{damaged};
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("not a scene file\n");
    }
    const std::size_t items = Registry::Items.size();
    Dialogs->Answers = {damaged};
    ASSERT_TRUE(ClickWidget(Panel, "Open..."));
    FileDialogs::RunPending();
    Frame(2);
    EXPECT_EQ(Registry::Items.size(), items);
    EXPECT_TRUE(Registry::FindByName("Null (1)"));
    // The messages were empty at the check after the good scene was opened, so this one belongs to
    // the damaged file.
    EXPECT_EQ(UserMessages::Pending().size(), 1u);
}

// Materials follow the same numbering as nulls: the first takes (1), and the second finds that
// taken and gets (2).
TEST_F(CommandPanelTest, PbrTwiceGivesTwoMaterials) {
    OpenSection("Materials");
    ASSERT_TRUE(ClickWidget(Panel, "PBR"));
    ASSERT_TRUE(ClickWidget(Panel, "PBR"));
    EXPECT_TRUE(Registry::FindByName("PBR Material (1)"));
    EXPECT_TRUE(Registry::FindByName("PBR Material (2)"));
}

TEST_F(CommandPanelTest, VolumeButtonsAddItemsAndAnUnreadableVdbAddsNothing) {
    OpenSection("Volumetric Effects");
    ASSERT_TRUE(ClickWidget(Panel, "Volume Item"));
    ASSERT_TRUE(ClickWidget(Panel, "Noise Generator"));
    EXPECT_TRUE(Registry::FindByName("Volume (1)"));
    EXPECT_TRUE(Registry::FindByName("Noise Generator (1)"));

    OpenSection("Import");
    // Counted after the volume and the noise generator were added, so the comparison covers the
    // failed import alone.
    const std::size_t items = Registry::Items.size();
    Dialogs->Answers = {QDir::temp().absoluteFilePath("no-such-volume.vdb")};
    ASSERT_TRUE(ClickWidget(Panel, "VDB...##1"));
    FileDialogs::RunPending();
    Frame();
    EXPECT_EQ(Registry::Items.size(), items);
    // No message is cleared in this test, so a total of one also shows that the two volume buttons
    // left none.
    EXPECT_EQ(UserMessages::Pending().size(), 1u);
}

// Every row starts with the cube as the whole selection, clicks one button and checks the new
// item's name, class, parent and place in the selection. The scene is not reset between rows. The
// names can all end in (1) because each row makes a different kind.
TEST_F(CommandPanelTest, EachButtonAddsItsKindUnderItsParentAndSelectsIt) {
    MeshItem* mesh = AddCube();
    OpenSection("Materials");
    OpenSection("Setup");
    OpenSection("Deform Effects");
    enum class Parent { Root, MeshStack };
    struct Case {
        const char* Button;
        const char* Name;
        // dynamic_cast needs its class at compile time, so each row brings its own check. The
        // lambdas capture nothing and therefore convert to a plain function pointer.
        bool (*IsKind)(SceneItem*);
        Parent Under;
        const char* FirstSelected;  // the reference null comes first where there is one
    };
    const Case cases[] = {
        {"MatCap", "MatCap Material (1)", [](SceneItem* i) { return dynamic_cast<MatCapMaterialItem*>(i) != nullptr; }, Parent::Root, "MatCap Material (1)"},
        {"Deform Stack", "Deform Stack (1)", [](SceneItem* i) { return dynamic_cast<DeformStack*>(i) != nullptr; }, Parent::Root, "Deform Stack (1)"},
        {"Deraro Layer", "Deraro Layer (1)", [](SceneItem* i) { return dynamic_cast<VertexMorphEffect*>(i) != nullptr; }, Parent::MeshStack, "Deraro Layer (1)"},
        {"Bend", "Bend (1)", [](SceneItem* i) { return dynamic_cast<BendEffect*>(i) != nullptr; }, Parent::MeshStack, "Bend (1) Ref (1)"},
        {"Taper", "Taper (1)", [](SceneItem* i) { return dynamic_cast<TaperEffect*>(i) != nullptr; }, Parent::MeshStack, "Taper (1) Ref (1)"},
        {"Twist", "Twist (1)", [](SceneItem* i) { return dynamic_cast<TwistEffect*>(i) != nullptr; }, Parent::MeshStack, "Twist (1) Ref (1)"},
        {"Smooth", "Smooth (1)", [](SceneItem* i) { return dynamic_cast<SmoothEffect*>(i) != nullptr; }, Parent::MeshStack, "Smooth (1)"},
        {"Spherify", "Spherify (1)", [](SceneItem* i) { return dynamic_cast<SpherifyEffect*>(i) != nullptr; }, Parent::MeshStack, "Spherify (1) Ref (1)"},
        {"Ripple", "Ripple (1)", [](SceneItem* i) { return dynamic_cast<RippleEffect*>(i) != nullptr; }, Parent::MeshStack, "Ripple (1) Ref (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Button);
        // The row before left its new item, or that item's reference null, first in the selection.
        // The mesh has to be put back and a frame drawn, or the effect buttons would not see it.
        Registry::Selection.clear();
        Registry::Select(mesh->Id);
        Frame();
        ASSERT_TRUE(ClickWidget(Panel, c.Button));
        SceneItem* made = Registry::FindByName(c.Name);
        ASSERT_TRUE(made);
        EXPECT_TRUE(c.IsKind(made));
        if (c.Under == Parent::Root) {
            EXPECT_EQ(made->GetParent(), static_cast<AbstractItem*>(Registry::SceneRoot));
        } else {
            auto* effect = dynamic_cast<DeformEffect*>(made);
            // Both halves are needed: the cast gives null for an item that is no effect, and the
            // stack is used as the expected parent on the next line.
            ASSERT_TRUE(effect && effect->GetStack());
            EXPECT_EQ(made->GetParent(), static_cast<AbstractItem*>(effect->GetStack()));
            EXPECT_EQ(effect->GetMesh(), mesh);
        }
        ASSERT_FALSE(Registry::Selection.empty());
        EXPECT_EQ(First()->Name, c.FirstSelected);
    }
    // Every effect went into the one stack of the mesh.
    auto* bend = dynamic_cast<DeformEffect*>(Registry::FindByName("Bend (1)"));
    auto* smooth = dynamic_cast<DeformEffect*>(Registry::FindByName("Smooth (1)"));
    ASSERT_TRUE(bend && smooth);
    // Compares an effect that brings a reference null, Bend, with one that doesn't, Smooth.
    EXPECT_EQ(bend->GetStack(), smooth->GetStack());
}

// Reads the disabled state from ImGui's hover data. FindWidget leaves the mouse on the widget it
// found, so the flag read right after it belongs to that button.
TEST_F(CommandPanelTest, MergeAndSaveAreDisabledAndFitToBoundingBoxNeedsAnEffect) {
    OpenSection("Scene");
    const std::size_t items = Registry::Items.size();
    for (const char* button : {"Merge...", "Save"}) {
        SCOPED_TRACE(button);
        const std::optional<ImVec2> at = FindWidget(Panel, button);
        ASSERT_TRUE(at);
        EXPECT_TRUE(Context().HoveredIdDisabled) << "drawn disabled";
        Click(*at);
        // A working button of this kind would leave a dialog waiting, so the count is checked
        // along with the number of items.
        EXPECT_EQ(FileDialogs::PendingCount(), 0u);
        EXPECT_EQ(Registry::Items.size(), items);
    }
    OpenSection("Deform Effects");
    const std::optional<ImVec2> fit = FindWidget(Panel, "FitToBoundingBox");
    ASSERT_TRUE(fit);
    EXPECT_TRUE(Context().HoveredIdDisabled) << "no effect selected";
    MeshItem* mesh = AddCube();
    Registry::Selection.clear();
    // The effect is built under the scene root; AddDeformEffect attaches it according to the
    // selection, so the mesh is selected just before.
    Registry::Select(mesh->Id);
    ASSERT_TRUE(Registry::AddDeformEffect(new BendEffect(Registry::SceneRoot, "Bend"), true));
    Registry::Selection.clear();
    Registry::Select(Registry::FindByName("Bend (1)")->Id);
    Frame();
    // The hover flag follows the mouse and is computed while a frame is drawn. The mouse goes back
    // to the button and one more frame runs before the flag is read.
    MoveMouse(*fit);
    Frame();
    EXPECT_FALSE(Context().HoveredIdDisabled) << "an effect selected";
}

}  // namespace
}  // namespace Plastivox::PanelTesting
