// ExecutableGLTest.cpp: the program as a user starts it, under the test display: closing,
// the stored layout and the exit codes of a failed start-up.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

#include "ShellProcess.h"

namespace Plastivox::Test {
namespace {

// Runs the program as a process of its own in a sandbox and judges it from outside, by its exit
// code, its output and the settings file it leaves. A run meant to succeed is ended by a close
// request, while a run meant to fail gets no action and must end by itself. Settings are written
// before a run and read after it.
const char* const Panels[] = {"Outliner", "Command Panel", "Attribute Editor", "Toolbox", "Animation Editor",
                              "Animation Playback Control"};

QString StoredLayout(const ShellSandbox& sandbox) {
    QSettings settings{sandbox.SettingsFile(), QSettings::IniFormat};
    return settings.value("ImGuiIni").toString();
}

class ExecutableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt keeps references to argc and argv, so they must outlive the application object; it is
        // created only if none exists, since Qt allows one at a time.
        static int argc = 1;
        static char name[] = "ShellGLTests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) mApplication = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Declared first and so destroyed last, after the sandbox.
    std::unique_ptr<QCoreApplication> mApplication;
    ShellSandbox mSandbox;
};

TEST_F(ExecutableTest, CloseRequestExitsZeroAndStoresEveryPanel) {
    // Tells a close request that could not be sent from a program that ignored it.
    bool sent = false;
    const ShellRun run = mSandbox.Run([&] { sent = SendCloseRequest(); }, mSandbox.Environment());
    ASSERT_TRUE(sent);
    ASSERT_TRUE(run.Finished) << run.Output;
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    const QString layout = StoredLayout(mSandbox);
    for (const char* panel : Panels) EXPECT_TRUE(layout.contains(QString{"[Window]["} + panel + "]")) << panel;
}

TEST_F(ExecutableTest, StoredLayoutComesBackUnchanged) {
    {
        QSettings settings{mSandbox.SettingsFile(), QSettings::IniFormat};
        settings.setValue("ImGuiIni", "[Window][Outliner]\nPos=400,300\nSize=333,444\nCollapsed=0\n\n");
    }
    const ShellRun run = mSandbox.Run([] { SendCloseRequest(); }, mSandbox.Environment());
    ASSERT_TRUE(run.Finished) << run.Output;
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_TRUE(StoredLayout(mSandbox).contains("[Window][Outliner]\nPos=400,300\nSize=333,444\n"))
        << StoredLayout(mSandbox).toStdString();
}

TEST_F(ExecutableTest, OldOpenGLExitsOneWithTheMessage) {
    // A copy, so the override reaches this run alone.
    QProcessEnvironment environment = mSandbox.Environment();
    environment.insert("MESA_GL_VERSION_OVERRIDE", "4.5");
    const ShellRun run = mSandbox.Run(nullptr, environment);
    ASSERT_TRUE(run.Finished) << run.Output;
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    EXPECT_NE(run.Output.find("OpenGL 4.6 is required"), std::string::npos) << run.Output;
}

TEST_F(ExecutableTest, MissingThumbnailExitsTwoNamingIt) {
    // Had the file not been there, the run would prove nothing about removing it.
    ASSERT_TRUE(QFile::remove(mSandbox.DataDirectory() + "/ContentObjects/RoundCube.png"));
    const ShellRun run = mSandbox.Run(nullptr, mSandbox.Environment());
    ASSERT_TRUE(run.Finished) << run.Output;
    EXPECT_EQ(run.ExitCode, 2) << run.Output;
    EXPECT_NE(run.Output.find("ContentObjects/RoundCube.png"), std::string::npos) << run.Output;
}

}  // namespace
}  // namespace Plastivox::Test
