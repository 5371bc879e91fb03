// Tests of the attribute editor, driven through the window with synthetic mouse and key input.
#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "Animation/AnimationPlayerController.h"
#include "Animation/AnimationTrack.h"
#include "Animation/AnimationTracks.h"
#include "Animation/AutoKey.h"
#include "Animation/Keyframing.h"
#include "Items/NullItem.h"
#include "Items/Scene.h"
#include "Items/Units.h"
#include "Panels/AttributeLabel.h"
#include "Panels/AttributeRow.h"
#include "PanelFixture.h"

namespace Plastivox::PanelTesting {
namespace {

// ImGui looks windows up by their exact title, so this string has to match the panel's own. It
// serves the calls that place the window as well as the widget searches.
constexpr const char* Editor = "Attribute Editor";

// A key's name ends up in the widget ids that the tests search for (see WidgetId), so a name must
// differ from the others on the same item, or two rows would share one id.
constexpr AttributeKey FlagKey{"Flag"};
constexpr AttributeKey LockedKey{"Locked"};
constexpr AttributeKey CountKey{"Count"};
constexpr AttributeKey RatioKey{"Ratio"};
constexpr AttributeKey LengthKey{"Length"};
constexpr AttributeKey PlainKey{"Plain"};
constexpr AttributeKey BoundedKey{"Bounded"};
constexpr AttributeKey PercentCountKey{"PercentCount"};
constexpr AttributeKey TintKey{"Tint"};
constexpr AttributeKey CacheKey{"Cache"};
constexpr AttributeKey ModeKey{"Mode"};

// The tests work on screen positions. A widget's label is hashed into its ImGui id, the panel is
// searched for the point where that id is hovered, and Qt mouse and key events are sent there. The
// outcome is then read from the item's attributes, the undo stack or the registry, not from what
// is drawn. A position holds only while the layout stays as it was, so a test that moves, resizes
// or collapses something has to search again.
class AttributeEditorTest : public PanelTest {
protected:
    // The base fixture goes first, since ImGui's by-name size and position calls do nothing for a
    // window it does not know yet. The closing frame draws the panel at its new place before
    // anything is searched for.
    void SetUp() override {
        PanelTest::SetUp();
        // Tall enough that no row of one item is scrolled out of sight.
        ImGui::SetWindowSize(Editor, ImVec2{420.0f, 680.0f});
        ImGui::SetWindowPos(Editor, ImVec2{600.0f, 30.0f});
        Frame();
    }

    // A null with one attribute of every scalar flavour the tests need, the only selected item.
    NullItem* AddTestNull() {
        // The hiding loop below runs before the Add calls, so it reaches only the attributes a
        // NullItem brings with it; the rows added afterwards stay visible. Further rows, such as
        // the references added by one test, also have to come after this helper.
        auto* null = new NullItem(Registry::SceneRoot, "Null", Color4{1.0f}, Color4{1.0f});
        AttributeMap& map = null->Attributes();
        // Only the test's rows, so that all of them fit in the window.
        for (Attribute& attribute : map) attribute.Hidden = true;
        map.Add(FlagKey, Attribute(Boolean{false}));
        map.Add(LockedKey, Attribute(Boolean{false})).SetMeta("disabled", true);
        // The value given to Attribute here is also the default that Reset goes back to. The
        // bounds are on the metadata: typed numbers below -5 or above 100 end at the bound.
        map.Add(CountKey, Attribute(Integer{3})).SetMeta("min", Integer{-5}).SetMeta("max", Integer{100});
        map.Add(RatioKey, Attribute(Float{1.5f})).SetMeta("units", int{Units::Percent});
        map.Add(LengthKey, Attribute(Float{0.5f})).SetMeta("units", int{Units::Distance});
        map.Add(PlainKey, Attribute(Float{2.0f}));
        // The lower bound is above zero on purpose for the tests: text that is no number reads as
        // 0, and here that has to come out as 0.001.
        map.Add(BoundedKey, Attribute(Float{1.0f})).SetMeta("min", 0.001f).SetMeta("max", 10.0f);
        map.Add(PercentCountKey, Attribute(Integer{1})).SetMeta("units", int{Units::Percent});
        Registry::AddItem(null, false);
        // Rows can be found only after they have been drawn once, so the helper runs a frame
        // before handing the item out.
        Frame();
        return null;
    }

    // A null showing one colour, one file and one choice row.
    NullItem* AddOtherKindsNull() {
        auto* null = new NullItem(Registry::SceneRoot, "Null", Color4{1.0f}, Color4{1.0f});
        AttributeMap& map = null->Attributes();
        for (Attribute& attribute : map) attribute.Hidden = true;
        // The components are whole steps of an 8-bit channel: 0.2 is 51/255, 0.4 is 102/255 and
        // 0.6 is 153/255. A colour widget that works in such steps therefore does not shift them
        // by rounding.
        map.Add(TintKey, Attribute(ColorRgb{Color3{0.2f, 0.4f, 0.6f}}));
        map.Add(CacheKey, Attribute(File{TFile{"", {"mdd"}, "Vertex Cache Files", "Open Vertex Cache"}}));
        // Starts at option 0, so that picking "Third" later is a real change to index 2.
        map.Add(ModeKey, Attribute(Choice{TChoice{0, {"First", "Second", "Third"}}}));
        Registry::AddItem(null, false);
        Frame();
        return null;
    }

    // Where the row's widget `id` sits, searched along the row of its main widget.
    std::optional<ImVec2> FindInRowOf(const SceneItem* item, const AttributeKey& key, const std::string& id) {
        ImGuiWindow* window = FindWindow(Editor);
        // The main widget only supplies the height of the row. The search takes that height
        // relative to the window, hence the subtraction of the window's top, and the id is hashed
        // with the window's id as seed, as ImGui does for a widget outside any pushed id.
        const std::optional<ImVec2> field = Find(WidgetId(item, key));
        if (!field) return std::nullopt;
        return FindWidgetInRow(Editor, ImHashStr(id.c_str(), 0, window->ID), field->y - window->Pos.y);
    }

    // The entry of the open row popup, by its label; nothing when no popup is open or it has none.
    std::optional<ImVec2> FindPopupEntry(const char* label) {
        // The popup is recognised by its flag because its name is not known here. The Active test
        // matters, since ImGui keeps closed windows in the list. If several popups are open, the
        // last one in the list is taken.
        ImGuiWindow* popup = nullptr;
        for (ImGuiWindow* w : Context().Windows)
            if (w->Active && (w->Flags & ImGuiWindowFlags_Popup)) popup = w;
        if (!popup) return std::nullopt;
        const ImGuiID id = ImHashStr(label, 0, popup->ID);
        const ImVec2 pos = popup->Pos;
        const ImVec2 size = popup->Size;
        // Sweeps a column 20 pixels inside the popup in steps of 3 pixels, so an entry has to be
        // at least that tall to be hit for certain. HoveredId is set while drawing, which is why
        // each move is followed by a frame. On success the mouse is left resting on the entry, and
        // callers may read the hover state right away.
        for (float y = pos.y + 2.0f; y < pos.y + size.y; y += 3.0f) {
            MoveMouse(ImVec2{pos.x + 20.0f, y});
            Frame();
            if (Context().HoveredId == id) return ImVec2{pos.x + 20.0f, y};
        }
        return std::nullopt;
    }

    // For the key "Plain" and the item id 0x1A this gives "##Plain##1A". The whole text goes into
    // the hash, so the format, including the upper-case hex without padding, must equal the label
    // the editor builds.
    static std::string WidgetId(const SceneItem* item, const AttributeKey& key) {
        return fmt::format("##{}##{:X}", key.Name, item->Id);
    }

    // Text fields span the window's middle; checkboxes sit at a third of its width.
    std::optional<ImVec2> Find(const std::string& label) { return FindWidget(Editor, label.c_str()); }
    // A checkbox is narrow, so the probing column has to be computed. With a width of 420 and,
    // say, a padding of 8, a third of the inner 404 pixels rounds to 135, x0 is 143 and the search
    // runs at 151, just inside the box.
    std::optional<ImVec2> FindCheckbox(const std::string& label) {
        ImGuiWindow* window = FindWindow(Editor);
        const float x0 = window->WindowPadding.x + std::round((window->Size.x - 2.0f * window->WindowPadding.x) / 3.0f);
        return FindWidget(Editor, label.c_str(), x0 + 8.0f);
    }

    // Qt's key codes for letters are those of the capitals, so 'm' is sent with the code of 'M'
    // while the event text stays "m". Digits, space, '.' and '-' have codes equal to their
    // characters. The text is what ends up in the field. Capitals are sent without Shift.
    void Type(const std::string& text) {
        for (const char c : text) {
            const int key = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : static_cast<unsigned char>(c);
            PressKey(key, Qt::NoModifier, QString(QChar(c)));
        }
    }

    // Clicks the text field of the row, replaces its text and commits with Enter.
    void Enter(const SceneItem* item, const AttributeKey& key, const std::string& text) {
        const std::optional<ImVec2> at = Find(WidgetId(item, key));
        // A fatal assertion leaves only this helper, not the calling test. After a failed search
        // the test goes on with the old value, so its next checks may fail as well.
        ASSERT_TRUE(at) << key.Name;
        // Nothing here clears the field, so the typed text replaces the old one only because the
        // click selects it.
        Click(*at);
        Type(text);
        PressKey(Qt::Key_Return);
    }

    // Each step gets a frame of its own, so ImGui sees the hover, then the button going down, then
    // going up. In Qt's events the button list holds what is still down afterwards: the right
    // button for the press, none for the release.
    void RightClick(ImVec2 position) {
        MoveMouse(position);
        Frame();
        QMouseEvent press{QEvent::MouseButtonPress, QPointF{position.x, position.y}, Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier};
        QCoreApplication::sendEvent(&Window(), &press);
        Frame();
        QMouseEvent release{QEvent::MouseButtonRelease, QPointF{position.x, position.y}, Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier};
        QCoreApplication::sendEvent(&Window(), &release);
        Frame();
    }

    // Press, DragTo and Release are a click taken apart, so that a test can look at values in the
    // middle of a drag. They belong together in that order; a missing Release leaves the button
    // down for whatever follows.
    void Press(ImVec2 position, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        MoveMouse(position);
        Frame();
        QMouseEvent press{QEvent::MouseButtonPress, QPointF{position.x, position.y}, Qt::LeftButton, Qt::LeftButton, modifiers};
        QCoreApplication::sendEvent(&Window(), &press);
        Frame();
    }
    // For a move Qt reports no causing button and lists the held one separately; without the left
    // button in that list this would be a plain hover. The modifiers go with each event, so a drag
    // under Shift has to pass them on every call.
    void DragTo(ImVec2 position, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent move{QEvent::MouseMove, QPointF{position.x, position.y}, Qt::NoButton, Qt::LeftButton, modifiers};
        QCoreApplication::sendEvent(&Window(), &move);
        Frame();
    }
    // Callers pass the last point of the drag, so that the release itself adds no travel.
    void Release(ImVec2 position) {
        QMouseEvent release{QEvent::MouseButtonRelease, QPointF{position.x, position.y}, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier};
        QCoreApplication::sendEvent(&Window(), &release);
        Frame();
    }

    // The plain auto return drops a reference, so the caller holds a copy that a later edit does
    // not change. The record is looked up by key on each call.
    template <typename K>
    static auto Value(SceneItem* item, const AttributeKey& key) {
        return item->Attributes().Get(key).Get<K>();
    }
};

// A run of capitals stays together ("IOR"), yet a single capital before a word is split off ("X
// Axis"), and a digit starts no word. A space already in the name is kept next to the inserted
// one, which is why "SDF Noise" is expected with two spaces.
TEST(AttributeLabelTest, SplitsWordsAndKeepsWhatIsNoWord) {
    const std::pair<const char*, const char*> cases[] = {
        {"PositionX", "Position X"},   {"FieldOfView", "Field Of View"}, {"FlipXAxis", "Flip X Axis"},
        {"DielectricIOR", "Dielectric IOR"}, {"SDF Noise", "SDF  Noise"}, {"Color2", "Color2"},
        {"Size", "Size"},              {"", ""},                          {"2", "2"},
    };
    for (const auto& [name, label] : cases) {
        EXPECT_EQ(AttributeLabel(name), label) << name;
        EXPECT_EQ(CachedAttributeLabel(name), label) << name;
    }
}

TEST_F(AttributeEditorTest, ShowsOneOpenSectionPerSelectedItemInSelectionOrder) {
    NullItem* first = AddTestNull();
    NullItem* second = AddTestNull();
    NullItem* third = AddTestNull();
    Registry::Selection.clear();
    // The order third, first, second differs from the order of creation, so sections sorted by age
    // or by id would fail the comparison at the end.
    for (NullItem* item : {third, first, second}) Registry::Select(item->Id);
    // A selected id without an item is skipped silently.
    Registry::Selection.insert(0xDEADBEEFu);
    ImGui::SetWindowSize(Editor, ImVec2{420.0f, 700.0f});
    Frame();
    std::vector<float> tops;
    for (NullItem* item : {third, first, second}) {
        // The id after "##" keeps headers apart even when items share a name. It is the same text
        // that ImGui hashes, so the name is read from the item rather than written out.
        const std::string header = fmt::format("{}##{:X}", item->Name, item->Id);
        ImGuiWindow* window = FindWindow(Editor);
        const std::optional<ImVec2> at = FindWidgetById(Editor, ImHashStr(header.c_str(), 0, window->ID), 60.0f);
        ASSERT_TRUE(at) << header;
        tops.push_back(at->y);
        // Collapse it, so the next section's header comes into view.
        Click(*at);
    }
    // Collapsing a section moves only what lies below it, so the heights noted earlier stay valid
    // and each next header must still be lower, though by little.
    EXPECT_LT(tops[0], tops[1]);
    EXPECT_LT(tops[1], tops[2]);
}

TEST_F(AttributeEditorTest, CheckboxTogglesWithOneUndoEntryAndADisabledRowTakesNoClick) {
    NullItem* null = AddTestNull();
    // Counting from a stored size keeps the check independent of entries that creating the item
    // may have left.
    const std::size_t undo = UndoStack.size();
    const std::optional<ImVec2> flag = FindCheckbox(WidgetId(null, FlagKey));
    ASSERT_TRUE(flag);
    Click(*flag);
    EXPECT_TRUE(Value<Boolean>(null, FlagKey));
    ASSERT_EQ(UndoStack.size(), undo + 1);
    Undo();
    EXPECT_FALSE(Value<Boolean>(null, FlagKey));

    // Disabled: a click and a right click change nothing and open no popup.
    const std::optional<ImVec2> locked = FindCheckbox(WidgetId(null, LockedKey));
    ASSERT_TRUE(locked);
    // A fresh count is needed, because the undo above may have changed the size of the stack.
    const std::size_t before = UndoStack.size();
    Click(*locked);
    EXPECT_FALSE(Value<Boolean>(null, LockedKey));
    RightClick(*locked);
    // With AnyPopupId ImGui ignores the name, so the check covers whichever popup might have
    // opened.
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    EXPECT_EQ(UndoStack.size(), before);
}

TEST_F(AttributeEditorTest, TypedNumbersReadUnitsAndBoundsAndNeverNaN) {
    NullItem* null = AddTestNull();
    struct Case {
        const AttributeKey* Key;
        const char* Text;
        float Expected;
    };
    // Length is stored in metres, so "5 mm" gives 0.005 and a bare number is taken as metres.
    // Percent divides by 100: "50" becomes 0.5. Text without a number, and nan or inf, read as 0,
    // while 1e40 is too large for a float and stops at its largest value. Bounds apply last:
    // "letters" reads as 0 and is raised to 0.001.
    const Case cases[] = {
        {&LengthKey, "5 mm", 0.005f},   {&LengthKey, "2 km", 2000.0f}, {&LengthKey, "3", 3.0f},
        {&RatioKey, "50", 0.5f},        {&PlainKey, "abc", 0.0f},      {&PlainKey, "nan", 0.0f},
        {&PlainKey, "inf", 0.0f},       {&PlainKey, "1e40", 3.4028235e38f},
        {&BoundedKey, "letters", 0.001f}, {&BoundedKey, "50", 10.0f},  {&BoundedKey, "-3", 0.001f},
    };
    for (const Case& c : cases) {
        Enter(null, *c.Key, c.Text);
        const float value = Value<Float>(null, *c.Key);
        EXPECT_FALSE(std::isnan(value)) << c.Text;
        EXPECT_FLOAT_EQ(value, c.Expected) << c.Key->Name << " \"" << c.Text << "\"";
    }
    // Integers: bounds, truncation, and percent units.
    Enter(null, CountKey, "42.9");
    EXPECT_EQ(Value<Integer>(null, CountKey), 42);
    Enter(null, CountKey, "1000");
    EXPECT_EQ(Value<Integer>(null, CountKey), 100);
    Enter(null, CountKey, "-1e40");
    EXPECT_EQ(Value<Integer>(null, CountKey), -1) << "an integer is read up to the first non-digit";
    // The number does not fit in 32 bits. It must neither wrap round to some other value nor turn
    // positive, but end at the lower bound.
    Enter(null, CountKey, "-99999999999");
    EXPECT_EQ(Value<Integer>(null, CountKey), -5);
    Enter(null, CountKey, "nan");
    EXPECT_EQ(Value<Integer>(null, CountKey), 0);
    // 150 percent is 1.5, and the integer keeps the 1.
    Enter(null, PercentCountKey, "150");
    EXPECT_EQ(Value<Integer>(null, PercentCountKey), 1);
}

// The single entry covers the whole edit from click to Enter, not each typed character, so one
// undo leads back to the 2.0 that the item was created with.
TEST_F(AttributeEditorTest, ACommitRecordsOneUndoEntryAndTabCommitsToo) {
    NullItem* null = AddTestNull();
    const std::size_t undo = UndoStack.size();
    Enter(null, PlainKey, "7");
    EXPECT_FLOAT_EQ(Value<Float>(null, PlainKey), 7.0f);
    ASSERT_EQ(UndoStack.size(), undo + 1);
    Undo();
    EXPECT_FLOAT_EQ(Value<Float>(null, PlainKey), 2.0f);

    const std::optional<ImVec2> at = Find(WidgetId(null, PlainKey));
    ASSERT_TRUE(at);
    Click(*at);
    Type("9");
    // Tab moves the focus away from the field, and that has to store the value just as Enter does.
    PressKey(Qt::Key_Tab);
    EXPECT_FLOAT_EQ(Value<Float>(null, PlainKey), 9.0f);
}

TEST_F(AttributeEditorTest, DraggingAFloatHandleStepsByPixelsWithOneUndoEntry) {
    NullItem* null = AddTestNull();
    ImGuiWindow* window = FindWindow(Editor);
    // The handle is a widget of its own beside the text field. Its id is the field's label with a
    // prefix, and it is searched for along the field's row.
    const std::string handle = "Drag Control" + WidgetId(null, PlainKey);
    const std::optional<ImVec2> field = Find(WidgetId(null, PlainKey));
    ASSERT_TRUE(field);
    const std::optional<ImVec2> at = FindWidgetInRow(Editor, ImHashStr(handle.c_str(), 0, window->ID), field->y - window->Pos.y);
    ASSERT_TRUE(at);
    const std::size_t undo = UndoStack.size();
    Press(*at);
    // Past ImGui's drag threshold first, then 10 pixels more.
    DragTo(ImVec2{at->x + 20.0f, at->y});
    // The first move may lose some pixels to the threshold, so the step is measured from here: 10
    // further pixels have to add 0.01, which is 0.001 per pixel.
    const float afterThreshold = Value<Float>(null, PlainKey);
    DragTo(ImVec2{at->x + 30.0f, at->y});
    EXPECT_NEAR(Value<Float>(null, PlainKey) - afterThreshold, 0.01f, 1e-5f);
    Release(ImVec2{at->x + 30.0f, at->y});
    // Two moves changed the value, yet they count as one edit, because the undo entry belongs to
    // the drag and not to the step.
    EXPECT_EQ(UndoStack.size(), undo + 1) << "one entry per drag";
    EXPECT_GT(Value<Float>(null, PlainKey), 2.0f);
}

TEST_F(AttributeEditorTest, DraggingAnIntegerHandleKeepsTheRemainderAndAnyReleaseEndsTheDrag) {
    NullItem* null = AddTestNull();
    ImGuiWindow* window = FindWindow(Editor);
    const std::string handle = "Drag Control" + WidgetId(null, CountKey);
    const std::optional<ImVec2> field = Find(WidgetId(null, CountKey));
    ASSERT_TRUE(field);
    const std::optional<ImVec2> at = FindWidgetInRow(Editor, ImHashStr(handle.c_str(), 0, window->ID), field->y - window->Pos.y);
    ASSERT_TRUE(at);
    Press(*at);
    DragTo(ImVec2{at->x + 20.0f, at->y});
    // The first 20 pixels may leave a remainder r. The checks below need 25 + r to stay under 30
    // and 30 + r to reach it, so they hold for an r below 5.
    const int afterThreshold = Value<Integer>(null, CountKey);
    DragTo(ImVec2{at->x + 45.0f, at->y});
    EXPECT_EQ(Value<Integer>(null, CountKey) - afterThreshold, 2) << "25 pixels at 10 per step";
    DragTo(ImVec2{at->x + 50.0f, at->y});
    EXPECT_EQ(Value<Integer>(null, CountKey) - afterThreshold, 3) << "the 5 pixels kept make the next step";

    // Released while the section is collapsed: the row never sees the release, the drag still ends.
    const std::string header = fmt::format("{}##{:X}", null->Name, null->Id);
    // ImGui keeps the open state of a header in the window's storage under the header's id, 0
    // meaning collapsed. Writing it directly collapses the section without a click, which the held
    // button would not allow.
    window->StateStorage.SetInt(ImHashStr(header.c_str(), 0, window->ID), 0);
    Frame();
    Release(ImVec2{at->x + 50.0f, at->y});
    window->StateStorage.SetInt(ImHashStr(header.c_str(), 0, window->ID), 1);
    Frame();
    const int released = Value<Integer>(null, CountKey);
    // A later drag that starts elsewhere (not on a handle) moves nothing.
    Press(ImVec2{window->Pos.x + 20.0f, window->Pos.y + window->Size.y - 10.0f});
    // Had the old drag survived, these 200 pixels would amount to about 20 steps of Count.
    DragTo(ImVec2{window->Pos.x + 120.0f, window->Pos.y + window->Size.y - 10.0f});
    DragTo(ImVec2{window->Pos.x + 220.0f, window->Pos.y + window->Size.y - 10.0f});
    Release(ImVec2{window->Pos.x + 220.0f, window->Pos.y + window->Size.y - 10.0f});
    EXPECT_EQ(Value<Integer>(null, CountKey), released);
}

TEST_F(AttributeEditorTest, AKindIconDroppedOnAnItemReferenceBindsOnlyThisRecord) {
    constexpr AttributeKey LinkKey{"PointsAt"};
    auto* target = new NullItem(Registry::SceneRoot, "Target", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(target, true);
    auto* other = new NullItem(Registry::SceneRoot, "Other", Color4{1.0f}, Color4{1.0f});
    // The registry reports referrers as pointers to attributes, so it must be given the address of
    // the record inside the item's map. Storing the id in the attribute and registering the
    // reference are two separate steps here.
    Attribute& otherLink = other->Attributes().Add(LinkKey, Attribute(ItemId{target->Id}));
    Registry::AddItem(other, true);
    Registry::AddReference(target->Id, &otherLink);
    NullItem* null = AddTestNull();
    // Bound to `other` first: an undo of the drop must leave it bound to `other` again.
    Attribute& link = null->Attributes().Add(LinkKey, Attribute(ItemId{other->Id}));
    Registry::AddReference(other->Id, &link);
    ImGui::SetWindowSize("Outliner", ImVec2{400.0f, 600.0f});
    ImGui::SetWindowPos("Outliner", ImVec2{8.0f, 40.0f});
    // Out of the way of the toolbox and the playback panel, on top of the viewport.
    ImGui::SetWindowPos(Editor, ImVec2{850.0f, 200.0f});
    ImGui::SetWindowSize(Editor, ImVec2{420.0f, 400.0f});
    // The drop reaches the window on top at the mouse position, so the editor is brought to the
    // front.
    ImGui::SetWindowFocus(Editor);
    Frame(2);

    const std::optional<ImVec2> field = Find(WidgetId(null, LinkKey));
    ASSERT_TRUE(field);

    ImGuiWindow* outliner = FindWindow("Outliner");
    ASSERT_TRUE(outliner);
    // This text serves only as the failure message. The list is found by its parent window and the
    // child flag.
    const std::string child = fmt::format("Outliner/{:08X}", ImHashStr("Outliner", 0, 0));
    ImGuiWindow* list = nullptr;
    for (ImGuiWindow* window : Context().Windows)
        if (window->ParentWindow == outliner && (window->Flags & ImGuiWindowFlags_ChildWindow)) list = window;
    ASSERT_TRUE(list) << child;
    MoveMouse(ImVec2{list->Pos.x + list->Size.x * 0.5f, list->Pos.y + 4.0f});
    Frame(2);
    const std::optional<ImVec2> row = FindWidgetById(list->Name, ImHashStr(fmt::format("Item##{:X}", target->Id).c_str(), 0, list->ID));
    ASSERT_TRUE(row);
    const std::optional<ImVec2> icon =
        FindWidgetInRow(list->Name, ImHashStr(fmt::format("ItemIcon##{:X}", target->Id).c_str(), 0, list->ID), row->y - list->Pos.y);
    ASSERT_TRUE(icon);

    const std::size_t undo = UndoStack.size();
    Press(*icon);
    // Eight even steps from the icon to the field: t runs from 0.125 to 1, and the last step lands
    // exactly on the field. The way between them makes ImGui start a drag and carry the payload
    // across the windows.
    for (int step = 1; step <= 8; ++step) {
        const float t = step / 8.0f;
        DragTo(ImVec2{icon->x + (field->x - icon->x) * t, icon->y + (field->y - icon->y) * t});
    }
    // ImGui delivers a payload only to a target that had already accepted it in the frame before
    // the release, so the mouse rests on the field first.
    Frame(2);
    Release(*field);
    Frame();
    EXPECT_EQ(link.Get<ItemId>(), target->Id);
    EXPECT_EQ(UndoStack.size(), undo + 1);
    // The stored id and the registry's list of referrers have to change together, so both are
    // checked. The link of `other` to the same target must survive, which fails if a drop replaces
    // the target's referrers instead of adding one.
    const std::vector<Attribute*> referrers = Registry::GetReferrers(target->Id);
    EXPECT_NE(std::find(referrers.begin(), referrers.end(), &link), referrers.end());
    EXPECT_NE(std::find(referrers.begin(), referrers.end(), &otherLink), referrers.end()) << "other bindings stay";

    Undo();
    EXPECT_EQ(link.Get<ItemId>(), other->Id);
    const std::vector<Attribute*> restored = Registry::GetReferrers(other->Id);
    EXPECT_NE(std::find(restored.begin(), restored.end(), &link), restored.end()) << "the undo binds the old target again";
    // The undo must also take the reference away from the dropped item, or that item would still
    // list a record that no longer points at it.
    const std::vector<Attribute*> after = Registry::GetReferrers(target->Id);
    EXPECT_EQ(std::find(after.begin(), after.end(), &link), after.end());
}

TEST_F(AttributeEditorTest, KeyToggleAddsAndRemovesTheTrack) {
    NullItem* null = AddTestNull();
    ImGuiWindow* window = FindWindow(Editor);
    const std::string toggle = "Animable" + WidgetId(null, PlainKey);
    const std::optional<ImVec2> field = Find(WidgetId(null, PlainKey));
    ASSERT_TRUE(field);
    const std::optional<ImVec2> at = FindWidgetInRow(Editor, ImHashStr(toggle.c_str(), 0, window->ID), field->y - window->Pos.y);
    ASSERT_TRUE(at);
    // The key is taken before the click, since it identifies the attribute's track whether or not
    // the track exists.
    const TrackKey key = TrackKeyOf(null->Attributes().Get(PlainKey));
    Click(*at);
    ASSERT_TRUE(FindAnimationTrack(key));
    EXPECT_FALSE(HasKeyframeAtCurrentFrame(key)) << "a new track has no key";

    // With AutoKey on, an edit keys the animated attribute at the current frame.
    AutoKey = true;
    Enter(null, PlainKey, "4");
    EXPECT_TRUE(HasKeyframeAtCurrentFrame(key));

    // The same point is clicked again, which works because adding a track leaves the row in place.
    // The track goes although it now holds a key.
    Click(*at);
    EXPECT_FALSE(FindAnimationTrack(key));
}

TEST_F(AttributeEditorTest, ResetFromThePopupRestoresTheDefaultWithUndo) {
    NullItem* null = AddTestNull();
    Enter(null, PlainKey, "7");
    const std::optional<ImVec2> at = Find(WidgetId(null, PlainKey));
    ASSERT_TRUE(at);
    RightClick(*at);
    // Counted after the popup is open, so only the reset itself can add the one expected entry.
    const std::size_t undo = UndoStack.size();
    ImGuiWindow* popup = nullptr;
    for (ImGuiWindow* w : Context().Windows)
        if (w->Active && (w->Flags & ImGuiWindowFlags_Popup)) popup = w;
    ASSERT_TRUE(popup);
    const ImGuiID reset = ImHashStr("Reset", 0, popup->ID);
    std::optional<ImVec2> entry;
    // The sweep stops at the first hit, so the mouse is still on the entry when it is clicked.
    for (float y = popup->Pos.y + 2.0f; y < popup->Pos.y + popup->Size.y && !entry; y += 3.0f) {
        MoveMouse(ImVec2{popup->Pos.x + 20.0f, y});
        Frame();
        if (Context().HoveredId == reset) entry = ImVec2{popup->Pos.x + 20.0f, y};
    }
    ASSERT_TRUE(entry);
    Click(*entry);
    EXPECT_FLOAT_EQ(Value<Float>(null, PlainKey), 2.0f);
    EXPECT_EQ(UndoStack.size(), undo + 1);
}

TEST_F(AttributeEditorTest, ResetOfAnOwnedPerVertexPropertyKeepsItsElementCount) {
    NullItem* null = AddTestNull();
    constexpr AttributeKey MorphKey{"Morph"};
    Attribute& morph = null->Attributes().Add(MorphKey, Attribute(MeshProperty3{}));
    // Only the current value gets five elements; the default stays the empty property passed to
    // Add. Copying that default would leave no elements, so Reset has to keep the size of 5 and
    // set each element to zero. The element at index 2 is made non-zero so that the clearing
    // shows.
    morph.Value = AttributeValue{MeshProperty3{5}};
    morph.Get<MeshProperty3>()[2] = Vector3{1.0f, 2.0f, 3.0f};
    AttributeRow::Reset(morph);
    ASSERT_EQ(morph.Get<MeshProperty3>().Size(), 5u);
    EXPECT_EQ(morph.Get<MeshProperty3>()[2], Vector3{0.0f});
    Frame();
}

TEST_F(AttributeEditorTest, SectionsOutOfSightKeepTheScrollRangeTheyHaveWhenDrawn) {
    std::vector<NullItem*> nulls;
    for (int i = 0; i < 6; ++i) {
        NullItem* null = AddTestNull();
        // Short sections, so that the last three are wholly out of sight in the small window.
        for (const AttributeKey* key : {&LockedKey, &RatioKey, &BoundedKey, &PercentCountKey}) null->Attributes().Get(*key).Hidden = true;
        nulls.push_back(null);
    }
    // A separator, a hidden row and a collapsed section out of sight change the heights.
    nulls[3]->Attributes().Get(PlainKey).SetMeta("separator", true);
    nulls[4]->Attributes().Get(LengthKey).Hidden = true;
    Registry::Selection.clear();
    for (NullItem* null : nulls) Registry::Select(null->Id);
    ImGui::SetWindowPos(Editor, ImVec2{600.0f, 8.0f});
    ImGui::SetWindowSize(Editor, ImVec2{420.0f, 1040.0f});
    Frame();
    ImGuiWindow* window = FindWindow(Editor);
    const std::string header = fmt::format("{}##{:X}", nulls[5]->Name, nulls[5]->Id);
    window->StateStorage.SetInt(ImHashStr(header.c_str(), 0, window->ID), 0);
    // ImGui works out a window's content size at the start of a frame from what the previous frame
    // drew, so a change shows up one frame late.
    Frame(2);
    // Tall enough that every section is drawn.
    const float drawn = window->ContentSize.y;
    // This guards the reference value: the content has to fit in the 1040-pixel window, or `drawn`
    // would itself contain sections that were out of sight.
    ASSERT_LT(drawn, 1000.0f);
    ImGui::SetWindowSize(Editor, ImVec2{420.0f, 320.0f});
    Frame(2);
    // Exact equality is intended. A height assumed for a hidden section that differs from its
    // drawn one would make the scroll range jump while scrolling.
    EXPECT_EQ(window->ContentSize.y, drawn);
    EXPECT_GT(window->ScrollMax.y, 0.0f) << "the small window scrolls";
}

TEST_F(AttributeEditorTest, DragStepsFollowTheUnitsAndTheModifiers) {
    NullItem* null = AddTestNull();
    struct Case {
        const AttributeKey* Key;
        Qt::KeyboardModifiers Modifiers;
        float Pixels;
        double Change;
    };
    // Plain moves 0.001 per pixel. Shift makes that five times as much, Alt a quarter, and both
    // together 1.25 times: 10 pixels give 0.0125. Length starts from 0.005 per pixel. Count goes
    // by whole steps, so its slower cases need 50 or 100 pixels to show a change, and Shift
    // doubles its pace instead of multiplying it by five.
    const Case cases[] = {
        {&PlainKey, Qt::NoModifier, 10.0f, 0.01},
        {&PlainKey, Qt::ShiftModifier, 10.0f, 0.05},
        {&PlainKey, Qt::ShiftModifier | Qt::AltModifier, 10.0f, 0.0125},
        {&PlainKey, Qt::AltModifier, 10.0f, 0.0025},
        {&LengthKey, Qt::NoModifier, 10.0f, 0.05},
        {&LengthKey, Qt::ShiftModifier, 10.0f, 0.25},
        {&CountKey, Qt::NoModifier, 10.0f, 1.0},
        {&CountKey, Qt::ShiftModifier, 10.0f, 2.0},
        {&CountKey, Qt::ShiftModifier | Qt::AltModifier, 50.0f, 1.0},
        {&CountKey, Qt::AltModifier, 100.0f, 2.0},
    };
    // Reads both number types as double, so one table can hold integer and float rows.
    const auto value = [&](const AttributeKey& key) {
        const Attribute& attribute = null->Attributes().Get(key);
        return attribute.Holds<Integer>() ? double(attribute.Get<Integer>()) : double(attribute.Get<Float>());
    };
    // The cases run on the same item and values add up, so only differences are compared. A case
    // added for Count has to keep the running total below its bound of 100, or the bound would cut
    // the change short.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Key->Name << " modifiers " << int(c.Modifiers) << " " << c.Pixels << " px");
        const std::optional<ImVec2> at = FindInRowOf(null, *c.Key, "Drag Control" + WidgetId(null, *c.Key));
        ASSERT_TRUE(at);
        // The keys go down only after the assertion above, so a failed search leaves none held.
        // Alt is pressed second and therefore reports the full set of modifiers.
        if (c.Modifiers & Qt::ShiftModifier) HoldKey(Qt::Key_Shift, Qt::ShiftModifier);
        if (c.Modifiers & Qt::AltModifier) HoldKey(Qt::Key_Alt, c.Modifiers);
        Press(*at);
        // Past ImGui's drag threshold first; what it leaves over is less than one step.
        DragTo(ImVec2{at->x + 20.0f, at->y}, c.Modifiers);
        const double before = value(*c.Key);
        DragTo(ImVec2{at->x + 20.0f + c.Pixels, at->y}, c.Modifiers);
        // The spacing of floats grows with their size, so the tolerance grows with the value once
        // that is above 1.
        EXPECT_NEAR(value(*c.Key) - before, c.Change, 1e-5 * std::max(1.0, std::abs(before)));
        Release(ImVec2{at->x + 20.0f + c.Pixels, at->y});
        // Released in reverse order, each event naming what is still held. A key left down would
        // change the step of the next case.
        if (c.Modifiers & Qt::AltModifier) LetGoKey(Qt::Key_Alt, c.Modifiers & ~Qt::AltModifier);
        if (c.Modifiers & Qt::ShiftModifier) LetGoKey(Qt::Key_Shift, Qt::NoModifier);
    }
}

TEST_F(AttributeEditorTest, AColourFollowsADragAtOnceAndTypedComponentsOnlyOnceLeftWithoutUndo) {
    NullItem* null = AddOtherKindsNull();
    ImGuiWindow* window = FindWindow(Editor);
    // The component fields are hashed with this id as their seed, not with the window's, because
    // ImGui draws them inside the colour widget's own id.
    const ImGuiID edit = ImHashStr(WidgetId(null, TintKey).c_str(), 0, window->ID);
    const float x0 = window->WindowPadding.x + std::round((window->Size.x - 2.0f * window->WindowPadding.x) / 3.0f);
    // The colour edit's component fields are ImGui's "##X", "##Y", "##Z" inside its id.
    const std::optional<ImVec2> red = FindWidgetById(Editor, ImHashStr("##X", 0, edit), x0 + 12.0f);
    ASSERT_TRUE(red);
    const std::optional<ImVec2> green = FindWidgetInRow(Editor, ImHashStr("##Y", 0, edit), red->y - window->Pos.y);
    ASSERT_TRUE(green);
    const std::size_t undo = UndoStack.size();
    const auto tint = [&] { return null->Attributes().Get(TintKey).Get<ColorRgb>(); };

    // Dragging a component is no text input: each step is stored as it comes.
    Press(*red);
    DragTo(ImVec2{red->x + 20.0f, red->y});
    DragTo(ImVec2{red->x + 40.0f, red->y});
    // One channel step is 1/255. The red component started at 51 of 255, so exceeding 51.5 shows a
    // real step and not a rounding difference.
    EXPECT_GT(tint().r, 0.2f + 0.5f / 255.0f) << "stored during the drag";
    Release(ImVec2{red->x + 40.0f, red->y});
    // Kept to show later that typing into green leaves the dragged red as it is.
    const float dragged = tint().r;

    // Ctrl+click turns the component into a text field: typing is not stored until it is left.
    HoldKey(Qt::Key_Control, Qt::ControlModifier);
    MoveMouse(*green);
    Frame();
    QMouseEvent press{QEvent::MouseButtonPress, QPointF{green->x, green->y}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier};
    QCoreApplication::sendEvent(&Window(), &press);
    Frame();
    Release(*green);
    // Ctrl has to be up before typing, since ImGui's text fields take no characters while it is
    // held.
    LetGoKey(Qt::Key_Control, Qt::NoModifier);
    Type("51");
    EXPECT_TRUE(ImGui::GetIO().WantTextInput) << "the component is being typed into";
    EXPECT_FLOAT_EQ(tint().g, 0.4f) << "nothing stored while typing";
    PressKey(Qt::Key_Return);
    // Gives the editor a frame in which the component is no longer being typed into; the typed 51
    // is then stored as 51/255, which is 0.2.
    Frame();
    EXPECT_FLOAT_EQ(tint().g, 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(tint().r, dragged);
    EXPECT_FLOAT_EQ(tint().b, 0.6f);
    EXPECT_EQ(UndoStack.size(), undo) << "colour edits are not undoable";
}

TEST_F(AttributeEditorTest, AFileRowAsksThroughTheQueuedDialogAndFindsItsRecordAgain) {
    NullItem* null = AddOtherKindsNull();
    // The label's leading bytes are part of the hashed text, so they have to be the same as in the
    // editor's button.
    const std::string button = "\xEF\x81\xBC" + WidgetId(null, CacheKey);
    const std::optional<ImVec2> at = FindInRowOf(null, CacheKey, button);
    ASSERT_TRUE(at);
    const std::size_t undo = UndoStack.size();
    const auto path = [&] { return null->Attributes().Get(CacheKey).Get<File>().Path; };

    // The answers are used up one per dialog: the empty one stands for a cancel, the second for a
    // chosen path.
    Dialogs->Answers = {std::nullopt, QString{"/somewhere/run.mdd"}};
    Click(*at);
    // The click only queues the request. No dialog runs until RunPending is called, so the path
    // cannot change while the panel is being drawn.
    EXPECT_EQ(FileDialogs::PendingCount(), 1u) << "asked for after the frame";
    FileDialogs::RunPending();
    EXPECT_EQ(path(), "") << "a cancel keeps the path";
    Click(*at);
    FileDialogs::RunPending();
    EXPECT_EQ(path(), "/somewhere/run.mdd");
    // The cancelled dialog is recorded too, which puts the second one at index 1. Its filter is
    // built from the attribute's description and extension: "Vertex Cache Files" and "mdd" give
    // "Vertex Cache Files (*.mdd)".
    ASSERT_EQ(Dialogs->Captions.size(), 2u);
    EXPECT_EQ(Dialogs->Captions[1], "Open Vertex Cache");
    EXPECT_EQ(Dialogs->Filters[1], "Vertex Cache Files (*.mdd)");
    EXPECT_EQ(UndoStack.size(), undo) << "choosing a file is not undoable";

    // The item goes while its dialog is open: the answer finds no record and says so.
    Click(*at);
    Registry::PendingDelete = {null->Id};
    Registry::DeleteItems();
    Frame();
    Dialogs->Answers = {QString{"/somewhere/else.mdd"}};
    // Emptied so that the one message counted below can only come from the late answer.
    UserMessages::Clear();
    FileDialogs::RunPending();
    EXPECT_EQ(UserMessages::Pending().size(), 1u);
}

TEST_F(AttributeEditorTest, AChoiceRowStoresThePickedOptionWithoutUndo) {
    NullItem* null = AddOtherKindsNull();
    const std::optional<ImVec2> combo = Find(WidgetId(null, ModeKey));
    ASSERT_TRUE(combo);
    const std::size_t undo = UndoStack.size();
    Click(*combo);
    // ImGui gives the list of an outermost combo this fixed name. The window stays registered
    // after closing, so the test also asks for Active.
    ImGuiWindow* list = FindWindow("##Combo_00");
    ASSERT_TRUE(list && list->Active);
    const std::optional<ImVec2> third = FindWidgetById("##Combo_00", ImHashStr("Third", 0, list->ID), 20.0f);
    ASSERT_TRUE(third);
    Click(*third);
    // Options are counted from zero, so the third one is index 2.
    EXPECT_EQ(null->Attributes().Get(ModeKey).Get<Choice>().Selected, 2);
    EXPECT_EQ(UndoStack.size(), undo) << "choosing an option is not undoable";
}

TEST_F(AttributeEditorTest, KeyframeEntriesNeedATrackAndResetReKeysWithAutoKey) {
    NullItem* null = AddTestNull();
    Attribute& plain = null->Attributes().Get(PlainKey);
    const TrackKey key = TrackKeyOf(plain);
    const std::optional<ImVec2> field = Find(WidgetId(null, PlainKey));
    ASSERT_TRUE(field);
    // Gives nothing both when there is no track and when the track has no key at the current
    // frame, so a caller that must tell the two apart also asks FindAnimationTrack. The cast is
    // unchecked and holds only because Plain is a Float.
    const auto keyValue = [&]() -> std::optional<float> {
        AbstractAnimationTrack* track = FindAnimationTrack(key);
        const int frame = GetAnimationPlayerController().GetCurrentFrame();
        if (!track || !track->mKeys.count(frame)) return std::nullopt;
        return static_cast<Keyframe<Float>&>(*track->mKeys.at(frame)).mValue->Data;
    };
    // Picks an entry of the row's popup; returns whether it was drawn enabled.
    const auto pick = [&](const char* entry) {
        RightClick(*field);
        const std::optional<ImVec2> at = FindPopupEntry(entry);
        // A lambda that returns a value cannot use the fatal ASSERT macros, so a missing entry is
        // reported and counted as not enabled.
        EXPECT_TRUE(at) << entry;
        if (!at) return false;
        // Read before the click, while the mouse still rests on the entry that FindPopupEntry
        // found.
        const bool enabled = !Context().HoveredIdDisabled;
        Click(*at);
        Frame();
        // A disabled entry keeps the popup open; a click beside it closes it.
        ImGuiWindow* window = FindWindow(Editor);
        if (!enabled) Click(ImVec2{window->Pos.x + 10.0f, window->Pos.y + window->Size.y - 10.0f});
        EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
        return enabled;
    };

    // Without a track both entries are shown but disabled, and trying them must not create a
    // track.
    EXPECT_FALSE(pick("Create Keyframe")) << "no track yet";
    EXPECT_FALSE(pick("Delete Keyframe"));
    EXPECT_FALSE(FindAnimationTrack(key));

    CreateAnimationTrack(plain);
    ASSERT_TRUE(FindAnimationTrack(key));
    // Off from here on, so that a typed value and the key can differ: after typing 8 the key still
    // holds 6 until "Create Keyframe" is picked again.
    AutoKey = false;
    Enter(null, PlainKey, "6");
    EXPECT_FALSE(keyValue()) << "AutoKey off: the edit writes no key";
    EXPECT_TRUE(pick("Create Keyframe"));
    EXPECT_EQ(keyValue(), 6.0f);
    Enter(null, PlainKey, "8");
    EXPECT_EQ(keyValue(), 6.0f);
    EXPECT_TRUE(pick("Create Keyframe")) << "replaces the key at the frame";
    EXPECT_EQ(keyValue(), 8.0f);
    EXPECT_TRUE(pick("Delete Keyframe"));
    EXPECT_FALSE(keyValue());
    EXPECT_TRUE(FindAnimationTrack(key)) << "the track stays";

    // Reset of an animated Float with AutoKey on: the key at the frame takes the default.
    AutoKey = true;
    Enter(null, PlainKey, "9");
    EXPECT_EQ(keyValue(), 9.0f);
    // A reset counts as an edit: with AutoKey on it writes 2.0 to the attribute and also over the
    // 9 in the key. Otherwise the track would still hold the old value at this frame.
    EXPECT_TRUE(pick("Reset"));
    EXPECT_FLOAT_EQ(plain.Get<Float>(), 2.0f);
    EXPECT_EQ(keyValue(), 2.0f);
    RemoveAnimationTrack(key);
}

TEST_F(AttributeEditorTest, ResetOfAChoiceKeepsItsOwnOptions) {
    NullItem* null = AddTestNull();
    constexpr AttributeKey GridsKey{"Grids"};
    Attribute& grids = null->Attributes().Add(GridsKey, Attribute(Choice{TChoice{0, {"none"}}}));
    // Replaces the current value only; the default keeps its single option "none". Reset has to
    // take the selected index 0 from the default but leave the three options, as copying the whole
    // default would lose the list.
    grids.Value = AttributeValue{Choice{TChoice{2, {"density", "temperature", "velocity"}}}};
    AttributeRow::Reset(grids);
    const TChoice& reset = grids.Get<Choice>();
    EXPECT_EQ(reset.Selected, 0);
    ASSERT_EQ(reset.Options.size(), 3u);
    EXPECT_STREQ(reset.Options[2], "velocity");
    Frame();
}

}  // namespace
}  // namespace Plastivox::PanelTesting
