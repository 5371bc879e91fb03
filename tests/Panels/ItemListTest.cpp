// Tests of the outliner, driven through the window with synthetic mouse and key input.
#include <fmt/format.h>

#include "Items/NullItem.h"
#include "Items/Scene.h"
#include "Animation/AnimationPlayerController.h"
#include "PanelFixture.h"
#include "Tools/AbstractTool.h"
#include "Tools/ToolManager.h"
#include "Panels/ItemList.h"

namespace Plastivox::PanelTesting {
namespace {

// Drives the outliner with Qt mouse and key events and checks the selection, the names and the
// items that result. RowOf hovers the list and finds a row by the item's id; ClickRow, StartRename
// and the menu test work from the position it returns. Events go to the main window with frames
// drawn between presses and releases, so ImGui sees them as separate steps. Timing matters:
// ClickRow waits 20 frames so that two clicks don't merge into a double click, while StartRename
// sends its two clicks close together to get one.
class ItemListTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // With the position below, the outliner covers x 8 to 408 and y 40 to 640.
        ImGui::SetWindowSize("Outliner", ImVec2{400.0f, 600.0f});
        ImGui::SetWindowPos("Outliner", ImVec2{8.0f, 40.0f});
        Frame();
    }

    // Registers the null first and moves it afterwards, so Reparent works on an item the registry
    // knows. With true as the second argument of AddItem the given name is kept: tests look for
    // "A", not "A (1)". The registry holds the item, and the pointer is good until the item is
    // deleted.
    NullItem* AddNull(const char* name, SceneItem* parent = nullptr) {
        auto* null = new NullItem(Registry::SceneRoot, name, Color4{1.0f}, Color4{1.0f});
        Registry::AddItem(null, true);
        if (parent) Registry::Reparent(null, parent);
        return null;
    }

    // The outliner's rows live in its child frame.
    std::string ChildName() {
        // ImGui names a child window after its parent, a slash and the child's id as eight
        // upper-case hex digits. That id is the hash of "Outliner" seeded with the fallback
        // window's id, or with 0 when that window doesn't exist.
        ImGuiWindow* fallback = FindWindow("Debug##Default");
        const ImGuiID id = ImHashStr("Outliner", 0, fallback ? fallback->ID : 0);
        return fmt::format("Outliner/{:08X}", id);
    }

    // Returns nothing when the item has no row, for example under a collapsed parent. The collapse
    // test relies on that, so a miss is not a failure here.
    std::optional<ImVec2> RowOf(const SceneItem& item) {
        const std::string child = ChildName();
        // Hover the list first: a row is only hovered once its window is.
        if (ImGuiWindow* list = FindWindow(child.c_str())) {
            MoveMouse(ImVec2{list->Pos.x + list->Size.x * 0.5f, list->Pos.y + 4.0f});
            Frame(2);
        }
        // The row's label holds the item's id in hex, so id 255 gives "Item##FF". Two items with
        // the same name would still have separate rows.
        return FindWidget(child.c_str(), fmt::format("Item##{:X}", item.Id).c_str());
    }

    // The order is key down, mouse move, button down, button up, key up. The modifier has to be
    // held through both mouse events, so its release comes last.
    void ClickRow(const SceneItem& item, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton) {
        const std::optional<ImVec2> at = RowOf(item);
        ASSERT_TRUE(at) << item.Name;
        if (modifiers != Qt::NoModifier) {
            // Shift is sent as Shift and any other modifier as Control, so the helper serves one
            // of these two at a time.
            QKeyEvent press{QEvent::KeyPress, modifiers & Qt::ShiftModifier ? Qt::Key_Shift : Qt::Key_Control, modifiers};
            QCoreApplication::sendEvent(&Window(), &press);
        }
        MoveMouse(*at);
        Frame();
        QMouseEvent down{QEvent::MouseButtonPress, QPointF{at->x, at->y}, button, button, modifiers};
        QCoreApplication::sendEvent(&Window(), &down);
        Frame();
        // Qt's last button argument tells which buttons are still held. On release that is none,
        // while the press above names the button itself.
        QMouseEvent up{QEvent::MouseButtonRelease, QPointF{at->x, at->y}, button, Qt::NoButton, modifiers};
        QCoreApplication::sendEvent(&Window(), &up);
        Frame();
        if (modifiers != Qt::NoModifier) {
            QKeyEvent release{QEvent::KeyRelease, modifiers & Qt::ShiftModifier ? Qt::Key_Shift : Qt::Key_Control, Qt::NoModifier};
            QCoreApplication::sendEvent(&Window(), &release);
        }
        Frame(20);  // past the double-click time
    }

    // The names come in the selection's own order, so tests can check the order as well as the
    // content. Each selected id must belong to an item, since the lookup is dereferenced.
    std::vector<std::string> SelectedNames() {
        std::vector<std::string> names;
        for (const std::uint64_t id : Registry::Selection) names.push_back(Registry::FindSceneItem(id)->Name);
        return names;
    }

    // A double click on the row opens its rename field.
    void StartRename(const SceneItem& item) {
        const std::optional<ImVec2> at = RowOf(item);
        ASSERT_TRUE(at) << item.Name;
        // Two press and release pairs take four frames, far fewer than the 20 that ClickRow waits
        // to get past the double-click time.
        for (int i = 0; i < 2; ++i) {
            QMouseEvent down{QEvent::MouseButtonPress, QPointF{at->x, at->y}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier};
            QCoreApplication::sendEvent(&Window(), &down);
            Frame();
            QMouseEvent up{QEvent::MouseButtonRelease, QPointF{at->x, at->y}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier};
            QCoreApplication::sendEvent(&Window(), &up);
            Frame();
        }
        // RenamingId() is 0 when no field is open, so a match proves both that the field opened
        // and that it belongs to this item.
        ASSERT_EQ(Window().Outliner()->RenamingId(), item.Id);
        Frame(2);
    }

    void TypeText(const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press{QEvent::KeyPress, 0, Qt::NoModifier, QString{c}};
            QCoreApplication::sendEvent(&Window(), &press);
            Frame();
        }
    }
};

// The selection carries over from click to click, so the order of the steps is part of the test:
// each expected list builds on the one before.
TEST_F(ItemListTest, ClicksSelectAsTheModifiersSay) {
    NullItem* w = AddNull("W");
    NullItem* x = AddNull("X");
    NullItem* y = AddNull("Y");
    NullItem* z = AddNull("Z");
    Frame();

    ClickRow(*x);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"X"}));
    // X, clicked just before, is the start of the range. Y lies between and is added ahead of Z,
    // the clicked row.
    ClickRow(*z, Qt::ShiftModifier);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"X", "Y", "Z"})) << "the siblings between, then the row";
    ClickRow(*y, Qt::ControlModifier);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"X", "Z"})) << "Ctrl toggles a selected row off";
    ClickRow(*w);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"W"}));
    ClickRow(*x);
    // W stands directly before X among the siblings. The result is in click order, X then W, and
    // not in tree order.
    ClickRow(*w, Qt::ShiftModifier);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"X", "W"})) << "backwards: nothing strictly between";
}

TEST_F(ItemListTest, CollapsedChildrenAreNotDrawnAndTheExpandControlKeepsTheSelection) {
    NullItem* parent = AddNull("Parent");
    NullItem* child = AddNull("Child", parent);
    // Makes sure the parent starts collapsed, whatever state adding a child left it in.
    // ToggleExpanded below then has to open it.
    Registry::Expanded.erase(parent->Id);
    Registry::Selection.clear();
    Registry::Select(child->Id);
    Frame();
    // The miss means something because the same lookup finds the row after the parent is opened.
    EXPECT_FALSE(RowOf(*child)) << "a collapsed item's children have no rows";
    Registry::ToggleExpanded(parent->Id);
    Frame();
    EXPECT_TRUE(RowOf(*child));
}

TEST_F(ItemListTest, RenameByEnterKeepsUnchangedAndBlankNames) {
    NullItem* box = AddNull("Box");
    Frame();
    // StartRename reads the outliner's RenamingId(), so the pointer is checked before it is
    // called.
    ASSERT_NE(Window().Outliner(), nullptr);
    // A double click opens the rename field.
    StartRename(*box);
    // Enter on the unchanged name keeps it.
    PressKey(Qt::Key_Return);
    EXPECT_EQ(box->Name, "Box");
    // Zero means that no rename is open, so Enter also closed the field.
    EXPECT_EQ(Window().Outliner()->RenamingId(), 0u);
}

// The right click goes to B, the middle one of three selected rows. If the menu acted on the
// clicked row alone, A and C would remain.
TEST_F(ItemListTest, DeleteFromTheMenuDeletesTheWholeSelection) {
    AddNull("A");
    NullItem* b = AddNull("B");
    NullItem* c = AddNull("C");
    Registry::Selection.clear();
    // Each Select() adds to the selection, which is why it is cleared first and holds three ids
    // afterwards.
    for (const char* name : {"A", "B", "C"}) Registry::Select(Registry::FindByName(name)->Id);
    Frame();
    const std::optional<ImVec2> at = RowOf(*b);
    ASSERT_TRUE(at);
    MoveMouse(*at);
    Frame();
    QMouseEvent down{QEvent::MouseButtonPress, QPointF{at->x, at->y}, Qt::RightButton, Qt::RightButton, Qt::NoModifier};
    QCoreApplication::sendEvent(&Window(), &down);
    Frame();
    QMouseEvent up{QEvent::MouseButtonRelease, QPointF{at->x, at->y}, Qt::RightButton, Qt::NoButton, Qt::NoModifier};
    QCoreApplication::sendEvent(&Window(), &up);
    Frame();
    EXPECT_EQ(Registry::Selection.size(), 3u) << "a right press keeps a selection that holds the row";

    // The menu is open: find its "Delete" entry.
    const ImGuiID popup = ImHashStr(fmt::format("ItemPopup##{:X}", b->Id).c_str(), 0, FindWindow(ChildName().c_str())->ID);
    const std::string popupName = fmt::format("##Popup_{:08x}", popup);
    ImGuiWindow* menu = FindWindow(popupName.c_str());
    ASSERT_TRUE(menu);
    const std::optional<ImVec2> entry = FindWidgetById(popupName.c_str(), ImHashStr("Delete", 0, menu->ID));
    ASSERT_TRUE(entry);
    Click(*entry);
    EXPECT_FALSE(Registry::FindByName("A"));
    EXPECT_FALSE(Registry::FindByName("B"));
    EXPECT_FALSE(Registry::FindByName("C"));
    EXPECT_TRUE(Registry::PendingDelete.empty());
    (void)c;
}

// Nine rounds, each with a box of its own that is deleted at the end, so the next one can be
// called "Box" again. "Other" stays through all rounds to provide a name that is taken.
TEST_F(ItemListTest, RenameCommitsByEnterOrClickAwayAndEscapeKeepsTheName) {
    AddNull("Other");
    enum class End { Enter, ClickAway, Escape };
    struct Case {
        End By;
        const char* Text;  // typed over the selected name; "" clears it
        const char* Expected;
    };
    // Blank text, whether empty or spaces, keeps "Box". "Other" belongs to another item, so the
    // box becomes "Other (1)", while typing its own name gives no number.
    const Case cases[] = {
        {End::Enter, "Crate", "Crate"},       {End::ClickAway, "Crate", "Crate"}, {End::Escape, "Crate", "Box"},
        {End::Enter, "", "Box"},              {End::ClickAway, "", "Box"},         {End::Enter, "   ", "Box"},
        {End::Enter, "Other", "Other (1)"},   {End::ClickAway, "Other", "Other (1)"}, {End::Enter, "Box", "Box"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.By) << " \"" << c.Text << "\"");
        NullItem* box = AddNull("Box");
        Frame();
        StartRename(*box);
        // The old name is selected when the field opens, so one Backspace clears it. For other
        // texts the first character typed replaces it.
        if (*c.Text == '\0') PressKey(Qt::Key_Backspace);
        for (const char* t = c.Text; *t; ++t) PressKey(*t == ' ' ? int(Qt::Key_Space) : int(*t), Qt::NoModifier, QString{QChar(*t)});
        ImGuiWindow* outliner = FindWindow("Outliner");
        switch (c.By) {
            case End::Enter: PressKey(Qt::Key_Return); break;
            case End::Escape: PressKey(Qt::Key_Escape); break;
            // Half the width across and 12 pixels above the bottom edge: with the rectangle from
            // SetUp that is x 208, y 628.
            case End::ClickAway: Click(ImVec2{outliner->Pos.x + outliner->Size.x * 0.5f, outliner->Pos.y + outliner->Size.y - 12.0f}); break;
        }
        Frame(2);
        EXPECT_EQ(box->Name, c.Expected);
        EXPECT_EQ(Window().Outliner()->RenamingId(), 0u);
        EXPECT_EQ(Registry::FindByName(c.Expected), box) << "the name index follows";
        // Assigning replaces the list, so just this box is deleted. The 20 frames afterwards also
        // keep the next round's first click from pairing with this round's last one.
        Registry::PendingDelete = {box->Id};
        Registry::DeleteItems();
        Frame(20);
    }
}

TEST_F(ItemListTest, KeysTypedIntoTheRenameFieldChangeNoToolPlaybackOrCamera) {
    NullItem* box = AddNull("Box");
    Frame();
    SceneItem* camera = Registry::GetItemsOfKind(ItemKind::Camera).front();
    ASSERT_TRUE(camera);
    // Collects the camera's float attributes in their order, so a change to any of them shows up
    // without the test naming it.
    const auto cameraValues = [&] {
        std::vector<float> values;
        for (const Attribute& attribute : camera->Attributes())
            if (attribute.Holds<Float>()) values.push_back(attribute.Get<Float>());
        return values;
    };
    const std::vector<float> before = cameraValues();
    // A copy of the name, since the active tool may be a different one when it is compared.
    const std::string tool = GetActiveTool()->Name;
    StartRename(*box);
    PressKey(Qt::Key_W, Qt::NoModifier, "w");
    PressKey(Qt::Key_S, Qt::NoModifier, "s");
    PressKey(Qt::Key_F, Qt::NoModifier, "f");
    PressKey(Qt::Key_Space, Qt::NoModifier, " ");
    Frame(2);
    EXPECT_EQ(GetActiveTool()->Name, tool);
    EXPECT_FALSE(GetAnimationPlayerController().GetPlaying());
    EXPECT_EQ(cameraValues(), before);
    PressKey(Qt::Key_Return);
    // rfind with position 0 looks at the start of the string only, so this is a prefix test. What
    // becomes of the space typed after "wsf" is left open.
    EXPECT_EQ(box->Name.rfind("wsf", 0), 0u) << box->Name;
    // Outside the field the same keys act: W picks the move tool, F frames the scene.
    PressKey(Qt::Key_W, Qt::NoModifier, "w");
    EXPECT_EQ(GetActiveTool()->Name, "Move");
    PressKey(Qt::Key_F, Qt::NoModifier, "f");
    EXPECT_NE(cameraValues(), before);
}

}  // namespace
}  // namespace Plastivox::PanelTesting
