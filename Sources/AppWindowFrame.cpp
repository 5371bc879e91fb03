// AppWindowFrame.cpp: the frame of AppWindow (paintGL and its steps).
#include "AppWindow.h"

#include <epoxy/gl.h>

#include <algorithm>

#include <QCursor>
#include <imgui.h>
#include <imgui_internal.h>

#include "Animation/AnimationEditor.h"
#include "Animation/ApplyAnimationFrame.h"
#include "Core/GLContext.h"
#include "InputState.h"
#include "Items/Registry.h"
#include "Items/Undo.h"
#include "Panels/AttributeEditor.h"
#include "Panels/CommandPanel.h"
#include "Panels/DeraroToolbox.h"
#include "Panels/ItemList.h"
#include "Panels/MainMenu.h"
#include "Panels/PlaybackControl.h"
#include "Panels/Toolbox.h"
#include "ShortcutTable.h"
#include "Tools/DeraroTool.h"
#include "Tools/ToolManager.h"
#include "UiFontSet.h"
#include "UserMessages.h"
#include "Viewport.h"
#include "ViewportRegion.h"

namespace Plastivox {

namespace {

// The swap does not wait for the display on every platform (not under Xvfb): frames are held
// to this period so an idle window does not spin a core.
constexpr std::chrono::microseconds FramePeriod{16'667};

// First layout of a panel, from the display size; a stored layout wins.
void PlaceFirst(float x, float y, float width, float height) {
    // Both calls apply to the next window begun, so PlaceFirst must come directly before the
    // panel's Begin.
    ImGui::SetNextWindowPos(ImVec2{x, y}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2{width, height}, ImGuiCond_FirstUseEver);
}

}  // namespace

void AppWindow::paintGL() {
    // Qt still paints after a failed initializeGL and after the context went away.
    if (!mInitialized || mTornDown) return;
    RunFrame();
}

void AppWindow::RunFrame() {
    // Repeated from paintGL because headless callers run frames directly.
    if (!mInitialized || mTornDown) return;
    const bool withGL = mImGuiContext.HasRenderer() && GLContext::IsCurrent();
    mFrameBegan = std::chrono::steady_clock::now();
    ++mFrameCount;

    mImGuiContext.NewFrame();
    // Read after NewFrame, which is where ImGui works out whether a text field wants the keyboard.
    mTextInputActive = mImGuiIO->WantTextInput;

    mDrawViewport();
    mDrawOutliner();
    mDrawCommandPanel();
    mDrawAttributeEditor();
    mDrawToolbox();
    mDrawDeraroToolbox();
    mDrawAnimationEditor();
    mDrawPlaybackControl();
    UserMessages::Draw();
    // Follows the panels because widgets choose the cursor shape while they are being drawn.
    mUpdateCursor();

    // Interface triangles have no fixed winding or depth and are clipped by scissor rectangles.
    // The state is put back afterwards to what mInitializeCommon set, which the viewport's drawing
    // starts from.
    if (withGL) {
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_SCISSOR_TEST);
    }
    mImGuiContext.DrawFrame();
    if (withGL) {
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    }

    // The old viewport's image is in the draw lists drawn above; only now may it go.
    mRunPendingSceneReplacement();
    // Shortcuts act on the scene after any replacement, and come before the change test so that an
    // edit they flag is handled in this frame.
    mHandleShortcuts();
    ApplyAnimationFrame();
    // Interface, shortcuts and animation share this one flag, so the viewport is redrawn at most
    // once a frame and not at all when nothing changed. The interface has been drawn by now, so
    // the new image shows in the next frame.
    if (SceneChanged) {
        Registry::ProcessChanges();
        if (withGL && MainViewport) MainViewport->Draw();
        SceneChanged = false;
    }

    // Cleared at the end of every frame so that one key press triggers its shortcut once.
    LastKeyPress.reset();
    LastKeyRelease.reset();
    LastKeyPressDuringTextInput = false;
    // Headless frames schedule nothing; their caller decides when the next one runs.
    if (withGL) mScheduleNextFrame();
}

void AppWindow::mScheduleNextFrame() {
    // Measured from the start of the frame, so its own work counts towards the period. After 5 ms
    // of work 11.667 ms remain, cut to an 11 ms wait; a remainder below 1 ms is raised to 1.
    const auto elapsed = std::chrono::steady_clock::now() - mFrameBegan;
    if (elapsed >= FramePeriod) {
        update();
        return;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(FramePeriod - elapsed);
    mFrameTimer.start(int(std::max<std::chrono::milliseconds::rep>(1, wait.count())));
}

void AppWindow::mDrawViewport() {
    MainMenu::Draw(*this);
    // The dock host of a docking build: a background window under the menu bar holding the region.
    const ImGuiViewport* main = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(main->WorkPos);
    ImGui::SetNextWindowSize(main->WorkSize);
    // The two style values are meant for this window alone and are popped right after Begin,
    // before the region draws its contents. NoBringToFrontOnFocus keeps a click in the viewport
    // from covering the panels.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2{0.0f, 0.0f});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus;
    const bool visible = ImGui::Begin("Main Viewport", nullptr, flags);
    ImGui::PopStyleVar(2);
    if (visible && mViewportRegion) (*mViewportRegion)("Viewport", Vector2{0.0f, 0.0f});
    // ImGui requires End even when Begin returned false, so only the contents are conditional.
    ImGui::End();
}

void AppWindow::mDrawOutliner() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    PlaceFirst(8.0f, 40.0f, 320.0f, std::max(320.0f, display.y * 0.42f));
    ImGui::SetNextWindowSizeConstraints(ImVec2{320.0f, 320.0f}, ImVec2{FLT_MAX, FLT_MAX});
    // Taken before Begin, so the id does not come from the Outliner window's own id stack.
    const ImGuiID id = ImGui::GetID("Outliner");
    if (ImGui::Begin("Outliner") && mItemList) (*mItemList)(id, ImVec2{0.0f, 0.0f});
    ImGui::End();
}

void AppWindow::mDrawCommandPanel() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Repeats the Outliner's first position and height plus a gap of 8, so the two must change
    // together. A display height of 1000 gives 40 + 420 + 8 = 468; at 700 the minimum of 320
    // applies and gives 368.
    const float top = 40.0f + std::max(320.0f, display.y * 0.42f) + 8.0f;
    PlaceFirst(8.0f, top, 160.0f, 320.0f);
    CommandPanel::Draw(*this);
}

void AppWindow::mDrawAttributeEditor() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The offset of 328 is the width of 320 plus a margin of 8 at the right edge.
    PlaceFirst(display.x - 328.0f, 40.0f, 320.0f, std::max(320.0f, display.y * 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2{320.0f, 320.0f}, ImVec2{FLT_MAX, FLT_MAX});
    ImGui::Begin("Attribute Editor");
    AttributeEditor::Draw();
    ImGui::End();
}

void AppWindow::mDrawToolbox() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    PlaceFirst(display.x * 0.5f - 130.0f, 28.0f, 260.0f, 64.0f);
    Toolbox::Draw();
}

void AppWindow::mDrawDeraroToolbox() {
    // Not begun at all under another tool, so it keeps its stored layout.
    if (!dynamic_cast<DeraroTool*>(GetActiveTool())) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // First placed under the toolbox (drawn before it in the frame), not over its buttons.
    float top = 80.0f;
    // The toolbox is looked up by its window name; at y = 28 with a height of 64 it gives a top of
    // 100. The value 80 serves when no such window exists yet.
    if (const ImGuiWindow* toolbox = ImGui::FindWindowByName("Toolbox")) top = toolbox->Pos.y + toolbox->Size.y + 8.0f;
    PlaceFirst(display.x * 0.5f - 130.0f, top, 260.0f, 64.0f);
    DeraroToolbox::Draw();
}

void AppWindow::mDrawAnimationEditor() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float height = 320.0f;
    // The 680 leaves 340 on each side for the panels there: a display width of 1920 gives 1240,
    // from x = 340 to 1580. Below 1320 the minimum of 640 takes over.
    const float width = std::max(640.0f, display.x - 680.0f);
    PlaceFirst(340.0f, display.y - height - 8.0f, width, height);
    ImGui::SetNextWindowSizeConstraints(ImVec2{640.0f, 320.0f}, ImVec2{FLT_MAX, FLT_MAX});
    const ImGuiID id = ImGui::GetID("Animation Editor");
    if (ImGui::Begin("Animation Editor", nullptr, ImGuiWindowFlags_MenuBar) && mAnimationEditor)
        mAnimationEditor->Draw(id, ImVec2{0.0f, 0.0f});
    ImGui::End();
}

void AppWindow::mDrawPlaybackControl() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Sits just above the animation editor's first place: on a display 1080 high it spans y = 680
    // to 744, and the editor starts at 752.
    PlaceFirst(340.0f, display.y - 320.0f - 8.0f - 72.0f, 300.0f, 64.0f);
    PlaybackControl::Draw();
}

void AppWindow::mUpdateCursor() {
    // Shapes without a case of their own end up as the arrow.
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (ImGui::GetMouseCursor()) {
        case ImGuiMouseCursor_TextInput: shape = Qt::IBeamCursor; break;
        case ImGuiMouseCursor_ResizeAll: shape = Qt::SizeAllCursor; break;
        case ImGuiMouseCursor_ResizeNS: shape = Qt::SizeVerCursor; break;
        case ImGuiMouseCursor_ResizeEW: shape = Qt::SizeHorCursor; break;
        case ImGuiMouseCursor_ResizeNESW: shape = Qt::SizeBDiagCursor; break;
        case ImGuiMouseCursor_ResizeNWSE: shape = Qt::SizeFDiagCursor; break;
        case ImGuiMouseCursor_Hand: shape = Qt::OpenHandCursor; break;
        case ImGuiMouseCursor_None: shape = Qt::BlankCursor; break;
        default: break;
    }
    // Set only on a change, so an unmoving pointer does not cost a window-system call every frame.
    if (cursor().shape() != shape) setCursor(QCursor{shape});
}

void AppWindow::mHandleShortcuts() {
    if (!LastKeyPress) return;
    // The flag recorded with the key press is passed along, so the table can tell typing in a text
    // field from a command.
    switch (ShortcutTable::Find(*LastKeyPress, LastKeyPressDuringTextInput)) {
        case Shortcut::Undo: Undo(); break;
        case Shortcut::Redo: Redo(); break;
        case Shortcut::FrameAll:
            if (MainViewport) MainViewport->FrameSelection(false);
            break;
        case Shortcut::FrameSelection:
            if (MainViewport) MainViewport->FrameSelection(true);
            break;
        case Shortcut::None: break;
    }
}

}  // namespace Plastivox
