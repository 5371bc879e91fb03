// AnimationEditor.h: AnimationEditor, the dope sheet: the frame range and visible range fields,
// the time ruler, the range slider and one row of key glyphs per animated attribute of the
// selected items, with key selection, dragging and the key commands.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "Animation/AbstractKeyframe.h"
#include "Animation/KeyModes.h"
#include "Animation/KeyRef.h"
#include "Animation/TrackKey.h"

namespace Plastivox {

class AbstractAnimationTrack;
namespace AnimationTest {
class AnimationEditorCommands;
}

// The shell makes a new editor for every scene and calls Draw once per frame inside its window
// "Animation Editor". The editor edits the key maps of AnimationTracks directly and moves the
// clock values; it refers to keys by KeyRef, never by pointer, except the keys that a drag has
// taken out of their tracks, which the drag owns until it puts them back or the press ends.
// GUI thread only.
class AnimationEditor {
public:
    // Where the latest Draw put things (screen pixels), for the shell and for tests.
    struct Layout {
        float FrameHeight = 0.0f;
        float RulerLeft = 0.0f, RulerRight = 0.0f;
        float Ppf = 0.0f, Ppr = 0.0f;  // pixels per visible frame, per frame of the whole range
        ImVec2 TrackBarMin, TrackBarMax, SliderMin, SliderMax;
        ImVec2 StartFieldCentre, EndFieldCentre, StartVisibleFieldCentre, EndVisibleFieldCentre;
        float DopeSheetTop = 0.0f, DopeSheetBottom = 0.0f;
    };

    AnimationEditor();
    // A drag still running ends as if released.
    ~AnimationEditor();
    AnimationEditor(const AnimationEditor&) = delete;
    AnimationEditor& operator=(const AnimationEditor&) = delete;

    void Draw(const ImGuiID& windowId, const ImVec2& size);

    const std::set<KeyRef>& SelectedKeys() const { return mSelectedKeys; }
    const std::set<TrackKey>& SelectedTracks() const { return mSelectedTracks; }
    const std::vector<AbstractAnimationTrack*>& ShownTracks() const { return mShownTracks; }
    bool BoxSelecting() const { return mBoxSelecting; }
    const ImVec4& SelectionBox() const { return mSelectionBox; }
    const Layout& LastLayout() const { return mLayout; }
    // The screen point of a key's glyph as last drawn; nullopt when its row was not drawn.
    std::optional<ImVec2> KeyPoint(const KeyRef& key) const;

    // The program-wide press and range-slider state, back to its start (a test between editors).
    static void ResetSharedState();

private:
    // A test runs a command during a drag, which the pointer cannot choose then.
    friend class AnimationTest::AnimationEditorCommands;

    // One shown track taking part in a key drag. The keys the drag took out of the track, or
    // the clones it made, and the keys it displaced are owned here; the keys it placed belong to
    // the track. Found again by TrackKey at every step: a track that vanished mid-drag takes its
    // placed keys with it and the drag drops the rest.
    struct DragTrack {
        AbstractAnimationTrack* Track = nullptr;
        std::uint64_t Serial = 0;
        std::set<int> PressFrames;                                   // the dragged keys at the press
        bool Started = false;                                        // the first step took them out
        std::map<int, std::unique_ptr<AbstractKeyframe>> Dragged;   // press frame -> key not placed
        std::map<int, int> Placed;                                   // frame in the track -> press frame
        std::map<int, std::unique_ptr<AbstractKeyframe>> Covered;   // displaced keys by their frame
    };

    void mDrawMenuEntries();
    void mDrawFpsMenu();
    void mReadFrame();
    void mDrawTimeControls();
    void mDrawTrackBar();
    void mDrawRangeSlider();
    void mDrawRuler(float top, float bottom);
    void mCollectShownTracks();
    void mDrawDopeSheet();
    void mDrawKeys(AbstractAnimationTrack& track, std::size_t row);
    void mDrawGlyph(float x, float yc, const AbstractKeyframe& key, bool selected);
    void mDopeSheetInput();
    void mDragStep();
    void mBoxStep(const ImVec2& press);
    void mKeyDragStep(float dx);
    void mEndPress();
    void mRestoreDrag(DragTrack& drag, AbstractAnimationTrack& track);
    void mRunCommand(std::function<void()> command);

    void mCreateKey();
    void mResetKeys();
    void mDeleteKeys();
    void mSetKeysInterpolation(const KeyModes& modes);
    void mSelectAllKeys();
    void mDeselectShownKeys();
    void mRaiseFrameChanged();
    void mHandOverDeraro();

    std::string mLabel(const char* text) const;
    std::string mHidden(const char* name) const;
    int mFrameAt(float x) const;
    float mKeyX(int frame) const;
    ImU32 mTextAlpha(float alpha) const;
    bool mMatches(const KeyRef& key, const AbstractAnimationTrack& track) const;

    ImDrawList* mDrawList = nullptr;
    ImVec2 mWindowPos{0.0f, 0.0f};
    ImVec2 mFrameSize{0.0f, 0.0f};
    ImGuiStyle* mStyle = nullptr;
    bool mCopyOnDrag = false;
    ImVec4 mSelectionBox{0.0f, 0.0f, 0.0f, 0.0f};  // left, top, right, bottom
    bool mBoxSelecting = false;
    std::map<TrackKey, DragTrack> mDraggedKeys;
    std::optional<std::set<KeyRef>> mSelectionAtDragStart;
    std::vector<AbstractAnimationTrack*> mShownTracks;
    std::set<KeyRef> mSelectedKeys;
    std::set<TrackKey> mSelectedTracks;

    // Of the current Draw.
    ImGuiID mWindowId = 0;
    Layout mLayout;
    ImVec2 mMouse{0.0f, 0.0f};
    int mCurrentFrame = 0;
    int mStartFrame = 0;
    int mEndFrame = 120;
    std::vector<bool> mRowDrawn;                        // per shown track: its key row was drawn
    std::vector<std::pair<std::size_t, int>> mHoveredKeys;  // (shown track, frame) under the pointer
    std::map<KeyRef, ImVec2> mKeyPoints;                // glyph centres of the keys drawn
    std::function<void()> mPendingCommand;              // a command chosen during a press

    // Program-wide, not per editor: they outlive a scene change. A dope-sheet press lasts from a
    // left or right press until either button is released; the range slider's pointer flags are
    // latched while it is not pressed.
    static inline bool sDopeSheetPressed = false;
    static inline ImGuiID sContextMenuId = 0;
    static inline bool sRangeOverBar = false, sRangeOverStart = false, sRangeOverEnd = false;
    static inline bool sRangeGrabStart = false, sRangeGrabEnd = false;
    static inline bool sRangeDragging = false;
    static inline std::pair<int, int> sRangeDragOrigin{0, 0};
};

}  // namespace Plastivox
