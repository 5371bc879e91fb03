// The animation editor in the program's window, driven by synthetic Qt input as a user drives it:
// the key commands of its menu bar and context menu, the playback-rate field and the range
// slider's handles. Widgets are found by walking the pointer until ImGui reports their id hovered.
#include "Animation/AnimationEditor.h"

#include <cmath>
#include <optional>
#include <set>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Animation/AnimationPlayerController.h"
#include "Animation/AnimationTrack.h"
#include "Animation/AnimationTracks.h"
#include "AnimationFixture.h"
#include "Animation/VisibleFrames.h"
#include "Items/NullItem.h"
#include "Panels/PanelFixture.h"

namespace Plastivox::AnimationTest {
namespace {

constexpr int S = Interpolation::Smooth, L = Interpolation::Linear, St = Interpolation::Stepped;
constexpr const char* kEditor = "Animation Editor";

class AnimationEditorWindowTest : public PanelTesting::PanelTest {
protected:
    void SetUp() override {
        AnimationTest::ResetAnimationClock();
        PanelTest::SetUp();
        mItem = new NullItem(Registry::SceneRoot, "Ball", Color4{1.0f}, Color4{1.0f});
        Registry::AddItem(mItem, true);
        X = &mItem->Attributes().Get(SceneItem::PositionXKey);
        Y = &mItem->Attributes().Get(SceneItem::PositionYKey);
        for (const int frame : {10, 20, 30}) mPutKey(*X, frame, float(frame));
        mPutKey(*Y, 20, 2.0f);
        Registry::Selection.clear();
        Registry::Selection.insert(mItem->Id);
        Frame(2);
        ASSERT_NE(Editor(), nullptr);
        ASSERT_NE(FindWindow(kEditor), nullptr);
    }
    void TearDown() override {
        ReleaseAll();
        PanelTest::TearDown();
        AnimationEditor::ResetSharedState();
        AnimationTest::ResetAnimationClock();
    }

    AnimationEditor* Editor() { return Window().CurrentAnimationEditor(); }
    AbstractAnimationTrack& Track(const Attribute& record) { return *FindAnimationTrack(TrackKeyOf(record)); }
    KeyRef RefX(int frame) const { return {mItem->Id, X->Id, frame}; }
    KeyRef RefY(int frame) const { return {mItem->Id, Y->Id, frame}; }
    float Value(const Attribute& record, int frame) {
        return static_cast<Keyframe<Float>&>(*Track(record).mKeys.at(frame)).mValue->Data;
    }
    std::set<KeyRef> AllKeys() const { return {RefX(10), RefX(20), RefX(30), RefY(20)}; }

    // The editor's labels carry the id the shell computes for its window before Begin, at the
    // top level of the frame (the implicit debug window's id stack).
    std::string Label(const char* text) {
        const ImGuiID windowId = ImHashStr(kEditor, 0, FindWindow("Debug##Default")->ID);
        return fmt::format("{}##{:X}", text, windowId);
    }
    // An entry of the editor's menu bar (its items live under the menu bar's id).
    ImGuiID MenuBarId(const char* text) {
        return ImHashStr(Label(text).c_str(), 0, ImHashStr("##menubar", 0, FindWindow(kEditor)->ID));
    }
    std::optional<ImVec2> FindInMenuBar(const char* text) {
        ImGuiWindow* window = FindWindow(kEditor);
        return FindWidgetInRow(kEditor, MenuBarId(text), window->MenuBarRect().GetCenter().y - window->Pos.y);
    }
    void ClickMenuBar(const char* text) {
        const std::optional<ImVec2> at = FindInMenuBar(text);
        ASSERT_TRUE(at) << text;
        Click(*at);
    }
    // The topmost open popup (a menu, a submenu or the context menu).
    ImGuiWindow* TopPopup() {
        ImGuiContext& g = Context();
        return g.OpenPopupStack.Size > 0 ? g.OpenPopupStack.back().Window : nullptr;
    }
    // Hovers an entry of the topmost popup and returns where. A submenu entry opens its submenu
    // once the pointer rests on it (the walk down crossed the entries above, whose submenus
    // stay open while the pointer seems to move toward them).
    std::optional<ImVec2> HoverInPopup(const char* text) {
        ImGuiWindow* popup = TopPopup();
        if (!popup) return std::nullopt;
        const std::string name = popup->Name;
        const std::optional<ImVec2> at = FindWidgetById(name.c_str(), ImHashStr(Label(text).c_str(), 0, popup->ID));
        if (at) Frame(2);
        return at;
    }
    void ClickInPopup(const char* text) {
        const std::optional<ImVec2> at = HoverInPopup(text);
        ASSERT_TRUE(at) << text;
        Click(*at);
    }
    // Opens "Key(s) Interpolation" > submenu and clicks the item.
    void ChooseInterpolation(const char* submenu, const char* item) {
        ClickMenuBar("Key(s) Interpolation");
        ASSERT_TRUE(HoverInPopup(submenu)) << submenu;
        ClickInPopup(item);
    }

    void Button(QEvent::Type type, ImVec2 at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event{type, QPointF{at.x, at.y}, button, held, Qt::NoModifier};
        QCoreApplication::sendEvent(&Window(), &event);
        Frame();
    }
    void RightClick(ImVec2 at) {
        MoveMouse(at);
        Frame();
        Button(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        Button(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    }
    // Press, a few moves with the button held (one frame each), and the release unless asked not to.
    void Drag(ImVec2 from, ImVec2 to, bool release = true) {
        MoveMouse(from);
        Frame();
        Button(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mPressed = to;
        for (int step = 1; step <= 4; ++step) {
            const float f = float(step) / 4.0f;
            MoveTo(ImVec2{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        }
        if (release) ReleaseAll();
    }
    void MoveTo(ImVec2 to) {
        QMouseEvent event{QEvent::MouseMove, QPointF{to.x, to.y}, Qt::NoButton, mPressed ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier};
        QCoreApplication::sendEvent(&Window(), &event);
        if (mPressed) mPressed = to;
        Frame();
    }
    void ReleaseAll() {
        if (!mPressed) return;
        const ImVec2 at = *mPressed;
        mPressed.reset();
        Button(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }

    void Type(const std::string& text) {
        for (const char c : text) PressKey(static_cast<unsigned char>(c), Qt::NoModifier, QString(QChar(c)));
    }

    NullItem* mItem = nullptr;
    Attribute* X = nullptr;
    Attribute* Y = nullptr;

private:
    static void mPutKey(Attribute& record, int frame, float value) {
        CreateAnimationTrack(record);
        FindAnimationTrack(TrackKeyOf(record))
            ->mKeys.insert_or_assign(frame, std::make_unique<Keyframe<Float>>(Float{value}, S, S));
    }

    std::optional<ImVec2> mPressed;
};

// --- Key commands -------------------------------------------------------------------------------------

TEST_F(AnimationEditorWindowTest, KeyCommandsNeedTheirSelection) {
    // "Create Key" needs a selected row, "Reset Key(s)", "Delete Key(s)" and "Key(s)
    // Interpolation" selected keys; "Select All Keys" and "Playback FPS" are always enabled.
    const auto enabled = [&](const char* entry) {
        const std::optional<ImVec2> at = FindInMenuBar(entry);
        EXPECT_TRUE(at) << entry;
        return at && !Context().HoveredIdDisabled;
    };
    const char* keyEntries[] = {"Reset Key(s)", "Delete Key(s)", "Key(s) Interpolation"};
    EXPECT_FALSE(enabled("Create Key"));
    for (const char* entry : keyEntries) EXPECT_FALSE(enabled(entry)) << entry;
    EXPECT_TRUE(enabled("Select All Keys"));
    EXPECT_TRUE(enabled("Playback FPS"));
    // A click on a disabled entry does nothing.
    if (const std::optional<ImVec2> at = FindInMenuBar("Delete Key(s)")) Click(*at);
    EXPECT_EQ(Track(*X).mKeys.size(), 3u);

    ClickMenuBar("Select All Keys");
    for (const char* entry : keyEntries) EXPECT_TRUE(enabled(entry)) << entry;
    EXPECT_FALSE(enabled("Create Key")) << "keys are selected, no row";
    const auto& rect = Track(*Y).mRowRect;
    Click(ImVec2{rect[2] - 4.0f, (rect[1] + rect[3]) * 0.5f});
    EXPECT_TRUE(enabled("Create Key"));
    EXPECT_FALSE(enabled("Delete Key(s)")) << "the click beside the keys deselected them";
}

TEST_F(AnimationEditorWindowTest, MenuBarCommands) {
    // The frame loop evaluates the tracks when FrameChanged is up: a value no key gives shows
    // whether a command raised it (frame 0 evaluates X to its first key).
    const float kUnkeyed = -50.0f;
    X->Set<Float>(kUnkeyed);
    Frame();
    ClickMenuBar("Select All Keys");
    EXPECT_EQ(Editor()->SelectedKeys(), AllKeys());
    EXPECT_EQ(X->Get<Float>(), kUnkeyed) << "selecting raises no FrameChanged";

    // Every interpolation item, from modes it changes; each raises FrameChanged.
    struct Case {
        const char* Submenu;
        const char* Item;
        int FromIn, FromOut, In, Out;
    };
    const Case cases[] = {
        {"Incoming", "Smooth", L, L, S, L},
        {"Incoming", "Linear", S, S, L, S},
        {"Incoming", "Stepped", S, S, St, S},
        {"Outgoing", "Smooth", L, L, L, S},
        {"Outgoing", "Linear", S, S, S, L},
        {"Incoming and Outgoing", "Smooth", L, L, S, S},
        {"Incoming and Outgoing", "Linear", S, S, L, L},
        {"Incoming and Outgoing", "Stepped", S, L, St, L},  // the outgoing mode stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} > {}", c.Submenu, c.Item));
        for (const Attribute* record : {X, Y})
            for (auto& [frame, key] : Track(*record).mKeys) {
                key->mEaseIn = c.FromIn;
                key->mEaseOut = c.FromOut;
            }
        X->Set<Float>(kUnkeyed);
        ChooseInterpolation(c.Submenu, c.Item);
        for (const Attribute* record : {X, Y})
            for (const auto& [frame, key] : Track(*record).mKeys) {
                EXPECT_EQ(key->mEaseIn, c.In) << frame;
                EXPECT_EQ(key->mEaseOut, c.Out) << frame;
            }
        EXPECT_EQ(X->Get<Float>(), 10.0f) << "FrameChanged raised, the frame applied";
        EXPECT_EQ(Context().OpenPopupStack.Size, 0) << "the menus close";
    }

    // "Reset Key(s)" puts the attribute's default into every selected key; the modes stay.
    X->Default.Get<Float>().Data = 7.0f;
    ClickMenuBar("Reset Key(s)");
    for (const int frame : {10, 20, 30}) EXPECT_EQ(Value(*X, frame), 7.0f) << frame;
    EXPECT_EQ(Track(*X).mKeys.at(10)->mEaseIn, St);
    EXPECT_EQ(X->Get<Float>(), 7.0f) << "FrameChanged raised";

    // "Delete Key(s)" removes the selected keys of the shown tracks; a selected key of an item
    // that is not selected any more stays, and stays selected.
    NullItem* other = new NullItem(Registry::SceneRoot, "Other", Color4{1.0f}, Color4{1.0f});
    Registry::AddItem(other, true);
    Attribute& z = other->Attributes().Get(SceneItem::PositionZKey);
    CreateAnimationTrack(z);
    Track(z).mKeys.emplace(5, std::make_unique<Keyframe<Float>>(Float{1.0f}, S, S));
    Registry::Selection.clear();
    Registry::Selection.insert(other->Id);
    Frame();
    ClickMenuBar("Select All Keys");
    Registry::Selection.clear();
    Registry::Selection.insert(mItem->Id);
    Frame();
    ClickMenuBar("Delete Key(s)");
    EXPECT_TRUE(Track(*X).mKeys.empty());
    EXPECT_TRUE(Track(*Y).mKeys.empty());
    EXPECT_TRUE(Track(z).mKeys.contains(5));
    EXPECT_EQ(Editor()->SelectedKeys(), (std::set<KeyRef>{KeyRef{other->Id, z.Id, 5}}));
}

TEST_F(AnimationEditorWindowTest, CreateKey) {
    // On the row selected by a click, at the current frame, with the value of the moment; a key
    // already there stays as it is. Either way the key is selected.
    const auto& rect = Track(*X).mRowRect;
    Click(ImVec2{rect[2] - 4.0f, (rect[1] + rect[3]) * 0.5f});
    ASSERT_EQ(Editor()->SelectedTracks(), (std::set<TrackKey>{TrackKeyOf(*X)}));
    GetAnimationPlayerController().SetCurrentFrame(30);
    X->Set<Float>(99.0f);
    ClickMenuBar("Create Key");
    EXPECT_EQ(Value(*X, 30), 30.0f);
    EXPECT_TRUE(Editor()->SelectedKeys().contains(RefX(30)));
    GetAnimationPlayerController().SetCurrentFrame(33);
    X->Set<Float>(99.0f);
    ClickMenuBar("Create Key");
    ASSERT_TRUE(Track(*X).mKeys.contains(33));
    EXPECT_EQ(Value(*X, 33), 99.0f);
    EXPECT_EQ(Track(*Y).mKeys.size(), 1u) << "only the selected row";
    EXPECT_TRUE(Editor()->SelectedKeys().contains(RefX(33)));

    // A selected row whose track has gone adds no track and no key.
    RemoveAnimationTrack(TrackKeyOf(*X));
    Frame();
    ClickMenuBar("Create Key");
    EXPECT_EQ(FindAnimationTrack(TrackKeyOf(*X)), nullptr);
}

TEST_F(AnimationEditorWindowTest, ContextMenuCommands) {
    // A right click on a key selects it alone and opens the context menu.
    const std::optional<ImVec2> key = Editor()->KeyPoint(RefX(20));
    ASSERT_TRUE(key);
    RightClick(*key);
    ASSERT_NE(TopPopup(), nullptr);
    EXPECT_EQ(Editor()->SelectedKeys(), (std::set<KeyRef>{RefX(20)}));
    EXPECT_FALSE(HoverInPopup("Playback FPS")) << "the context menu has no rate submenu";
    ClickInPopup("Delete Key(s)");
    EXPECT_FALSE(Track(*X).mKeys.contains(20));
    EXPECT_EQ(Track(*X).mKeys.size(), 2u);

    // Its "Select All Keys" and interpolation items work on the selection as the menu bar's do.
    // A right click beside the keys deselects them.
    const auto& rect = Track(*X).mRowRect;
    RightClick(ImVec2{rect[2] - 4.0f, (rect[1] + rect[3]) * 0.5f});
    EXPECT_TRUE(Editor()->SelectedKeys().empty());
    ClickInPopup("Select All Keys");
    EXPECT_EQ(Editor()->SelectedKeys(), (std::set<KeyRef>{RefX(10), RefX(30), RefY(20)}));
    // A right click on a selected key keeps the selection.
    const std::optional<ImVec2> selected = Editor()->KeyPoint(RefX(30));
    ASSERT_TRUE(selected);
    RightClick(*selected);
    EXPECT_EQ(Editor()->SelectedKeys().size(), 3u);
    ASSERT_TRUE(HoverInPopup("Key(s) Interpolation"));
    ASSERT_TRUE(HoverInPopup("Outgoing"));
    ClickInPopup("Linear");
    EXPECT_EQ(Track(*X).mKeys.at(30)->mEaseOut, L);
    EXPECT_EQ(Track(*Y).mKeys.at(20)->mEaseOut, L);
}

// --- Playback rate ------------------------------------------------------------------------------------

TEST_F(AnimationEditorWindowTest, TypedFps) {
    // Each value typed into "FPS" and committed with Enter; a rate the clock cannot play is
    // refused and the previous one stays.
    struct Case {
        const char* Typed;
        int Expected;
    };
    const Case cases[] = {
        {"60", 60}, {"1", 1}, {"1000", 1000}, {"0", 1000}, {"1001", 1000}, {"-5", 1000},
        {"2000000000", 1000}, {"24", 24}, {"-1000", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        if (!TopPopup()) ClickMenuBar("Playback FPS");
        const std::optional<ImVec2> field = HoverInPopup("FPS");
        ASSERT_TRUE(field);
        const int before = GetAnimationPlayerController().GetPlaybackFps();
        Click(*field);
        Type(c.Typed);
        EXPECT_EQ(GetAnimationPlayerController().GetPlaybackFps(), before) << "nothing before Enter";
        PressKey(Qt::Key_Return);
        EXPECT_EQ(GetAnimationPlayerController().GetPlaybackFps(), c.Expected);
    }
}

// --- Range slider handles -----------------------------------------------------------------------------

TEST_F(AnimationEditorWindowTest, DraggingEachHandle) {
    // Range 0..120. Each drag starts from the visible range 20..100; what lay under the pointer
    // at the press decides which end moves, and each end stops at its limit: the start at
    // StartFrame and 10 below the visible end, the end at EndFrame and 10 above the visible start.
    struct Case {
        const char* Name;
        bool StartHandle;
        int Frames;  // the pointer's movement in frames of the whole range
        int Start, End;
    };
    const Case cases[] = {
        {"StartRight", true, 30, 50, 100},
        {"StartLeft", true, -10, 10, 100},
        {"StartAcrossTheBarStopsBelowTheEnd", true, 95, 90, 100},
        {"StartPastTheSliderStopsAtStartFrame", true, -60, 0, 100},
        {"EndLeft", false, -30, 20, 70},
        {"EndRight", false, 15, 20, 115},
        {"EndAcrossTheBarStopsAboveTheStart", false, -95, 20, 30},
        {"EndPastTheSliderStopsAtEndFrame", false, 60, 20, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StartVisibleFrame = 20;
        EndVisibleFrame = 100;
        Frame();
        const AnimationEditor::Layout& layout = Editor()->LastLayout();
        const float sp = ImGui::GetStyle().ItemSpacing.x;
        const float y = (layout.SliderMin.y + layout.SliderMax.y) * 0.5f;
        const float a = std::round(layout.RulerLeft + std::round(layout.Ppr * 20.0f));
        const float b = std::round(layout.RulerLeft + std::round(layout.Ppr * 100.0f));
        const ImVec2 from{c.StartHandle ? a - sp : b + sp, y};
        Drag(from, ImVec2{from.x + float(c.Frames) * layout.Ppr, y});
        EXPECT_EQ(StartVisibleFrame, c.Start);
        EXPECT_EQ(EndVisibleFrame, c.End);
    }
}

TEST_F(AnimationEditorWindowTest, AHandleDraggedBackInOneDragReturns) {
    StartVisibleFrame = 20;
    EndVisibleFrame = 100;
    Frame();
    const AnimationEditor::Layout& layout = Editor()->LastLayout();
    const float y = (layout.SliderMin.y + layout.SliderMax.y) * 0.5f;
    const float b = std::round(layout.RulerLeft + std::round(layout.Ppr * 100.0f));
    const ImVec2 from{b + ImGui::GetStyle().ItemSpacing.x, y};
    Drag(from, ImVec2{from.x - 70.0f * layout.Ppr, y}, false);
    EXPECT_EQ(EndVisibleFrame, 30) << "stopped 10 above the start";
    MoveTo(ImVec2{from.x - 20.0f * layout.Ppr, y});
    EXPECT_EQ(EndVisibleFrame, 80) << "every step starts again from the press";
    EXPECT_EQ(StartVisibleFrame, 20);
    ReleaseAll();
    EXPECT_EQ(EndVisibleFrame, 80);
}

}  // namespace
}  // namespace Plastivox::AnimationTest
