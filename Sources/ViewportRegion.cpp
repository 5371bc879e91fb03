/*
 * Shows the viewport's image in an ImGui child window and turns the mouse over it into tool
 * signals or camera moves. Each frame, operator() fits the viewport to the free space through
 * UpdateSize, draws the image, lays an invisible button over it and passes the gathered input to
 * Dispatch. A press settles who gets the drag: a MousePress slot that sets mHandled receives the
 * drag and release signals, otherwise the camera navigates. mPressed, mHandled and the viewport's
 * mNavigating carry that choice from frame to frame until the release.
 */
#include "ViewportRegion.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>
#include <imgui.h>

#include "InputState.h"
#include "Items/CameraItem.h"
#include "Items/Registry.h"
#include "Viewport.h"

namespace Plastivox {

namespace {

// Compares the squared length, so the threshold is about 0.003 pixels; a NaN delta counts as no
// movement.
bool Moved(const Vector2& delta) { return delta.x * delta.x + delta.y * delta.y >= 1.0e-5f; }

bool RectsEqual(const Range2D& a, const Range2D& b) {
    return Math::FuzzyEqual(a.Min, b.Min) && Math::FuzzyEqual(a.Max, b.Max);
}

// Window-space depth of the world origin: the pivot of a camera drag lies at that depth under
// the cursor.
float OriginDepth(const CameraItem& camera, float fallback) {
    // The division by w gives -1 to 1, mapped here to 0 to 1: 0.5 becomes 0.75. An origin in the
    // camera's own plane has w = 0, and the non-finite result yields the fallback.
    const Vector4 clip = Math::Multiply(camera.ProjectionMatrix() * camera.CameraMatrix(), Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    const float depth = (clip.z / clip.w + 1.0f) / 2.0f;
    return std::isfinite(depth) ? depth : fallback;
}

}  // namespace

bool ViewportRegion::UpdateSize(const Vector2& available) {
    if (!mViewport) return false;
    // Under a pixel there is no image to show and no finite aspect ratio to give the camera.
    if (!(available.x >= 1.0f) || !(available.y >= 1.0f)) return false;
    const Range2D rect{Vector2{0.0f}, available};
    mRegionRect = rect;
    if (!RectsEqual(mViewport->mViewportRect, rect)) {
        mViewport->Resize(rect);
        // Read after Resize: it may have grown the allocation.
        const Vector2 allocation = mViewport->mTextureRect.Size();
        // Only this corner of the texture holds the current frame. With 500 x 800 drawn in a 1000
        // x 800 allocation the scale is (0.5, 1).
        const Vector2 drawn = mViewport->mViewportRect.Size();
        mImageScale = Vector2{allocation.x > 0.0f ? std::min(1.0f, drawn.x / allocation.x) : 1.0f,
                              allocation.y > 0.0f ? std::min(1.0f, drawn.y / allocation.y) : 1.0f};
    }
    return true;
}

void ViewportRegion::Dispatch(const ViewportRegionInput& input) {
    if (!mViewport) return;
    const Vector2 position = input.MousePosition - input.Origin;

    // Tested before the press below, so the tool hears a move before the press of the same frame,
    // and no hover moves while a button is held.
    if (!mPressed && input.Hovered) {
        if (input.Wheel != 0.0f) {
            MouseWheel.Emit(MouseInfo{0, position, Vector2{0.0f}, Vector2{0.0f}, Vector2{0.0f}, input.Wheel});
            // One wheel step up gives -10, which shortens the orbit distance by 10 percent: 12.5
            // becomes 11.25.
            mViewport->Zoom(input.Wheel * -10.0f);
        }
        if (Moved(input.MouseDelta)) {
            MouseMove.Emit(MouseInfo{0, position, input.MouseDelta});
            SceneChanged = true;
        }
    }

    // Runs before the press handling, so an Alt press stored this frame already counts. The
    // release of any key ends it, and wins if both are stored.
    if (input.KeyPressStored) AltNavigation = input.KeyPressAlt;
    if (input.KeyReleaseStored) AltNavigation = false;

    if (input.Clicked >= 1 && input.Clicked <= 3) {
        mPressed = true;
        if (!AltNavigation) {
            MousePress.Emit(MouseInfo{input.Clicked, position}, mHandled);
            SceneChanged = true;
        }
        if (!mHandled) {
            mViewport->mNavigating = true;
            // Unproject also keeps this depth in mLastDepth. Pan passes no depth of its own, so
            // its points stay on the pivot's plane.
            if (CameraItem* camera = mViewport->mCamera)
                mViewport->mPivot = mViewport->Unproject(position, OriginDepth(*camera, mViewport->mLastDepth));
        }
    }

    if (input.Dragging >= 1 && input.Dragging <= 3 && mPressed && Moved(input.MouseDelta)) {
        const int b = input.Dragging - 1;
        if (mHandled) {
            // The click position is made relative to the image; the drag delta is a difference and
            // needs no offset.
            MouseDrag.Emit(MouseInfo{input.Dragging, position, input.MouseDelta, input.ClickPosition[b] - input.Origin,
                                     input.DragDelta[b]});
            SceneChanged = true;
        } else if (AltNavigation || mViewport->mNavigating) {
            // Orbit and Zoom take this frame's movement, Pan the cursor position, which it
            // compares with mPivot. Dragging 10 pixels down zooms out by 10 percent.
            switch (input.Dragging) {
                case 1: mViewport->Orbit(input.MouseDelta); break;
                case 2: mViewport->Zoom(input.MouseDelta.y); break;
                case 3: mViewport->Pan(position); break;
                default: break;
            }
        }
    }

    // mPressed admits a release outside the image but ignores one whose press began elsewhere.
    if (input.Released >= 1 && input.Released <= 3 && mPressed) {
        mPressed = false;
        mHandled = false;
        if (mViewport->mNavigating) {
            mViewport->mNavigating = false;
        } else {
            MouseRelease.Emit(MouseInfo{input.Released, position});
            MouseMove.Emit(MouseInfo{0, position});
            SceneChanged = true;
        }
    }
}

void ViewportRegion::operator()(const char* id, const Vector2& size) {
    const bool visible = ImGui::BeginChild(id, ImVec2{size.x, size.y}, true, ImGuiWindowFlags_NoScrollbar);
    if (visible && mViewport) {
        mDrawList = ImGui::GetWindowDrawList();
        const ImVec2 windowPosition = ImGui::GetWindowPos();
        mWindowPosition = Vector2{windowPosition.x, windowPosition.y};
        const ImVec2 cursor = ImGui::GetCursorScreenPos();
        const Vector2 origin{cursor.x, cursor.y};
        const ImVec2 available = ImGui::GetContentRegionAvail();
        if (UpdateSize(Vector2{available.x, available.y})) {
            const Vector2 drawn = mViewport->mViewportRect.Size();
            // ImTextureID is always a GL texture name. The texture's first row is the bottom of
            // the image.
            const auto texture = reinterpret_cast<ImTextureID>(std::uintptr_t(mViewport->mOutputTexture.Id()));
            // The corners are given bottom-left then top-right, which turns the image upright.
            if (texture)
                mDrawList->AddImage(texture, ImVec2{origin.x, origin.y + drawn.y}, ImVec2{origin.x + drawn.x, origin.y},
                                    ImVec2{0.0f, 0.0f}, ImVec2{mImageScale.x, mImageScale.y});
            const std::string label = fmt::format("ViewportRegion##{:X}", ImGui::GetID(id));
            // The hover and click queries below refer to the last item, so no other item may come
            // between.
            ImGui::InvisibleButton(label.c_str(), ImVec2{drawn.x, drawn.y},
                                   ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                                       ImGuiButtonFlags_MouseButtonMiddle);
            const ImGuiIO& io = ImGui::GetIO();
            ViewportRegionInput input;
            input.Origin = origin;
            input.MousePosition = Vector2{io.MousePos.x, io.MousePos.y};
            input.MouseDelta = Vector2{io.MouseDelta.x, io.MouseDelta.y};
            input.Wheel = io.MouseWheel;
            input.Hovered = ImGui::IsItemHovered();
            // When several buttons qualify, the lowest number wins. Dragging and releases are read
            // for the whole interface, hence the mPressed tests in Dispatch.
            for (int b = 0; b < 3; ++b) {
                if (!input.Clicked && ImGui::IsItemClicked(b)) input.Clicked = b + 1;
                if (!input.Dragging && ImGui::IsMouseDragging(b)) input.Dragging = b + 1;
                if (!input.Released && ImGui::IsMouseReleased(b)) input.Released = b + 1;
                input.ClickPosition[b] = Vector2{io.MouseClickedPos[b].x, io.MouseClickedPos[b].y};
                const ImVec2 drag = ImGui::GetMouseDragDelta(b);
                input.DragDelta[b] = Vector2{drag.x, drag.y};
            }
            input.KeyPressStored = LastKeyPress.has_value();
            input.KeyPressAlt = LastKeyPress && (LastKeyPress->modifiers() & Qt::AltModifier);
            input.KeyReleaseStored = LastKeyRelease.has_value();
            Dispatch(input);
        }
    }
    mDrawList = nullptr;
    mWindowPosition = Vector2{0.0f};
    // ImGui requires this call even when BeginChild returned false.
    ImGui::EndChild();
}

}  // namespace Plastivox
