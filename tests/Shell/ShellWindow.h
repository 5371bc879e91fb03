// ShellWindow.h: a fixture with its own App and a shown AppWindow in a copy of the data folder,
// with helpers that run frames and read the window back.
#pragma once

#include <chrono>
#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <gtest/gtest.h>
#include <imgui.h>

#include "App.h"
#include "AppWindow.h"
#include "ShellProcess.h"
#include "Support/WaitUntil.h"

namespace Plastivox::Test {

class ShellWindowTest : public ::testing::Test {
protected:
    // Set before SetUp to change the environment the application starts in.
    virtual void PrepareSandbox(ShellSandbox&) {}

    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", mSandbox.ConfigDirectory().toUtf8());
        PrepareSandbox(mSandbox);
        mPreviousDirectory = QDir::currentPath();
        QDir::setCurrent(mSandbox.DataDirectory());
        static int argc = 1;
        static char name[] = "ShellGLTests";
        static char* argv[] = {name, nullptr};
        Application = std::make_unique<App>(argc, argv);
        Window = std::make_unique<AppWindow>();
        Window->show();
        ASSERT_TRUE(WaitUntil([&] { return Window->IsInitialized() && Window->FrameCount() >= 2; }));
    }
    void TearDown() override {
        Window.reset();
        Application.reset();
        QDir::setCurrent(mPreviousDirectory);
    }

    template <class Condition>
    static bool WaitUntil(Condition&& condition, int timeoutMs = 30'000) {
        return ::Plastivox::Test::WaitUntil(std::forward<Condition>(condition), timeoutMs);
    }
    // Lets the window paint n more frames of its own.
    bool Frames(int n) {
        const std::uint64_t target = Window->FrameCount() + std::uint64_t(n);
        return WaitUntil([&] { return Window->FrameCount() >= target; });
    }
    void Send(QEvent& event) { QCoreApplication::sendEvent(Window.get(), &event); }
    ImGuiIO& IO() {
        ImGui::SetCurrentContext(Window->Integration().Context());
        return ImGui::GetIO();
    }

    ShellSandbox mSandbox;
    std::unique_ptr<App> Application;
    std::unique_ptr<AppWindow> Window;

private:
    QString mPreviousDirectory;
};

}  // namespace Plastivox::Test
