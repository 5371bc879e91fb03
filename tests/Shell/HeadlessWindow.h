// HeadlessWindow.h: a fixture with its own App and an AppWindow initialised without GL (the
// offscreen platform), so that frames and input run without a display.
#pragma once

#include <memory>

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <imgui.h>

#include "App.h"
#include "AppWindow.h"

namespace Plastivox::Test {

class HeadlessWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", mConfig.path().toUtf8());
        static int argc = 1;
        static char name[] = "ShellTests";
        static char* argv[] = {name, nullptr};
        Application = std::make_unique<App>(argc, argv);
        Window = std::make_unique<AppWindow>();
        Window->SetDataDirectory(PLASTIVOX_RUN_DIR "/");
        Window->resize(1280, 720);
        ASSERT_TRUE(Window->InitializeHeadless());
        Window->Integration().SetFixedDeltaTime(1.0f / 60.0f);
    }
    void TearDown() override {
        Window.reset();
        Application.reset();
    }

    void Frame() { Window->RunFrame(); }
    ImGuiIO& IO() {
        ImGui::SetCurrentContext(Window->Integration().Context());
        return ImGui::GetIO();
    }
    void Send(QEvent& event) { QCoreApplication::sendEvent(Window.get(), &event); }

    std::unique_ptr<App> Application;
    std::unique_ptr<AppWindow> Window;

private:
    QTemporaryDir mConfig;
};

}  // namespace Plastivox::Test
