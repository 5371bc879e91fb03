/*
 * Drives the animation editor with simulated mouse and keyboard input and checks the keys,
 * selection, frames and visible range that result. Pointer positions come from what the editor
 * last drew, so a frame has to be drawn after a change before new positions are asked for. A drag
 * called with a final false keeps the button down, and Move and Release then continue it.
 * Selection, tracks, player and visible range are state shared with the editor, which tests also
 * set directly. The tests at the end check the frame range and ruler arithmetic without an editor.
 */
#include "Animation/AnimationEditor.h"

#include <cmath>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "Animation/FrameGrid.h"
#include "Animation/FrameRanges.h"
#include "Animation/Keyframing.h"
#include "Support/FakeTool.h"
#include "Tools/DeraroTool.h"

namespace Plastivox::AnimationTest {
namespace {

constexpr int S = Interpolation::Smooth, L = Interpolation::Linear, St = Interpolation::Stepped;

// Each test starts with one selected item that has X keys at 10, 20 and 30 and a Y key at 20. The
// value of an X key equals its first frame, so a value of 20 found at frame 30 proves that the key
// from 20 was moved there.
class AnimationEditorTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        mItem = AddNull("Ball");
        X = &mItem->Attributes().Get(SceneItem::PositionXKey);
        Y = &mItem->Attributes().Get(SceneItem::PositionYKey);
        for (const int frame : {10, 20, 30}) PutKey(TrackOf<Float>(*X), frame, Float{float(frame)});
        PutKey(TrackOf<Float>(*Y), 20, Float{2.0f});
        Registry::Selection.clear();
        // Tracks are shown for selected items, so without this there would be no rows to click.
        Registry::Selection.insert(mItem->Id);
        // Rows and layout get their positions by being drawn. The second frame lets ImGui settle
        // sizes it measured in the first.
        Frame();
        Frame();
    }
    KeyRef RefX(int frame) const { return {mItem->Id, X->Id, frame}; }
    KeyRef RefY(int frame) const { return {mItem->Id, Y->Id, frame}; }
    // Needs an existing X track, since the result is not tested. Tests that remove the track look
    // it up themselves.
    AbstractAnimationTrack& TrackX() { return *FindAnimationTrack(TrackKeyOf(*X)); }
    // Fails with an exception when the frame has no key, so a missing key cannot pass for a value.
    float Value(int frame) { return static_cast<Keyframe<Float>&>(*TrackX().mKeys.at(frame)).mValue->Data; }
    // The middle between the top and bottom edges of the row as last drawn: edges at 100 and 120
    // give 110.
    float RowY(const Attribute& record) {
        const auto& rect = FindAnimationTrack(TrackKeyOf(record))->mRowRect;
        return (rect[1] + rect[3]) * 0.5f;
    }

    NullItem* mItem = nullptr;
    Attribute* X = nullptr;
    Attribute* Y = nullptr;
};

// Items follow the order of selection and the tracks of one item follow its attributes. The other
// item is selected first here, so its Z row comes before X and Y although it was created later.
TEST_F(AnimationEditorTest, ShownTracksInSelectionAndAttributeOrder) {
    NullItem* other = AddNull("Other");
    Attribute& z = other->Attributes().Get(SceneItem::PositionZKey);
    CreateAnimationTrack(z);
    NullItem* unselected = AddNull("Unselected");
    CreateAnimationTrack(unselected->Attributes().Get(SceneItem::PositionXKey));
    // This attribute gets a track but no row, which is why three tracks are expected and not four.
    Attribute& hidden = mItem->Attributes().Get(SceneItem::TransformCoordinatesKey);
    CreateAnimationTrack(hidden);
    Registry::Selection.clear();
    Registry::Selection.insert(other->Id);
    Registry::Selection.insert(mItem->Id);
    Frame();
    const auto& shown = Editor->ShownTracks();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0]->Key(), TrackKeyOf(z));
    EXPECT_EQ(shown[1]->Key(), TrackKeyOf(*X));
    EXPECT_EQ(shown[2]->Key(), TrackKeyOf(*Y));
}

TEST_F(AnimationEditorTest, PlainShiftAndRightClickSelection) {
    Click(KeyAt(RefX(10)));
    EXPECT_EQ(Editor->SelectedKeys(), (std::set<KeyRef>{RefX(10)}));
    // With Shift, a click toggles one key: 20 is added, then the second click on 10 takes it out
    // again.
    Modifiers(true, false, false);
    Click(KeyAt(RefX(20)));
    EXPECT_EQ(Editor->SelectedKeys(), (std::set<KeyRef>{RefX(10), RefX(20)}));
    Click(KeyAt(RefX(10)));
    EXPECT_EQ(Editor->SelectedKeys(), (std::set<KeyRef>{RefX(20)}));
    Modifiers(false, false, false);
    Click(KeyAt(RefY(20)));
    EXPECT_EQ(Editor->SelectedKeys(), (std::set<KeyRef>{RefY(20)}));
    // A plain click on a selected key keeps the selection, so several keys drag together.
    Modifiers(true, false, false);
    Click(KeyAt(RefX(30)));
    Modifiers(false, false, false);
    Click(KeyAt(RefX(30)));
    EXPECT_EQ(Editor->SelectedKeys(), (std::set<KeyRef>{RefY(20), RefX(30)}));
    // A right click selects the key under it and keeps the selected rows.
    const std::set<TrackKey> rows = Editor->SelectedTracks();
    Click(KeyAt(RefX(10)), 1);
    EXPECT_EQ(Editor->SelectedKeys(), (std::set<KeyRef>{RefX(10)}));
    EXPECT_EQ(Editor->SelectedTracks(), rows);
}

TEST_F(AnimationEditorTest, DragsLandOnWholeFrames) {
    // ImGui works on whole pixels: 3.4 frames rounded down, 3.5 rounded up.
    for (const auto& [frames, expected] : {std::pair{3.4f, 23}, std::pair{3.5f, 24}}) {
        SCOPED_TRACE(frames);
        const ImVec2 from = KeyAt(RefX(20));
        // Rounding to whole pixels must not carry the drag across the half frame under test. At 7
        // pixels per frame, 3.4 frames become 23 pixels (3.29 frames, landing on 23) and 3.5
        // become 25 (3.57 frames, landing on 24).
        const float pixels = expected == 23 ? std::floor(frames * Ppf()) : std::ceil(frames * Ppf());
        Drag(from, ImVec2{from.x + pixels, from.y});
        EXPECT_TRUE(TrackX().mKeys.contains(expected));
        EXPECT_FALSE(TrackX().mKeys.contains(20));
        // A key reference contains the frame, so the selection has to be rewritten when the key
        // moves.
        EXPECT_EQ(Editor->SelectedKeys(), (std::set<KeyRef>{RefX(expected)}));
        EXPECT_EQ(Value(expected), 20.0f);
        // Back for the next case.
        const ImVec2 back = KeyAt(RefX(expected));
        Drag(back, ImVec2{back.x - float(expected - 20) * Ppf(), back.y});
        ASSERT_TRUE(TrackX().mKeys.contains(20));
    }
}

TEST_F(AnimationEditorTest, ACoveredKeyIsHiddenThenRestoredOrRemoved) {
    const ImVec2 from = KeyAt(RefX(20));
    const float y = from.y;
    // The button stays down, so the covered key can still come back in the steps that follow.
    Drag(from, ImVec2{XOf(30), y}, false);
    EXPECT_EQ(Value(30), 20.0f) << "the dragged key covers the one at 30";
    // The two are the untouched key at 10 and the dragged one at 30. Frame 20 is empty and the
    // covered key is out of the track.
    EXPECT_EQ(TrackX().mKeys.size(), 2u);
    Move(ImVec2{XOf(35), y});
    EXPECT_EQ(Value(30), 30.0f) << "dragging on brings it back";
    EXPECT_EQ(Value(35), 20.0f);
    Move(ImVec2{XOf(30), y});
    Release();
    EXPECT_EQ(TrackX().mKeys.size(), 2u) << "released while covered, it is gone";
    EXPECT_EQ(Value(30), 20.0f);
}

TEST_F(AnimationEditorTest, AltCopiesAndADragBackUndoesItself) {
    // The source gets modes that differ from a clone's, so the checks can tell which of the two
    // sits at a frame.
    TrackX().mKeys.at(20)->mEaseIn = L;
    TrackX().mKeys.at(20)->mEaseOut = St;
    Modifiers(false, false, true);
    const ImVec2 from = KeyAt(RefX(20));
    Drag(from, ImVec2{from.x + 5.0f * Ppf(), from.y}, false);
    EXPECT_EQ(Value(20), 20.0f) << "the source stays";
    EXPECT_EQ(Value(25), 20.0f);
    EXPECT_EQ(TrackX().mKeys.at(25)->mEaseIn, S) << "a clone is Smooth on both sides";
    // Back to the press point: no clone replaces the source.
    Move(from);
    Release();
    Modifiers(false, false, false);
    // Three keys mean that the clone at 25 is gone, and the modes checked next show that 20 still
    // holds the source.
    EXPECT_EQ(TrackX().mKeys.size(), 3u);
    EXPECT_EQ(TrackX().mKeys.at(20)->mEaseIn, L);
    EXPECT_EQ(TrackX().mKeys.at(20)->mEaseOut, St);

    // A move taken back to the press point: keys, modes and selection as before.
    Modifiers(true, false, false);
    // A Y key joins the selection, so the comparison after the drag covers keys of both tracks.
    Click(KeyAt(RefY(20)));
    Modifiers(false, false, false);
    const std::set<KeyRef> before = Editor->SelectedKeys();
    const ImVec2 again = KeyAt(RefX(20));
    Drag(again, ImVec2{again.x + 7.0f * Ppf(), again.y}, false);
    Move(again);
    Release();
    EXPECT_EQ(Editor->SelectedKeys(), before);
    EXPECT_EQ(TrackX().mKeys.at(20)->mEaseOut, St);
    EXPECT_EQ(TrackX().mKeys.size(), 3u);
}

TEST_F(AnimationEditorTest, RubberBandWithAndWithoutShift) {
    // This key lies outside the band to come, so its leaving the selection shows that a band
    // without Shift replaces what was selected.
    Click(KeyAt(RefY(20)));
    const float top = RowY(*X) - 10.0f, bottom = RowY(*X) + 10.0f;
    // From left of 10 to between 20 and 30, only the X row.
    Drag(ImVec2{XOf(5), top}, ImVec2{XOf(25), bottom}, false);
    EXPECT_TRUE(Editor->BoxSelecting());
    EXPECT_EQ(Editor->SelectedKeys(), (std::set<KeyRef>{RefX(10), RefX(20)})) << "without Shift the rest is deselected";
    // Shrinking the band deselects what left it.
    Move(ImVec2{XOf(15), bottom});
    EXPECT_EQ(Editor->SelectedKeys(), (std::set<KeyRef>{RefX(10)}));
    Release();
    EXPECT_FALSE(Editor->BoxSelecting());

    Modifiers(true, false, false);
    // The band from 28 to 33 holds just the key at 30, which is added to the 10 left selected by
    // the first band.
    Drag(ImVec2{XOf(28), top}, ImVec2{XOf(33), bottom});
    Modifiers(false, false, false);
    EXPECT_EQ(Editor->SelectedKeys(), (std::set<KeyRef>{RefX(10), RefX(30)}));
}

TEST_F(AnimationEditorTest, ARubberBandMovedBackPastThePressGrowsTheOtherWay) {
    const float y = RowY(*X);
    Drag(ImVec2{XOf(15), y}, ImVec2{XOf(22), y + 5.0f}, false);
    // Taken while the pointer is at 22, right of and below the press at 15. When it moves on to 8,
    // the left edge must follow while the right and bottom edges keep these values.
    const ImVec4 grown = Editor->SelectionBox();
    Move(ImVec2{XOf(8), y - 5.0f});
    const ImVec4 box = Editor->SelectionBox();
    EXPECT_EQ(box.z, grown.z);
    EXPECT_EQ(box.w, grown.w);
    EXPECT_EQ(box.x, XOf(8));
    Release();
}

TEST_F(AnimationEditorTest, CtrlClickAt40KeysTheValueBeforeTheFrameApplies) {
    // No key holds this value. The new key at 40 must take it from the attribute before the move
    // to frame 40 lets the track overwrite it.
    X->Set<Float>(-3.0f);
    Modifiers(false, true, false);
    Click(ImVec2{XOf(40), RowY(*X)});
    Modifiers(false, false, false);
    EXPECT_EQ(Player().GetCurrentFrame(), 40);
    EXPECT_TRUE(Player().GetFrameChanged());
    ASSERT_TRUE(TrackX().mKeys.contains(40));
    EXPECT_EQ(Value(40), -3.0f);
    EXPECT_TRUE(Editor->SelectedKeys().contains(RefX(40)));
}

TEST_F(AnimationEditorTest, AClosedRowsKeysCannotBeSelected) {
    // Close the Y row by clicking its tree node's arrow.
    const auto& rect = FindAnimationTrack(TrackKeyOf(*Y))->mRowRect;
    // The arrow sits in the lowest line of the row, half a frame height above its bottom edge.
    const ImVec2 arrow{rect[0] + 4.0f, rect[3] - 0.5f * Editor->LastLayout().FrameHeight};
    Click(arrow);
    // The closed row has to be drawn once before its key loses its point.
    Frame();
    EXPECT_FALSE(Editor->KeyPoint(RefY(20)).has_value());
    // A click where the closed row's key used to be, and a band over the whole sheet.
    Click(ImVec2{XOf(20), rect[1] - 5.0f});
    EXPECT_FALSE(Editor->SelectedKeys().contains(RefY(20)));
    const auto& layout = Editor->LastLayout();
    // Drawn from the right, away from the rows' labels (a press there would close a row).
    Drag(ImVec2{layout.RulerRight - 2.0f, layout.DopeSheetTop + 2.0f}, ImVec2{layout.RulerLeft + 1.0f, layout.DopeSheetBottom - 2.0f});
    EXPECT_FALSE(Editor->SelectedKeys().contains(RefY(20)));
    // Shows that the band did select keys, so the missing Y key is not due to a band that missed
    // everything.
    EXPECT_TRUE(Editor->SelectedKeys().contains(RefX(10)));
}

TEST_F(AnimationEditorTest, ATrackVanishingMidDragIsDropped) {
    const ImVec2 from = KeyAt(RefX(20));
    Drag(from, ImVec2{from.x + 4.0f * Ppf(), from.y}, false);
    // The drag still holds keys of this track when it disappears. The move and release that follow
    // must neither use it nor create it again.
    RemoveAnimationTrack(TrackKeyOf(*X));  // under AddressSanitizer: no double free, no leak
    Move(ImVec2{from.x + 6.0f * Ppf(), from.y});
    Release();
    EXPECT_EQ(FindAnimationTrack(TrackKeyOf(*X)), nullptr);
    // A new track under the same key during a drag is not taken for the old one.
    PutKey(TrackOf<Float>(*X), 20, Float{1.0f});
    Frame();
    const ImVec2 again = KeyAt(RefX(20));
    Drag(again, ImVec2{again.x + 4.0f * Ppf(), again.y}, false);
    RemoveAnimationTrack(TrackKeyOf(*X));
    // The replacement has the same track key, so a lookup by key alone would find it. One key at
    // the end means the dragged key was not put into it.
    PutKey(TrackOf<Float>(*X), 50, Float{5.0f});
    Move(ImVec2{again.x + 5.0f * Ppf(), again.y});
    Release();
    EXPECT_EQ(TrackX().mKeys.size(), 1u);
}

TEST_F(AnimationEditorTest, TheDeraroHandOverAtTheRelease) {
    DeraroTool deraro;
    ToolMap[9] = &deraro;
    ActiveToolId = 9;
    DeraroModeActive = true;
    const ImVec2 from = KeyAt(RefX(10));
    Press(from);
    EXPECT_FALSE(DeraroModeActive) << "off while the user moves through time";
    // Cleared by hand, so that the check after the release proves that the release itself sets it.
    Player().SetFrameChanged(false);
    Release();
    EXPECT_TRUE(DeraroModeActive);
    EXPECT_TRUE(Player().GetFrameChanged());
    // Playing: it stays off.
    Player().SetPlaying(true);
    Click(from);
    EXPECT_FALSE(DeraroModeActive);
    Player().SetPlaying(false);
    // The map holds the address of a local tool, so it must be emptied before the test returns.
    ToolMap.clear();
    ActiveToolId = 0;
}

// --- Commands ---------------------------------------------------------------------------------------
// The menus are clicked in the program's window (AnimationEditorWindowTest). A command that comes
// in while a drag holds keys cannot be chosen with the pointer (ImGui hovers no menu while a
// button holds the dope sheet), so the guard for it is driven directly.

}  // namespace

// Stands outside the unnamed namespace, because a class inside one could not be named by a friend
// declaration in another file.
class AnimationEditorCommands {
public:
    // The deletion is passed through the command runner and not called directly, since the runner
    // is what holds it back during a drag.
    static void Delete(AnimationEditor& e) { e.mRunCommand([&e] { e.mDeleteKeys(); }); }
};

namespace {

TEST_F(AnimationEditorTest, DeleteDuringADragWaitsForTheRelease) {
    const ImVec2 from = KeyAt(RefX(20));
    Drag(from, ImVec2{XOf(30), from.y}, false);
    AnimationEditorCommands::Delete(*Editor);
    EXPECT_EQ(TrackX().mKeys.size(), 2u) << "nothing yet";
    Release();
    EXPECT_EQ(TrackX().mKeys.size(), 1u) << "the dragged key, dropped on 30, is deleted; 30 was covered";
    EXPECT_TRUE(TrackX().mKeys.contains(10));
}

// --- Time controls ----------------------------------------------------------------------------------

TEST_F(AnimationEditorTest, TrackBarClicksBesideTheRuler) {
    const auto& layout = Editor->LastLayout();
    const float y = (layout.TrackBarMin.y + layout.TrackBarMax.y) * 0.5f;
    // One pixel inside the bar lies left of the ruler, so the frame is held at the first visible
    // one. The click at the other end does the same for the last.
    Click(ImVec2{layout.TrackBarMin.x + 1.0f, y});
    EXPECT_EQ(Player().GetCurrentFrame(), StartVisibleFrame);
    Click(ImVec2{layout.TrackBarMax.x - 1.0f, y});
    EXPECT_EQ(Player().GetCurrentFrame(), EndVisibleFrame);
    Click(ImVec2{XOf(42), y});
    EXPECT_EQ(Player().GetCurrentFrame(), 42);
}

TEST_F(AnimationEditorTest, OneValueTypedIntoEachField) {
    const auto& layout = Editor->LastLayout();
    // The steps build on each other. A start of 30 also lifts the visible start and the current
    // frame, which would otherwise lie before it.
    Type(layout.StartFieldCentre, "30");
    EXPECT_EQ(Player().GetStartFrame(), 30);
    EXPECT_EQ(StartVisibleFrame, 30);
    EXPECT_EQ(Player().GetCurrentFrame(), 30);
    Type(layout.EndFieldCentre, "200");
    EXPECT_EQ(Player().GetEndFrame(), 200);
    Type(layout.EndFieldCentre, "2000000000");
    EXPECT_EQ(Player().GetEndFrame(), 200) << "refused, the old value kept";
    Type(layout.EndVisibleFieldCentre, "150");
    EXPECT_EQ(EndVisibleFrame, 150);
    // The view keeps at least 10 frames. With the visible end at 150, a start of 145 would leave
    // 5, so it is moved back to 140.
    Type(layout.StartVisibleFieldCentre, "145");
    EXPECT_EQ(StartVisibleFrame, 140);
    Type(layout.StartFieldCentre, "500");
    EXPECT_EQ(Player().GetStartFrame(), 30) << "a start at or above the end is refused";
}

TEST_F(AnimationEditorTest, TheSlidersMiddleDragStopsAtTheEndAndComesBack) {
    StartVisibleFrame = 0;
    EndVisibleFrame = 60;
    Frame();
    const auto& layout = Editor->LastLayout();
    const float y = (layout.SliderMin.y + layout.SliderMax.y) * 0.5f;
    // Frame 30 is the middle of the visible 0 to 60, so the press takes hold of the whole range
    // and not of one end.
    const float middle = layout.RulerLeft + 30.0f * layout.Ppr;
    Drag(ImVec2{middle, y}, ImVec2{middle + 200.0f * layout.Ppr, y}, false);
    EXPECT_EQ(EndVisibleFrame, 120);
    EXPECT_EQ(StartVisibleFrame, 60) << "the width is kept";
    // The shift is measured from the press, not added up: 10 frames right of it gives 10 to 70,
    // whatever distance was lost at the end.
    Move(ImVec2{middle + 10.0f * layout.Ppr, y});
    EXPECT_EQ(StartVisibleFrame, 10);
    EXPECT_EQ(EndVisibleFrame, 70);
    Release();
}

TEST(FrameRangesTest, ClampTable) {
    struct Case {
        const char* Name;
        int Field;  // 0 start, 1 end, 2 visible start, 3 visible end
        std::int64_t Value;
        bool Taken;
        FrameRanges Expected;  // start, end, visible start, visible end, current
    };
    const FrameRanges base{0, 120, 0, 120, 50};
    // A visible start of 5 with the end at 12 becomes 2, and a visible end of 20 with the start at
    // 15 becomes 25, both to keep 10 frames in view. A new start or end also pulls the visible
    // range and current frame inside it.
    const Case cases[] = {
        {"VisibleStart5WithEnd12", 2, 5, true, {0, 120, 2, 12, 50}},
        {"VisibleEnd20WithStart15", 3, 20, true, {0, 120, 15, 25, 50}},
        {"StartAboveVisibleStartAndCurrent", 0, 60, true, {60, 120, 60, 120, 60}},
        {"EndBelowCurrent", 1, 40, true, {0, 40, 0, 40, 40}},
        {"StartAtEndRefused", 0, 120, false, base},
        {"EndZeroRefused", 1, 0, false, base},
        {"EndAtStartRefused", 1, 0, false, base},
        {"TwoBillionRefused", 1, 2'000'000'000, false, base},
        {"NegativeTwoBillionRefused", 2, -2'000'000'000, false, base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FrameRanges r = base;
        // The two visible fields start from a narrowed view, so that the minimum width comes into
        // play.
        if (c.Field == 2) r.EndVisibleFrame = 12;
        if (c.Field == 3) r.StartVisibleFrame = 15;
        // A refused value must change nothing, so the result is compared with the ranges as they
        // stood just before the call.
        FrameRanges expected = c.Taken ? c.Expected : r;
        bool taken = false;
        switch (c.Field) {
            case 0: taken = r.SetStartFrame(c.Value); break;
            case 1: taken = r.SetEndFrame(c.Value); break;
            case 2: taken = r.SetStartVisibleFrame(c.Value); break;
            default: taken = r.SetEndVisibleFrame(c.Value); break;
        }
        EXPECT_EQ(taken, c.Taken);
        EXPECT_EQ(r.StartFrame, expected.StartFrame);
        EXPECT_EQ(r.EndFrame, expected.EndFrame);
        EXPECT_EQ(r.StartVisibleFrame, expected.StartVisibleFrame);
        EXPECT_EQ(r.EndVisibleFrame, expected.EndVisibleFrame);
        EXPECT_EQ(r.CurrentFrame, expected.CurrentFrame);
    }
    // Values just outside the accepted range are refused. The accepted 24 is replaced by 30 at the
    // end, because the player outlives this test.
    EXPECT_FALSE(SetPlaybackFpsChecked(0));
    EXPECT_FALSE(SetPlaybackFpsChecked(1001));
    EXPECT_TRUE(SetPlaybackFpsChecked(24));
    EXPECT_EQ(GetAnimationPlayerController().GetPlaybackFps(), 24);
    GetAnimationPlayerController().SetPlaybackFps(30);
}

TEST(FrameRangesTest, ACacheLoadWithTheVisibleStartPastTheEnd) {
    FrameRanges r{0, 300, 200, 300, 0};
    // The fields are written directly, past the setters and their limits. This leaves the visible
    // start at 200, beyond the end of 50, until the fit moves it to 50 - 10 = 40.
    r.EndFrame = 50;
    r.EndVisibleFrame = r.EndFrame;
    r.FitVisibleStart();
    EXPECT_EQ(r.EndVisibleFrame, 50);
    EXPECT_EQ(r.StartVisibleFrame, 40);
}

// --- Ruler and grid ----------------------------------------------------------------------------------

std::map<int, int> Visited(const FrameGrid& grid, bool ruler) {
    // Keyed by frame, so a frame visited twice counts once and the size is the number of different
    // lines.
    std::map<int, int> frames;
    const int step = ruler ? grid.RulerStep() : grid.GridStep();
    const auto x = [&](std::int64_t f) { return ruler ? grid.RulerX(f) : grid.GridX(f); };
    grid.ForEach(step, x, [&](int f, float) { frames[f] = FrameGrid::ClassOf(f); });
    return frames;
}

TEST(FrameGridTest, ClassesAtEachSpacing) {
    // ppf 1: the ruler ticks tens, the grid lines tens.
    const FrameGrid one{0, 120, 0.0f, 1.0f};
    EXPECT_EQ(one.RulerStep(), 10);
    EXPECT_EQ(one.GridStep(), 10);
    // Tens from 0 to 120 with both ends included: 13 lines.
    EXPECT_EQ(Visited(one, true).size(), 13u);
    // ppf 2: the grid and the ruler add the fives; ppf 8: every frame on the ruler.
    EXPECT_EQ(FrameGrid({0, 120, 0.0f, 2.0f}).GridStep(), 5);
    EXPECT_EQ(FrameGrid({0, 120, 0.0f, 2.0f}).RulerStep(), 5);  // round(5 ppf) = 10 >= 8
    EXPECT_EQ(FrameGrid({0, 120, 0.0f, 8.0f}).RulerStep(), 1);
    EXPECT_EQ(Visited(FrameGrid{0, 120, 0.0f, 8.0f}, true).size(), 121u);
    // Negative multiples count: -100 is a hundred.
    const auto negative = Visited(FrameGrid{-120, 0, 0.0f, 0.5f}, true);
    EXPECT_EQ(negative.at(-100), 100);
    EXPECT_TRUE(negative.contains(0));
    // -105 is a multiple of 5 but not of 10, so the sign does not change the class.
    EXPECT_EQ(FrameGrid::ClassOf(-105), 5);
}

TEST(FrameGridTest, TwoMillionFramesCostWhatAHundredDo) {
    // 800 pixels for two million frames put 2500 frames on each pixel, so a line per ruler step
    // would be far too many.
    const FrameGrid huge{-1'000'000, 1'000'000, 100.0f, 800.0f / 2'000'000.0f};
    int visits = 0;
    float lastX = -1.0f;
    bool zero = false;
    huge.ForEach(huge.RulerStep(), [&](std::int64_t f) { return huge.RulerX(f); }, [&](int f, float x) {
        ++visits;
        // Positions may repeat but must not go back, even where lines are skipped.
        EXPECT_GE(x, lastX);
        lastX = x;
        zero = zero || f == 0;
    });
    // The limit follows the width in pixels, about two lines for each column, and not the number
    // of frames.
    EXPECT_LE(visits, 2 * 802);
    EXPECT_GE(visits, 700) << "every pixel column of the ruler keeps its line";
    // Frame 0 must keep its line however many of its neighbours are skipped.
    EXPECT_TRUE(zero);
}

}  // namespace
}  // namespace Plastivox::AnimationTest
