// ShellProcess.h: RunPlastivox, which runs the program in a fresh copy of its data folder and
// reports how it ended.
#pragma once

#include <functional>
#include <string>

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace Plastivox::Test {

struct ShellRun {
    int ExitCode = -1;
    bool Finished = false;  // false: it had to be killed
    std::string Output;     // standard output and error
};

// A temporary data folder (Fonts/ and ContentObjects/ copied from the build's run directory)
// and a settings folder of its own.
class ShellSandbox {
public:
    ShellSandbox();
    QString DataDirectory() const { return mData.path(); }
    QString ConfigDirectory() const { return mConfig.path(); }
    // The stored settings file of the program (may not exist yet).
    QString SettingsFile() const { return mConfig.path() + "/VELM/Plastivox.conf"; }
    QProcessEnvironment Environment() const;

    // Starts the program in the data folder; `whileRunning` runs once it started (close it
    // from there); waits at most `timeoutMs` for it to end.
    ShellRun Run(const std::function<void()>& whileRunning, const QProcessEnvironment& environment,
                 int timeoutMs = 90'000) const;

private:
    QTemporaryDir mData;
    QTemporaryDir mConfig;
    QTemporaryDir mRuntime;
};

// Sends a window-manager close request to the window titled "Plastivox" (waits for it to map).
bool SendCloseRequest(double timeoutSeconds = 60.0);

}  // namespace Plastivox::Test
