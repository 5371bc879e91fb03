/*
 * Gives the shell tests a disposable place to run the real program and a way to close it from
 * outside. The constructor fills a temporary data folder from the build's run directory,
 * Environment points settings and runtime files at further temporary folders, and Run starts the
 * program there and collects exit code and output. A test usually passes the result of Environment
 * to Run, changed as it needs, and calls SendCloseRequest from the callback.
 */
#include "ShellProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace Plastivox::Test {

namespace {

// Copies only the files directly inside the folder, not its subfolders. An empty filter list lets
// every file through.
void CopyFolder(const QString& from, const QString& to, const QStringList& filters = {}) {
    QDir().mkpath(to);
    const QDir source{from};
    for (const QString& name : source.entryList(filters, QDir::Files)) QFile::copy(from + "/" + name, to + "/" + name);
}

}  // namespace

ShellSandbox::ShellSandbox() {
    CopyFolder(PLASTIVOX_RUN_DIR "/Fonts", mData.path() + "/Fonts");
    // Start-up reads only the thumbnails; the starter meshes (some hundred megabytes) are read
    // when the menu adds one.
    CopyFolder(PLASTIVOX_RUN_DIR "/ContentObjects", mData.path() + "/ContentObjects", {"*.png"});
    CopyFolder(PLASTIVOX_RUN_DIR "/Textures", mData.path() + "/Textures");
    // The XDG rules want the runtime directory to be accessible to its owner alone.
    QFile::setPermissions(mRuntime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QProcessEnvironment ShellSandbox::Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", mConfig.path());
    environment.insert("XDG_RUNTIME_DIR", mRuntime.path());
    // Qt, Mesa and D-Bus keep allocations until exit; the exit code is what is tested.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    return environment;
}

// A program that does not start within 30 seconds gives the default result: not finished, exit
// code -1. The callback blocks this function, so timeoutMs counts only from the moment it returns.
ShellRun ShellSandbox::Run(const std::function<void()>& whileRunning, const QProcessEnvironment& environment,
                           int timeoutMs) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(mData.path());
    process.setProcessEnvironment(environment);
    process.start(PLASTIVOX_RUN_DIR "/plastivox", QStringList{});
    ShellRun run;
    if (!process.waitForStarted(30'000)) return run;
    if (whileRunning) whileRunning();
    run.Finished = process.waitForFinished(timeoutMs);
    if (!run.Finished) {
        process.kill();
        process.waitForFinished(5'000);
    }
    // A crashed or killed process has no exit code of its own and is reported as -1.
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Output = process.readAll().toStdString();
    return run;
}

// Blocks until the helper ends. The helper returns 0 only after it has sent the message, so a
// timeout or an unopened display gives false.
bool SendCloseRequest(double timeoutSeconds) {
    return QProcess::execute(PLASTIVOX_CLOSE_REQUEST, {"Plastivox", QString::number(timeoutSeconds)}) == 0;
}

}  // namespace Plastivox::Test
