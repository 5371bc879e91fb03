// Tests of the main menu bar, driven through the window with synthetic mouse input: which
// entries the first selected item enables, what a click on each starts, the starter objects,
// Undo and Redo, and the volume exports read back.
#include <filesystem>
#include <map>
#include <span>
#include <string>

#include <QDir>
#include <QFile>
#include <fmt/format.h>
#include <openvdb/openvdb.h>
#include <openvdb/tools/LevelSetSphere.h>
#include <openvdb/tools/LevelSetUtil.h>

#include "Animation/AnimationPlayerController.h"
#include "Animation/AnimationTrack.h"
#include "Animation/AnimationTracks.h"
#include "Animation/AutoKey.h"
#include "Effects/BendEffect.h"
#include "Effects/DeformStack.h"
#include "Effects/VertexCacheEffect.h"
#include "Effects/VertexMorphEffect.h"
#include "Geometry/MddReader.h"
#include "Geometry/MeshKernel.h"
#include "Geometry/VdbFile.h"
#include "Items/MatCapMaterialItem.h"
#include "Items/MeshItem.h"
#include "Items/NullItem.h"
#include "Items/Scene.h"
#include "Items/VolumetricItem.h"
#include "Panels/FileActions.h"
#include "PanelFixture.h"

namespace Plastivox::PanelTesting {
namespace {

// Opens the main menus in a drawn window, finds their entries by ImGui id and checks what a click
// does to the scene, the undo stacks, the dialogs and the files on disk. OpenMenu shows a menu,
// ScanMenu maps the ids hovered in it to positions, and EntryId turns a label into the id to look
// up there. ClickFileEntry joins these steps and runs the waiting dialog, so a test must queue its
// answer in Dialogs->Answers first. Exports are checked by reading the written files back.
constexpr const char* MenuBar = "##MainMenuBar";
// Every top-level menu is drawn into the same popup window.
constexpr const char* MenuPopup = "##Menu_00";

class MainMenuTest : public PanelTest {
protected:
    // The hidden suffix of every menu label: the id of "Main Viewport" taken before any window
    // begins, so in the implicit window.
    static std::string Label(const char* text) {
        // ImGui shows only the text before "##" but hashes the whole label, so ids can't be
        // rebuilt from the visible word. If the hash were 0xAB12, "Undo" would become
        // "Undo##AB12". A missing window gives the seed 0.
        ImGuiWindow* implicit = ImGui::FindWindowByName("Debug##Default");
        return fmt::format("{}##{:X}", text, ImHashStr("Main Viewport", 0, implicit ? implicit->ID : 0));
    }

    // Opens the menu by a click on its title in the bar.
    void OpenMenu(const char* title) {
        ImGuiWindow* bar = FindWindow(MenuBar);
        ASSERT_TRUE(bar);
        // A title is searched for once per test and its position reused, which holds as long as
        // the bar keeps its layout.
        if (!mTitles.count(title)) {
            const std::string label = Label(title);
            // Menu titles are hashed inside the bar's own id scope.
            const ImGuiID id = ImHashStr(label.c_str(), 0, ImHashStr("##menubar", 0, bar->ID));
            const std::optional<ImVec2> at = FindWidgetInRow(MenuBar, id, bar->Size.y * 0.5f);
            ASSERT_TRUE(at) << title;
            mTitles[title] = *at;
        }
        // A click on a title also closes its menu when that is open. Callers use this to close a
        // menu, so OpenMenu must be called with the menu closed.
        Click(mTitles[title]);
        ImGuiWindow* popup = FindWindow(MenuPopup);
        // ImGui keeps a window's record after it stops being drawn, so finding the popup isn't
        // enough; Active tells whether it is open now.
        ASSERT_TRUE(popup && popup->Active) << title << " did not open";
    }

    // Walks once down the open menu and notes where each entry is hovered, by id.
    std::map<ImGuiID, ImVec2> ScanMenu() {
        // The mouse goes down in steps of 2 pixels with a frame for each. The first and last
        // height at which an id was hovered are kept, and the result is the middle: hovered from y
        // 40 to y 58 gives 49. Disabled entries are found too, since ImGui hovers them as well.
        std::map<ImGuiID, ImVec2> first;
        std::map<ImGuiID, ImVec2> last;
        ImGuiWindow* popup = FindWindow(MenuPopup);
        if (!popup) return first;
        const ImVec2 pos = popup->Pos;
        const ImVec2 size = popup->Size;
        for (float y = pos.y + 2.0f; y < pos.y + size.y - 1.0f; y += 2.0f) {
            MoveMouse(ImVec2{pos.x + 30.0f, y});
            Frame();
            const ImGuiID hovered = Context().HoveredId;
            // Zero means nothing is hovered at this height, as in the gaps between entries.
            if (hovered == 0) continue;
            if (!first.count(hovered)) first[hovered] = ImVec2{pos.x + 30.0f, y};
            last[hovered] = ImVec2{pos.x + 30.0f, y};
        }
        // Both maps get their ids in the same pass, so last[id] exists for each id in first.
        for (auto& [id, at] : first) at.y = (at.y + last[id].y) * 0.5f;
        return first;
    }

    // Entries are hashed with the popup window's id. The menu must have been opened once for that
    // window to exist, but it may be closed again by now. Without the window the result is 0,
    // which is no entry's id.
    ImGuiID EntryId(const char* text) {
        ImGuiWindow* popup = FindWindow(MenuPopup);
        return popup ? ImHashStr(Label(text).c_str(), 0, popup->ID) : 0;
    }

    // Whether the entry under the mouse is drawn enabled: ImGui hovers disabled items too, but
    // marks them.
    bool HoverEnabled(ImVec2 at, ImGuiID id) {
        MoveMouse(at);
        Frame();
        // Guards the return value: the disabled flag belongs to whatever is hovered, so the mouse
        // must really be on the entry asked for.
        EXPECT_EQ(Context().HoveredId, id);
        return !Context().HoveredIdDisabled;
    }

    // Clicks a "File" entry; its dialog is answered by the next scripted answer.
    void ClickFileEntry(const char* text) {
        // The first call in a test opens the menu, scans it and closes it again. Later calls skip
        // the scan, which costs a frame for every 2 pixels of height.
        if (mFileEntries.empty()) {
            OpenMenu("File");
            mFileEntries = ScanMenu();
            Click(mTitles["File"]);
        }
        const auto entry = mFileEntries.find(EntryId(text));
        ASSERT_NE(entry, mFileEntries.end()) << text;
        OpenMenu("File");
        Click(entry->second);
        // The click only queues the dialog. RunPending() shows it and carries out the action, and
        // the frame after it lets the scene process what was added or changed.
        FileDialogs::RunPending();
        Frame();
    }

    MeshItem* AddCube() {
        auto* mesh = new MeshItem(Registry::SceneRoot, "Cube");
        // Set before the item is registered, so the mesh has its source when the frame below
        // processes it.
        mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>().Path = "/Cube";
        Registry::AddItem(mesh, false);
        Frame();
        return mesh;
    }

    // Both caches belong to the fixture object. GoogleTest makes a new one for each test, so no
    // position is carried from one test's window to the next.
    std::map<std::string, ImVec2> mTitles;
    std::map<ImGuiID, ImVec2> mFileEntries;
};

// A fog sphere of radius 1 written with the volume library, as another program would.
std::string WriteFogSphere(const QTemporaryDir& folder) {
    // With a voxel size of 0.1 the radius of 1 spans 10 voxels. The grid starts out as a narrow
    // band of signed distances around the surface.
    openvdb::FloatGrid::Ptr grid = openvdb::tools::createLevelSetSphere<openvdb::FloatGrid>(1.0f, openvdb::Vec3f{0.0f}, 0.1f);
    // Converts the grid in place: the inside becomes active density that rises from 0 at the
    // surface to 1, and the outside becomes background.
    openvdb::tools::sdfToFogVolume(*grid);
    grid->setName("density");
    const std::string path = folder.filePath("sphere.vdb").toStdString();
    openvdb::io::File file{path};
    file.write(openvdb::GridPtrVec{grid});
    file.close();
    return path;
}

// Adds up the active voxels of every grid in the file, so an extra grid with active voxels would
// change the total. Opening a missing file throws, which is why callers check first that it
// exists.
openvdb::Index64 ActiveVoxelsIn(const std::filesystem::path& path) {
    openvdb::io::File file{path.string()};
    file.open();
    openvdb::GridPtrVecPtr grids = file.getGrids();
    // getGrids() has returned shared pointers to the grids, so they can still be counted after the
    // file is closed.
    file.close();
    openvdb::Index64 active = 0;
    for (const openvdb::GridBase::Ptr& grid : *grids) active += grid->activeVoxelCount();
    return active;
}

// Tries 11 entries under 10 selections, each combination with its own menu opening and click. No
// answers are queued, so each dialog that appears counts as cancelled, and the scene, the
// selection and the messages must stay as they were.
TEST_F(MainMenuTest, TheFirstSelectedItemEnablesTheEntriesAndAClickAsksForItsFile) {
    // One item of each kind the table tells apart.
    MeshItem* mesh = AddCube();
    Registry::Selection.clear();
    // AddDeformEffect attaches the effect according to the selection, so the mesh is selected here
    // and once more before the layer is added.
    Registry::Select(mesh->Id);
    ASSERT_TRUE(Registry::AddDeformEffect(new BendEffect(Registry::SceneRoot, "Bend"), false));
    auto* bend = dynamic_cast<BendEffect*>(Registry::FindByName("Bend (1)"));
    ASSERT_TRUE(bend && bend->GetStack());
    Registry::Selection.clear();
    Registry::Select(mesh->Id);
    ASSERT_TRUE(Registry::AddDeformEffect(new VertexMorphEffect(Registry::SceneRoot, "Deraro Layer"), false));
    auto* bound = dynamic_cast<VertexMorphEffect*>(Registry::FindByName("Deraro Layer (1)"));
    ASSERT_TRUE(bound && bound->GetMesh() == mesh);
    // Added with AddItem and not with AddDeformEffect, so this layer sits in no stack and has no
    // mesh to work on.
    auto* unbound = new VertexMorphEffect(Registry::SceneRoot, "Loose Layer");
    Registry::AddItem(unbound, false);
    auto* volume = new VolumetricItem(Registry::SceneRoot, "Volume");
    Registry::AddItem(volume, false);
    Frame();

    // The order ties three things together: the rows of entries, the letters of each States string
    // and the positions in at. Columns comes last and so equals their number, 11.
    enum Column { Open, Save, SaveAs, ImportObj, AsFrame, ExportObj, ExportObjSequence, ImportMdd, ExportMdd, ExportVdb,
                  ExportVdbSequence, Columns };
    struct Entry {
        const char* Text;
        const char* Caption;  // of the dialog a click asks for
    };
    // Save has no caption because its letter is '.' in all the cases, and captions are compared
    // only for 'e'.
    const Entry entries[Columns] = {
        {"Open...", "Open..."},
        {"Save", nullptr},
        {"Save As...", "Save As..."},
        {"Import OBJ Model...", "Import Object"},
        {"Import OBJ Model As Frame...", "Import Object"},
        {"Export OBJ Model...", "Export Object"},
        {"Export OBJ Sequence...", "Export Object Sequence"},
        {"Import MDD Cache...", "Import Vertex Cache"},
        {"Export MDD Cache...", "Export Vertex Cache"},
        {"Export VDB...", "Export VDB"},
        {"Export VDB Sequence...", "Export VDB Sequence"},
    };
    // Per selection: the entries drawn enabled ('e'), enabled but doing nothing when clicked ('-',
    // a layer in no bound stack), and disabled ('.'), in column order.
    struct Case {
        const char* Name;
        std::vector<std::uint64_t> Selection;
        const char* States;
    };
    // Reading "e.ee-..e..." by column: Open, Save As and Import OBJ work, Save is disabled, As
    // Frame is enabled but does nothing, Import MDD works and the exports are disabled. The two
    // rows with both a volume and a mesh differ only in order, which shows that the first id
    // decides. An unknown id in front gives the same letters as no selection, although a mesh
    // follows it.
    const Case cases[] = {
        {"nothing", {}, "e.ee......."},
        {"mesh", {mesh->Id}, "e.ee.eeee.."},
        {"stack", {bend->GetStack()->Id}, "e.ee...e..."},
        {"effect", {bend->Id}, "e.ee...e..."},
        {"bound deraro layer", {bound->Id}, "e.eee..e..."},
        {"unbound deraro layer", {unbound->Id}, "e.ee-..e..."},
        {"volume", {volume->Id}, "e.ee.....ee"},
        {"volume, then mesh", {volume->Id, mesh->Id}, "e.ee.....ee"},
        {"mesh, then volume", {mesh->Id, volume->Id}, "e.ee.eeee.."},
        {"unregistered id first", {0xDEADBEEFu, mesh->Id}, "e.ee......."},
    };

    OpenMenu("File");
    const std::map<ImGuiID, ImVec2> found = ScanMenu();
    // The positions are taken from one scan for all cases. Disabled entries are hovered as well,
    // so none is missing from the map whatever is selected now.
    ImVec2 at[Columns];
    for (int column = 0; column < Columns; ++column) {
        const auto entry = found.find(EntryId(entries[column].Text));
        ASSERT_NE(entry, found.end()) << entries[column].Text;
        at[column] = entry->second;
    }
    Click(mTitles["File"]);  // closed again

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int column = 0; column < Columns; ++column) {
            SCOPED_TRACE(entries[column].Text);
            Registry::Selection.clear();
            // Written straight into the container in the row's order, so an id that no item has
            // goes in as well.
            for (const std::uint64_t id : c.Selection) Registry::Selection.insert(id);
            const auto selection = Registry::Selection;
            const std::size_t items = Registry::Items.size();
            // Cleared before each click, so the single caption expected below belongs to this
            // click.
            Dialogs->Captions.clear();
            OpenMenu("File");
            const char state = c.States[column];
            EXPECT_EQ(HoverEnabled(at[column], EntryId(entries[column].Text)), state != '.');
            Click(at[column]);
            // A click on a disabled entry leaves the menu open.
            Frame();
            ImGuiWindow* popup = FindWindow(MenuPopup);
            // The '-' entries close the menu like working ones; they differ from 'e' in that no
            // dialog is waiting afterwards.
            EXPECT_EQ(popup->Active, state == '.');
            // Closed by hand here, as the next OpenMenu clicks the title and would otherwise close
            // the menu instead of opening it.
            if (popup->Active) Click(mTitles["File"]);
            // Every dialog is cancelled: nothing may change but what was asked.
            EXPECT_EQ(FileDialogs::PendingCount(), state == 'e' ? 1u : 0u);
            FileDialogs::RunPending();
            if (state == 'e') {
                ASSERT_EQ(Dialogs->Captions.size(), 1u);
                EXPECT_EQ(Dialogs->Captions[0], entries[column].Caption);
            } else {
                EXPECT_TRUE(Dialogs->Captions.empty());
            }
            Frame();
            EXPECT_EQ(Registry::Items.size(), items);
            EXPECT_EQ(Registry::Selection, selection);
            EXPECT_TRUE(UserMessages::Pending().empty());
        }
    }
}

TEST_F(MainMenuTest, AStarterObjectTwiceGivesTwoSelectedMeshesWithTheirOwnMaterials) {
    ASSERT_FALSE(Window().StarterObjects().empty());
    const StarterObject& box = Window().StarterObjects().front();
    ASSERT_EQ(box.Name, "Box_A");
    // The label holds the address of the StarterObject itself. box must therefore be a reference
    // into the window's list; a copy would have another address and give an id that matches no
    // row.
    const std::string label = fmt::format("Box_A##{:X}", reinterpret_cast<std::uintptr_t>(&box));
    OpenMenu("Starter Objects");
    const std::optional<ImVec2> row = FindWidgetById(MenuPopup, ImHashStr(label.c_str(), 0, FindWindow(MenuPopup)->ID), 60.0f);
    ASSERT_TRUE(row);
    Click(*row);
    OpenMenu("Starter Objects");
    // The menu is laid out the same when it opens again, so the position found the first time
    // still hits the row.
    Click(*row);
    Frame();

    const std::pair<const char*, const char*> made[] = {{"Box_A.obj (1)", "Box_A.obj Material (1)"},
                                                        {"Box_A.obj (2)", "Box_A.obj Material (2)"}};
    for (const auto& [meshName, materialName] : made) {
        SCOPED_TRACE(meshName);
        auto* mesh = dynamic_cast<MeshItem*>(Registry::FindByName(meshName));
        auto* material = dynamic_cast<MatCapMaterialItem*>(Registry::FindByName(materialName));
        ASSERT_TRUE(mesh && material);
        EXPECT_EQ(mesh->GetParent(), static_cast<AbstractItem*>(Registry::SceneRoot));
        EXPECT_EQ(mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>().Path, "ContentObjects/Box_A.obj");
        // Each mesh must point to the material with its own number, so a second import that reused
        // the first material would fail here.
        EXPECT_EQ(mesh->Attributes().Get(MeshItem::MaterialKey).Get<ItemId>(), material->Id);
        EXPECT_GT(mesh->VertexCount(), 0u) << "read at the end of the frame";
    }
    ASSERT_EQ(Registry::Selection.size(), 1u);
    // The selection holds the later mesh alone, so the second click replaced what the first had
    // selected.
    EXPECT_EQ(Registry::FindSceneItem(*Registry::Selection.begin())->Name, "Box_A.obj (2)");
    EXPECT_TRUE(UserMessages::Pending().empty());
}

TEST_F(MainMenuTest, UndoAndRedoFollowTheStacksAndRedoIsDrawnEnabledInTheFrameOfTheUndo) {
    // Both stacks are emptied so that the two entries are sure to start out disabled, whatever the
    // set-up recorded.
    UndoStack.clear();
    RedoStack.clear();
    OpenMenu("Edit");
    const std::map<ImGuiID, ImVec2> found = ScanMenu();
    const ImGuiID undoId = EntryId("Undo");
    const ImGuiID redoId = EntryId("Redo");
    ASSERT_TRUE(found.count(undoId) && found.count(redoId));
    const ImVec2 undo = found.at(undoId);
    const ImVec2 redo = found.at(redoId);
    EXPECT_FALSE(HoverEnabled(undo, undoId)) << "empty stacks";
    EXPECT_FALSE(HoverEnabled(redo, redoId));
    Click(mTitles["Edit"]);

    auto* null = new NullItem(Registry::SceneRoot, "Null", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(null, false);
    Attribute& x = null->Attributes().Get(SceneItem::PositionXKey);
    // Recorded before the new value is set, since undo has to bring back the old one. The position
    // goes from 0 to 4 here, to 0 again by Undo and back to 4 by Redo.
    RecordUndo(&x);
    x.Set<Float>(4.0f);
    Frame();

    // The text of the Redo row as drawn in the last frame: its most opaque vertex. Disabled
    // entries are drawn with the style's alpha scaled down.
    const auto redoAlpha = [&] {
        ImGuiWindow* popup = FindWindow(MenuPopup);
        // The band reaches 0.4 of a frame height to either side of the row's middle, which leaves
        // out the vertices of the neighbouring rows.
        const float half = ImGui::GetFrameHeight() * 0.4f;
        unsigned alpha = 0;
        for (const ImDrawVert& vertex : popup->DrawList->VtxBuffer)
            if (std::abs(vertex.pos.y - redo.y) < half) alpha = std::max(alpha, (vertex.col >> IM_COL32_A_SHIFT) & 0xFFu);
        return alpha;
    };
    const ImGuiStyle& style = ImGui::GetStyle();
    // The alpha byte of text drawn at full strength: colour alpha times style alpha, clamped to 0
    // to 1, scaled to 255 and rounded by adding 0.5. A product of 1 gives 255.5, which is cut to
    // 255.
    const auto enabledAlpha = unsigned(ImSaturate(style.Colors[ImGuiCol_Text].w * style.Alpha) * 255.0f + 0.5f);

    OpenMenu("Edit");
    EXPECT_TRUE(HoverEnabled(undo, undoId));
    EXPECT_FALSE(HoverEnabled(redo, redoId));
    // Moves off the Redo row before its alpha is read, so nothing drawn there for hovering is
    // measured along with the text.
    MoveMouse(undo);
    Frame();
    EXPECT_LT(redoAlpha(), enabledAlpha) << "Redo is drawn disabled while its stack is empty";
    Click(undo);
    // Click's last frame is the release frame, where Undo ran before Redo was drawn.
    EXPECT_FLOAT_EQ(x.Get<Float>(), 0.0f);
    EXPECT_EQ(redoAlpha(), enabledAlpha) << "Redo was drawn enabled in the frame of the undo";

    OpenMenu("Edit");
    EXPECT_TRUE(HoverEnabled(redo, redoId));
    Click(redo);
    EXPECT_FLOAT_EQ(x.Get<Float>(), 4.0f);
}

// Adds a mesh and a null first, so there is something for New to remove, then reads the new tree
// from the root downwards.
TEST_F(MainMenuTest, NewLeavesOnlyTheDefaultItemsUnderWorld) {
    AddCube();
    auto* null = new NullItem(Registry::SceneRoot, "Null", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(null, false);
    OpenMenu("File");
    const std::optional<ImVec2> entry = FindWidgetById(MenuPopup, EntryId("New"), 30.0f);
    ASSERT_TRUE(entry);
    Click(*entry);
    Frame();
    ASSERT_TRUE(Registry::SceneRoot);
    EXPECT_EQ(Registry::SceneRoot->Name, "World");
    std::vector<std::string> names;
    // Walks the root's children in sibling order, so the order of the default items is checked
    // along with their names.
    for (SceneItem* item = Registry::SceneRoot->GetFirstChild(); item; item = item->GetNextSibling()) names.push_back(item->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Camera (1)", "Grid (1)", "Environment (1)"}));
    // Three, although the root exists as well: it isn't counted in Items. The number also rules
    // out leftovers that hang elsewhere in the tree.
    EXPECT_EQ(Registry::Items.size(), 3u);
}

// A sphere with a known number of active voxels goes in through the command panel and out through
// both exports; equal counts show that nothing was lost. The last part deletes the volume between
// the click and the dialog.
TEST_F(MainMenuTest, VolumeExportsWriteWhatReadsBack) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string source = WriteFogSphere(folder);
    Dialogs->Answers = {QString::fromStdString(source)};
    ImGui::SetWindowSize("Command Panel", ImVec2{200.0f, 1000.0f});
    ImGui::SetWindowPos("Command Panel", ImVec2{8.0f, 40.0f});
    Frame();
    ASSERT_TRUE(ClickWidget("Command Panel", "Import"));
    ASSERT_TRUE(ClickWidget("Command Panel", "VDB...##1"));
    FileDialogs::RunPending();
    Frame();
    auto* volume = dynamic_cast<VolumetricItem*>(Registry::FindByName("sphere.vdb (1)"));
    // Prints the first waiting message when the import failed, which gives the reason in the
    // test's output.
    ASSERT_TRUE(volume) << (UserMessages::Pending().empty() ? "" : UserMessages::Pending().front());
    ASSERT_TRUE(volume->mFogVolume);
    const openvdb::Index64 voxels = volume->mFogVolume->activeVoxelCount();
    // With an empty grid the comparisons below would hold for empty files too, so the reference
    // count must be above zero.
    ASSERT_GT(voxels, 0u);

    OpenMenu("File");
    const std::map<ImGuiID, ImVec2> found = ScanMenu();
    Click(mTitles["File"]);
    // The calls of found.at() below throw for a missing key, so both entries are checked here.
    ASSERT_TRUE(found.count(EntryId("Export VDB...")) && found.count(EntryId("Export VDB Sequence...")));

    // The writer sets the extension itself.
    const std::string single = folder.filePath("out.raw").toStdString();
    // The answer ends in ".raw" on purpose; the file is then looked for under the name that
    // VdbExportPath makes of it.
    Dialogs->Answers = {QString::fromStdString(single)};
    OpenMenu("File");
    Click(found.at(EntryId("Export VDB...")));
    FileDialogs::RunPending();
    EXPECT_TRUE(UserMessages::Pending().empty());
    ASSERT_TRUE(std::filesystem::exists(VdbExportPath(single)));
    EXPECT_EQ(ActiveVoxelsIn(VdbExportPath(single)), voxels);

    AnimationPlayerController& player = GetAnimationPlayerController();
    const auto [start, end] = player.GetFrameRange();
    // Both ends belong to the range: 2 to 4 must write frames 2, 3 and 4, and the checks at the
    // end make sure that 1 and 5 weren't written. The old range is put back right after the
    // export.
    player.SetFrameRange(2, 4);
    const std::string sequence = folder.filePath("cloud.vdb").toStdString();
    Dialogs->Answers = {QString::fromStdString(sequence)};
    OpenMenu("File");
    Click(found.at(EntryId("Export VDB Sequence...")));
    FileDialogs::RunPending();
    player.SetFrameRange(start, end);
    EXPECT_TRUE(UserMessages::Pending().empty());
    for (int frame = 2; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(std::filesystem::exists(VdbSequenceFrameName(sequence, frame)));
        EXPECT_EQ(ActiveVoxelsIn(VdbSequenceFrameName(sequence, frame)), voxels);
    }
    EXPECT_FALSE(std::filesystem::exists(VdbSequenceFrameName(sequence, 1)));
    EXPECT_FALSE(std::filesystem::exists(VdbSequenceFrameName(sequence, 5)));

    // The volume goes while its dialog is open: the export says so and writes nothing.
    const std::string late = folder.filePath("late.vdb").toStdString();
    OpenMenu("File");
    Click(found.at(EntryId("Export VDB...")));
    // The click has queued the dialog but not run it, so the volume disappears while the export is
    // still waiting for its path. The export has to look the item up again by then.
    Registry::PendingDelete = {volume->Id};
    Registry::DeleteItems();
    Frame();
    Dialogs->Answers = {QString::fromStdString(late)};
    FileDialogs::RunPending();
    EXPECT_FALSE(std::filesystem::exists(late));
    // The messages were empty after the sequence export, so this one comes from the export that
    // found no volume.
    EXPECT_EQ(UserMessages::Pending().size(), 1u);
}

TEST_F(MainMenuTest, AVolumeWithoutAGridSaysSoInsteadOfExporting) {
    auto* volume = new VolumetricItem(Registry::SceneRoot, "Volume");
    Registry::AddItem(volume, false);
    // Pending changes are worked off first, so the check below sees the volume's final state and
    // not one that is about to change.
    Registry::ProcessChanges();
    ASSERT_FALSE(volume->HasOutputGrid());
    QTemporaryDir folder;
    const std::string path = folder.filePath("empty.vdb").toStdString();
    // Calls the two exports directly, without menu or dialog. Each must report the problem twice,
    // in the returned text and as a message in the window, and leave the folder empty.
    for (const bool sequence : {false, true}) {
        SCOPED_TRACE(sequence);
        UserMessages::Clear();
        const std::string error = sequence ? FileActions::ExportVdbSequence(path, volume->Id) : FileActions::ExportVdb(path, volume->Id);
        EXPECT_NE(error.find("holds no volume yet"), std::string::npos) << error;
        EXPECT_TRUE(QDir{folder.path()}.isEmpty());
        EXPECT_EQ(UserMessages::Pending().size(), 1u) << "shown in the window";
    }
    UserMessages::Clear();
}

// The OBJ fixture with every vertex moved by (i, 2i, 3i) / 10, i its index; the rest as it is.
std::string WriteMovedQuadPlane(const QTemporaryDir& folder) {
    QFile in{QString{PLASTIVOX_TEST_DATA} + "/QuadPlane.obj"};
    // EXPECT is used because ASSERT can only return from a void function, and this one returns the
    // path.
    EXPECT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
    const std::string path = folder.filePath("Moved.obj").toStdString();
    QFile out{QString::fromStdString(path)};
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
    int index = 0;
    while (!in.atEnd()) {
        const QString line = QString::fromUtf8(in.readLine());
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        // The whole first word must be "v", so "vt" and "vn" lines are copied unchanged. Four
        // parts mean that all three coordinates are present.
        if (parts.size() >= 4 && parts[0] == "v") {
            // Counts vertex lines only, starting at 0, so it matches the vertex index. Vertex 2
            // moves by (0.2, 0.4, 0.6).
            const float i = float(index++) / 10.0f;
            out.write(fmt::format("v {} {} {}\n", parts[1].toFloat() + i, parts[2].toFloat() + 2.0f * i,
                                  parts[3].trimmed().toFloat() + 3.0f * i).c_str());
        } else {
            out.write(line.toUtf8());
        }
    }
    // Both files are closed as the function returns, so the caller finds the written text complete
    // on disk.
    return path;
}

// Imports three kinds of file into one morph layer: the mesh's own shape, a moved copy, and files
// that can't be used. The layer stores differences from the mesh, so the first must give zeros and
// the second the known offsets.
TEST_F(MainMenuTest, AMorphImportSetsEveryVertexFromTheFileAndKeysAsAutoKeySays) {
    const QString plane = QString{PLASTIVOX_TEST_DATA} + "/QuadPlane.obj";
    ASSERT_EQ(FileActions::ImportObj(plane.toStdString()), "");
    Frame();
    auto* mesh = dynamic_cast<MeshItem*>(Registry::FindByName("QuadPlane.obj (1)"));
    ASSERT_TRUE(mesh);
    // The raw views of six entries below rely on this count.
    ASSERT_EQ(mesh->VertexCount(), 6u);
    ASSERT_TRUE(Registry::AddDeformEffect(new VertexMorphEffect(Registry::SceneRoot, "Deraro Layer"), false));
    auto* layer = dynamic_cast<VertexMorphEffect*>(Registry::FindByName("Deraro Layer (1)"));
    ASSERT_TRUE(layer && layer->GetMorph());
    Frame();
    // The layer has to be first in the selection, since that is what the As Frame entry works on.
    Registry::Selection.clear();
    Registry::Select(layer->Id);
    Frame();
    Attribute& record = layer->Attributes().Get(VertexMorphEffect::MorphKey);
    // Returns a copy, so a saved result stays as it was when a later import changes the layer.
    const auto morph = [&] { return std::vector<Vector3>(layer->GetMorph()->Data.Data(), layer->GetMorph()->Data.Data() + 6); };
    QTemporaryDir folder;
    const std::string moved = WriteMovedQuadPlane(folder);
    std::vector<Vector3> offsets;
    // The same rule as in WriteMovedQuadPlane: vertex 3 gets (0.3, 0.6, 0.9).
    for (int i = 0; i < 6; ++i) offsets.push_back(Vector3{1.0f, 2.0f, 3.0f} * (float(i) / 10.0f));

    // Own positions: every entry becomes zero, also those no edit touched.
    for (Vector3& value : std::span{layer->GetMorph()->Data.Data(), 6}) value = Vector3{5.0f};
    const std::size_t undo = UndoStack.size();
    Dialogs->Answers = {plane};
    ClickFileEntry("Import OBJ Model As Frame...");
    EXPECT_EQ(morph(), std::vector<Vector3>(6, Vector3{0.0f}));
    // One entry for the whole import, not one for each vertex, so a single Undo() brings all six
    // values back.
    EXPECT_EQ(UndoStack.size(), undo + 1);
    Undo();
    EXPECT_EQ(morph(), std::vector<Vector3>(6, Vector3{5.0f})) << "one undo restores the morph";

    // Another shape: the differences, and with AutoKey on and a track, the key at the frame.
    CreateAnimationTrack(record);
    const TrackKey key = TrackKeyOf(record);
    // Gives nothing when the track is missing or has no key at the current frame, and otherwise a
    // copy of the key's values. The cast is unchecked and relies on the morph attribute's track
    // holding MeshProperty3 keys.
    const auto keyed = [&]() -> std::optional<std::vector<Vector3>> {
        AbstractAnimationTrack* track = FindAnimationTrack(key);
        const int frame = GetAnimationPlayerController().GetCurrentFrame();
        if (!track || !track->mKeys.count(frame)) return std::nullopt;
        const auto& value = static_cast<Keyframe<MeshProperty3>&>(*track->mKeys.at(frame)).mValue->Data;
        return std::vector<Vector3>(value.Data(), value.Data() + value.Size());
    };
    AutoKey = false;
    Dialogs->Answers = {QString::fromStdString(moved)};
    ClickFileEntry("Import OBJ Model As Frame...");
    // Compared with a tolerance, because the coordinates went through text and float arithmetic on
    // their way.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(glm::distance(morph()[i], offsets[i]), 0.0f, 1e-5f) << i;
    EXPECT_FALSE(keyed()) << "AutoKey off writes no key";
    // Back to zero, so that the second import of the same file has to set the values again and the
    // key can't simply match what was left over.
    for (Vector3& value : std::span{layer->GetMorph()->Data.Data(), 6}) value = Vector3{0.0f};
    AutoKey = true;
    Dialogs->Answers = {QString::fromStdString(moved)};
    ClickFileEntry("Import OBJ Model As Frame...");
    ASSERT_TRUE(keyed());
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(glm::distance((*keyed())[i], offsets[i]), 0.0f, 1e-5f) << i;

    // Another vertex count, a missing file: a message, and nothing changes, keys included.
    const std::vector<Vector3> before = morph();
    const std::optional<std::vector<Vector3>> keyBefore = keyed();
    // The first file exists but has another number of vertices, the second doesn't exist. Morph,
    // key and undo stack are each compared with their state before, since a refused import must
    // not leave a part of its work behind.
    for (const QString& bad : {QString{PLASTIVOX_TEST_DATA} + "/ExportQuad.obj", folder.filePath("missing.obj")}) {
        SCOPED_TRACE(bad.toStdString());
        UserMessages::Clear();
        const std::size_t entries = UndoStack.size();
        Dialogs->Answers = {bad};
        ClickFileEntry("Import OBJ Model As Frame...");
        EXPECT_EQ(morph(), before);
        EXPECT_EQ(keyed(), keyBefore);
        EXPECT_EQ(UndoStack.size(), entries);
        EXPECT_EQ(UserMessages::Pending().size(), 1u);
    }
    // The track goes and AutoKey is left on, since neither of them belongs to the fixture object.
    RemoveAnimationTrack(key);
    AutoKey = true;
}

// The bend effect is selected and not the mesh, so the import has to find the stack through the
// effect.
TEST_F(MainMenuTest, AVertexCacheGoesIntoTheStackOfTheSelectedEffect) {
    MeshItem* mesh = AddCube();
    Registry::Selection.clear();
    Registry::Select(mesh->Id);
    ASSERT_TRUE(Registry::AddDeformEffect(new BendEffect(Registry::SceneRoot, "Bend"), false));
    auto* bend = dynamic_cast<BendEffect*>(Registry::FindByName("Bend (1)"));
    ASSERT_TRUE(bend);
    Registry::Selection.clear();
    Registry::Select(bend->Id);
    Frame();
    const std::size_t items = Registry::Items.size();
    Dialogs->Answers = {QString{PLASTIVOX_TEST_DATA} + "/ExportTwoFrames.mdd"};
    ClickFileEntry("Import MDD Cache...");
    auto* cache = dynamic_cast<VertexCacheEffect*>(Registry::FindByName("ExportTwoFrames.mdd (1)"));
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->GetStack(), bend->GetStack());
    // Exactly one item more: Bend brings a reference null with it, a cache doesn't.
    EXPECT_EQ(Registry::Items.size(), items + 1) << "no reference null";
    ASSERT_EQ(Registry::Selection.size(), 1u);
    EXPECT_EQ(*Registry::Selection.begin(), cache->Id);

    // An unreadable cache: a message, nothing added.
    QTemporaryDir folder;
    UserMessages::Clear();
    Dialogs->Answers = {folder.filePath("missing.mdd")};
    ClickFileEntry("Import MDD Cache...");
    EXPECT_EQ(Registry::Items.size(), items + 1);
    EXPECT_EQ(UserMessages::Pending().size(), 1u);
}

// The test never selects the mesh itself; the export entries need one first in the selection, so
// it relies on ImportObj having selected what it added.
TEST_F(MainMenuTest, MeshExportsWriteWhatReadsBack) {
    const QString plane = QString{PLASTIVOX_TEST_DATA} + "/QuadPlane.obj";
    ASSERT_EQ(FileActions::ImportObj(plane.toStdString()), "");
    Frame();
    auto* mesh = dynamic_cast<MeshItem*>(Registry::FindByName("QuadPlane.obj (1)"));
    ASSERT_TRUE(mesh);
    QTemporaryDir folder;
    AnimationPlayerController& player = GetAnimationPlayerController();
    const auto [start, end] = player.GetFrameRange();
    // Frames 0, 1 and 2, so the sequence must give three files and the cache three frames. The old
    // range is restored after the last export.
    player.SetFrameRange(0, 2);

    Dialogs->Answers = {folder.filePath("single.obj")};
    ClickFileEntry("Export OBJ Model...");
    MeshKernel single;
    EXPECT_EQ(ReadMeshFile(folder.filePath("single.obj").toStdString(), single), "");
    EXPECT_EQ(single.n_vertices(), 6u);

    Dialogs->Answers = {folder.filePath("frames.obj")};
    ClickFileEntry("Export OBJ Sequence...");
    for (int frame = 0; frame <= 2; ++frame) {
        MeshKernel read;
        // The frame number is padded to four digits, so frame 1 is read from "frames_0001.obj".
        EXPECT_EQ(ReadMeshFile(folder.filePath(QString::fromStdString(fmt::format("frames_{:04}.obj", frame))).toStdString(), read), "")
            << frame;
        EXPECT_EQ(read.n_vertices(), 6u);
    }

    Dialogs->Answers = {folder.filePath("cache.mdd")};
    ClickFileEntry("Export MDD Cache...");
    player.SetFrameRange(start, end);
    MddReader reader{std::filesystem::path{folder.filePath("cache.mdd").toStdString()}, false};
    ASSERT_TRUE(reader.IsOk()) << reader.Error();
    EXPECT_EQ(reader.FrameCount(), 3u);
    EXPECT_EQ(reader.VertexCount(), 6u);
    EXPECT_TRUE(UserMessages::Pending().empty());
}

}  // namespace
}  // namespace Plastivox::PanelTesting
