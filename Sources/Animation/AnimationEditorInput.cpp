// AnimationEditorInput.cpp: the animation editor's key selection, drags and key commands.
#include <algorithm>
#include <cmath>

#include "Animation/AbstractAnimationTrack.h"
#include "Animation/AnimationEditor.h"
#include "Animation/AnimationPlayerController.h"
#include "Animation/AnimationTracks.h"
#include "Animation/Keyframing.h"
#include "Animation/VisibleFrames.h"
#include "Tools/DeraroToolState.h"

namespace Plastivox {

// --- Mouse -----------------------------------------------------------------------------------------

void AnimationEditor::mDopeSheetInput() {
    const ImGuiIO& io = ImGui::GetIO();
    if (sContextMenuId == 0) sContextMenuId = ImGui::GetID(mHidden("DopeSheetContextMenu").c_str());
    const bool leftClick = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    // A right click while the left button holds a drag waits: the drag owns keys of the tracks.
    const bool rightClick = ImGui::IsItemClicked(ImGuiMouseButton_Right) && !ImGui::IsMouseDown(ImGuiMouseButton_Left);

    // The keys under the pointer, of rows drawn in this frame only.
    const auto forHoveredKeys = [&](auto&& visit) {
        for (const auto& [row, frame] : mHoveredKeys) {
            const TrackKey& key = mShownTracks[row]->Key();
            visit(KeyRef{key.ItemId, key.AttributeId, frame});
        }
    };
    bool hoveredSelected = false;
    forHoveredKeys([&](const KeyRef& ref) { hoveredSelected = hoveredSelected || mSelectedKeys.contains(ref); });
    const auto selectHovered = [&] {
        if (!hoveredSelected && !io.KeyShift) mDeselectShownKeys();
        forHoveredKeys([&](const KeyRef& ref) {
            if (!io.KeyShift) mSelectedKeys.insert(ref);
            else if (!mSelectedKeys.erase(ref)) mSelectedKeys.insert(ref);
        });
    };

    if (leftClick) {
        sDopeSheetPressed = true;
        mSelectedTracks.clear();
        DeraroModeActive = false;
        for (std::size_t row = 0; row != mShownTracks.size(); ++row)
            if (mRowDrawn[row] && mShownTracks[row]->mRowHovered) mSelectedTracks.insert(mShownTracks[row]->Key());
        const bool keyHovered = !mHoveredKeys.empty();
        selectHovered();
        if (keyHovered) {
            // Prepare a key drag of every selected key of a shown track.
            mCopyOnDrag = io.KeyAlt;
            for (const KeyRef& ref : mSelectedKeys)
                for (AbstractAnimationTrack* track : mShownTracks) {
                    if (!mMatches(ref, *track) || !track->mKeys.contains(ref.Frame)) continue;
                    DragTrack& drag = mDraggedKeys[track->Key()];
                    drag.Track = track;
                    drag.Serial = track->Serial;
                    drag.PressFrames.insert(ref.Frame);
                }
        } else if (mMouse.x >= mLayout.RulerLeft - 1.0f && mMouse.x < mLayout.RulerRight + 1.0f) {
            if (io.KeyCtrl) {
                // One frame for the clock, the key and the selection. The key holds the value of
                // this moment, from before the new frame is applied.
                const int frame = mFrameAt(mMouse.x);
                AnimationPlayerController& player = GetAnimationPlayerController();
                for (std::size_t row = 0; row != mShownTracks.size(); ++row) {
                    AbstractAnimationTrack& track = *mShownTracks[row];
                    if (!mRowDrawn[row] || !track.mRowHovered) continue;
                    player.SetCurrentFrame(frame);
                    player.SetFrameChanged(true);
                    if (Attribute* attribute = track.GetAttribute()) CreateKeyframe(*attribute, frame);
                    mSelectedKeys.insert(KeyRef{track.Key().ItemId, track.Key().AttributeId, frame});
                }
            } else {
                mBoxSelecting = true;
                mSelectionBox = ImVec4{mMouse.x, mMouse.y, mMouse.x, mMouse.y};
                if (!io.KeyShift) mDeselectShownKeys();
            }
        }
    }
    if (rightClick) {
        sDopeSheetPressed = true;
        DeraroModeActive = false;
        selectHovered();
        ImGui::OpenPopup(sContextMenuId);
    }

    const ImVec2 delta = io.MouseDelta;
    if (ImGui::IsMouseDragging(ImGuiMouseButton_Left, -1.0f) && sDopeSheetPressed &&
        delta.x * delta.x + delta.y * delta.y >= 1e-5f)
        mDragStep();

    if (sDopeSheetPressed && (ImGui::IsMouseReleased(ImGuiMouseButton_Left) || ImGui::IsMouseReleased(ImGuiMouseButton_Right)))
        mEndPress();
}

void AnimationEditor::mDragStep() {
    // Every step starts again from the selection of the first step.
    if (!mSelectionAtDragStart) mSelectionAtDragStart = mSelectedKeys;
    const ImVec2 press = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
    if (mBoxSelecting) mBoxStep(press);
    else if (!mDraggedKeys.empty()) mKeyDragStep(ImGui::GetMouseDragDelta(ImGuiMouseButton_Left, -1.0f).x);
}

void AnimationEditor::mBoxStep(const ImVec2& press) {
    mSelectedKeys = *mSelectionAtDragStart;
    ImVec4& box = mSelectionBox;
    (mMouse.x > press.x ? box.z : box.x) = mMouse.x;
    (mMouse.y > press.y ? box.w : box.y) = mMouse.y;
    box.x = std::max(box.x, mLayout.RulerLeft);
    box.z = std::min(box.z, mLayout.RulerRight + 1.0f);
    if (box.y < mLayout.DopeSheetTop) box.y = mLayout.DopeSheetTop + 1.0f;
    if (box.w > mLayout.DopeSheetBottom) box.w = mLayout.DopeSheetBottom - 1.0f;
    // Only keys drawn in this frame: a closed row's keys stay out of the box.
    for (const auto& [ref, point] : mKeyPoints)
        if (point.x >= box.x && point.x < box.z && point.y >= box.y && point.y < box.w) mSelectedKeys.insert(ref);
}

void AnimationEditor::mRestoreDrag(DragTrack& drag, AbstractAnimationTrack& track) {
    for (const auto& [frame, pressFrame] : drag.Placed) {
        auto node = track.mKeys.extract(frame);
        if (!node.empty()) drag.Dragged[pressFrame] = std::move(node.mapped());
    }
    drag.Placed.clear();
    for (auto& [frame, key] : drag.Covered) track.mKeys.try_emplace(frame, std::move(key));
    drag.Covered.clear();
}

void AnimationEditor::mKeyDragStep(float dx) {
    const float ppf = mLayout.Ppf;
    if (!(ppf > 0.0f)) return;
    const auto whole = static_cast<std::int64_t>(std::min(std::round(std::fabs(dx) / ppf), 4.0e9f));
    const std::int64_t offset = dx > 0.0f ? whole : dx < 0.0f ? -whole : 0;
    // The selection of the press without the dragged keys, then the keys where they land: back at
    // offset 0 it is the selection of the press again.
    std::set<KeyRef> selection = *mSelectionAtDragStart;
    for (auto it = mDraggedKeys.begin(); it != mDraggedKeys.end();) {
        const TrackKey& key = it->first;
        DragTrack& drag = it->second;
        AbstractAnimationTrack* track = FindAnimationTrack(key);
        if (!track || track != drag.Track || track->Serial != drag.Serial) {
            // The track vanished (its item deleted, a cache reloaded): the keys it held went with
            // it; what the drag holds goes now.
            it = mDraggedKeys.erase(it);
            continue;
        }
        if (!drag.Started) {
            drag.Started = true;
            for (const int frame : drag.PressFrames) {
                const auto found = track->mKeys.find(frame);
                if (found == track->mKeys.end()) continue;
                if (mCopyOnDrag) drag.Dragged[frame] = found->second->Clone();
                else drag.Dragged[frame] = std::move(track->mKeys.extract(found).mapped());
            }
        } else {
            mRestoreDrag(drag, *track);
        }
        for (const auto& [frame, dragged] : drag.Dragged) selection.erase(KeyRef{key.ItemId, key.AttributeId, frame});
        // Copies at offset 0 would replace their own sources with Smooth clones: none is placed.
        if (!(mCopyOnDrag && offset == 0)) {
            for (auto& [frame, dragged] : drag.Dragged) {
                const int target = static_cast<int>(std::clamp<std::int64_t>(frame + offset, INT32_MIN, INT32_MAX));
                auto covered = track->mKeys.extract(target);
                if (!covered.empty()) drag.Covered[target] = std::move(covered.mapped());
                track->mKeys[target] = std::move(dragged);
                drag.Placed[target] = frame;
            }
            drag.Dragged.clear();
        }
        for (const auto& [target, frame] : drag.Placed) selection.insert(KeyRef{key.ItemId, key.AttributeId, target});
        // Copies left at their sources are selected where they stand.
        for (const auto& [frame, dragged] : drag.Dragged) selection.insert(KeyRef{key.ItemId, key.AttributeId, frame});
        ++it;
    }
    mSelectedKeys = std::move(selection);
    mRaiseFrameChanged();
}

void AnimationEditor::mEndPress() {
    sDopeSheetPressed = false;
    mBoxSelecting = false;
    // The keys placed by the last step stay in their tracks; keys they displaced and clones never
    // placed are destroyed with the drag.
    mDraggedKeys.clear();
    mSelectionAtDragStart.reset();
    mCopyOnDrag = false;
    mHandOverDeraro();
    if (mPendingCommand) {
        std::function<void()> command = std::move(mPendingCommand);
        mPendingCommand = nullptr;
        command();
    }
}

// --- Commands --------------------------------------------------------------------------------------

void AnimationEditor::mCreateKey() {
    // One frame for the whole command, so every key and its selection entry agree.
    const int frame = GetAnimationPlayerController().GetCurrentFrame();
    for (const TrackKey& key : mSelectedTracks) {
        AbstractAnimationTrack* track = FindAnimationTrack(key);
        Attribute* attribute = track ? track->GetAttribute() : nullptr;
        if (!attribute) continue;
        CreateKeyframe(*attribute, frame);
        mSelectedKeys.insert(KeyRef{key.ItemId, key.AttributeId, frame});
    }
}

void AnimationEditor::mResetKeys() {
    for (const KeyRef& ref : mSelectedKeys)
        for (AbstractAnimationTrack* track : mShownTracks)
            if (mMatches(ref, *track)) track->StoreKey(ref.Frame);
}

void AnimationEditor::mDeleteKeys() {
    std::vector<KeyRef> deleted;
    for (const KeyRef& ref : mSelectedKeys)
        for (AbstractAnimationTrack* track : mShownTracks)
            if (mMatches(ref, *track) && track->mKeys.erase(ref.Frame)) deleted.push_back(ref);
    for (const KeyRef& ref : deleted) mSelectedKeys.erase(ref);
}

void AnimationEditor::mSetKeysInterpolation(const KeyModes& modes) {
    for (const KeyRef& ref : mSelectedKeys)
        for (AbstractAnimationTrack* track : mShownTracks) {
            if (!mMatches(ref, *track)) continue;
            const auto found = track->mKeys.find(ref.Frame);
            if (found == track->mKeys.end()) continue;
            if (modes.EaseIn) found->second->mEaseIn = *modes.EaseIn;
            if (modes.EaseOut) found->second->mEaseOut = *modes.EaseOut;
        }
}

void AnimationEditor::mSelectAllKeys() {
    for (AbstractAnimationTrack* track : mShownTracks)
        for (const auto& [frame, key] : track->mKeys)
            mSelectedKeys.insert(KeyRef{track->Key().ItemId, track->Key().AttributeId, frame});
}

void AnimationEditor::mDeselectShownKeys() {
    for (auto it = mSelectedKeys.begin(); it != mSelectedKeys.end();) {
        bool shown = false;
        for (AbstractAnimationTrack* track : mShownTracks)
            if (mMatches(*it, *track) && track->mKeys.contains(it->Frame)) shown = true;
        it = shown ? mSelectedKeys.erase(it) : std::next(it);
    }
}

}  // namespace Plastivox
