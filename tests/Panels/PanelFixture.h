// PanelFixture.h: PanelTest, a headless main window (interface, scene and tools, no GL) driven
// frame by frame with synthetic Qt mouse and key events, and a file-dialog provider that answers
// from a list.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "App.h"
#include "AppWindow.h"
#include "Items/Registry.h"
#include "Items/Undo.h"
#include "Panels/FileDialogs.h"
#include "UserMessages.h"

namespace Plastivox::PanelTesting {

// Answers each dialog with the next entry: a path, or nothing for a cancel. Remembers the
// captions and start directories it was asked with.
class ScriptedDialogs final : public FileDialogProvider {
public:
    std::optional<QString> OpenFileName(const QString& caption, const QString& directory, const QString& filter) override {
        return mNext(caption, directory, filter);
    }
    std::optional<QString> SaveFileName(const QString& caption, const QString& directory, const QString& filter) override {
        return mNext(caption, directory, filter);
    }
    std::deque<std::optional<QString>> Answers;
    std::vector<QString> Captions;
    std::vector<QString> Directories;
    std::vector<QString> Filters;

private:
    std::optional<QString> mNext(const QString& caption, const QString& directory, const QString& filter) {
        Captions.push_back(caption);
        Directories.push_back(directory);
        Filters.push_back(filter);
        if (Answers.empty()) return std::nullopt;
        std::optional<QString> answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
};

class PanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Settings go to a scratch folder, not the user's.
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        static int argc = 1;
        static char name[] = "PanelsTests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new App(argc, argv);
    }

    void SetUp() override {
        // The starter objects and fonts are read relative to the run directory.
        ASSERT_TRUE(QDir::setCurrent(PLASTIVOX_RUN_DIR));
        // Each test starts from the first layout, not the one the previous test left stored.
        QSettings{"VELM", "Plastivox"}.remove("ImGuiIni");
        mWindow = std::make_unique<AppWindow>();
        ASSERT_TRUE(mWindow->InitializeHeadless());
        mWindow->Integration().SetFixedDeltaTime(1.0f / 60.0f);
        auto dialogs = std::make_unique<ScriptedDialogs>();
        Dialogs = dialogs.get();
        FileDialogs::SetProvider(std::move(dialogs));
        UserMessages::Clear();
        Frame();
    }

    void TearDown() override {
        mWindow.reset();
        FileDialogs::SetProvider(nullptr);
        FileDialogs::ClearPending();
        UserMessages::Clear();
        UndoStack.clear();
        RedoStack.clear();
    }

    AppWindow& Window() { return *mWindow; }
    ImGuiContext& Context() { return *mWindow->Integration().Context(); }

    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) mWindow->RunFrame();
    }

    void MoveMouse(ImVec2 position) {
        QMouseEvent event{QEvent::MouseMove, QPointF{position.x, position.y}, Qt::NoButton, Qt::NoButton, Qt::NoModifier};
        QCoreApplication::sendEvent(mWindow.get(), &event);
    }

    // Press and release in separate frames, as a user's click arrives.
    void Click(ImVec2 position) {
        MoveMouse(position);
        Frame();
        QMouseEvent press{QEvent::MouseButtonPress, QPointF{position.x, position.y}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier};
        QCoreApplication::sendEvent(mWindow.get(), &press);
        Frame();
        QMouseEvent release{QEvent::MouseButtonRelease, QPointF{position.x, position.y}, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier};
        QCoreApplication::sendEvent(mWindow.get(), &release);
        Frame();
    }

    void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent press{QEvent::KeyPress, key, modifiers, text};
        QCoreApplication::sendEvent(mWindow.get(), &press);
        Frame();
        QKeyEvent release{QEvent::KeyRelease, key, modifiers, text};
        QCoreApplication::sendEvent(mWindow.get(), &release);
        Frame();
    }

    // A key held down across frames (a modifier during a drag), and its release.
    void HoldKey(int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press{QEvent::KeyPress, key, modifiers};
        QCoreApplication::sendEvent(mWindow.get(), &press);
        Frame();
    }
    void LetGoKey(int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent release{QEvent::KeyRelease, key, modifiers};
        QCoreApplication::sendEvent(mWindow.get(), &release);
        Frame();
    }

    ImGuiWindow* FindWindow(const char* name) { return ImGui::FindWindowByName(name); }

    // The id a widget of that label gets directly inside the window.
    ImGuiID IdInWindow(const char* window, const char* label) {
        ImGuiWindow* found = FindWindow(window);
        return found ? ImHashStr(label, 0, found->ID) : 0;
    }

    // Walks the mouse down the window's middle until ImGui reports the widget hovered; returns
    // where, or nothing when no row of the window hovers it.
    std::optional<ImVec2> FindWidget(const char* window, const char* label, float x = -1.0f) {
        return FindWidgetById(window, IdInWindow(window, label), x);
    }
    std::optional<ImVec2> FindWidgetById(const char* window, ImGuiID id, float x = -1.0f) {
        ImGuiWindow* found = FindWindow(window);
        if (!found || id == 0) return std::nullopt;
        const float column = x >= 0.0f ? found->Pos.x + x : found->Pos.x + found->Size.x * 0.5f;
        for (float y = found->Pos.y + 2.0f; y < found->Pos.y + found->Size.y; y += 3.0f) {
            MoveMouse(ImVec2{column, y});
            Frame();
            if (Context().HoveredId == id) return ImVec2{column, y};
        }
        return std::nullopt;
    }

    // The same along a row at `y` below the window's top, left to right.
    std::optional<ImVec2> FindWidgetInRow(const char* window, ImGuiID id, float y) {
        ImGuiWindow* found = FindWindow(window);
        if (!found || id == 0) return std::nullopt;
        for (float x = found->Pos.x + 2.0f; x < found->Pos.x + found->Size.x; x += 3.0f) {
            MoveMouse(ImVec2{x, found->Pos.y + y});
            Frame();
            if (Context().HoveredId == id) return ImVec2{x, found->Pos.y + y};
        }
        return std::nullopt;
    }

    // Clicks the widget; fails the test when it can't be found.
    bool ClickWidget(const char* window, const char* label) {
        const std::optional<ImVec2> at = FindWidget(window, label);
        EXPECT_TRUE(at) << "no widget \"" << label << "\" in \"" << window << "\"";
        if (!at) return false;
        Click(*at);
        return true;
    }

    ScriptedDialogs* Dialogs = nullptr;

private:
    std::unique_ptr<AppWindow> mWindow;
};

}  // namespace Plastivox::PanelTesting
