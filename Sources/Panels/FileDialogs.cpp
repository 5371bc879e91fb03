/*
 * Queues file dialogs during a frame and shows them later, when RunPending is called.
 * OpenFileDialog and SaveFileDialog differ only in the Save flag of the request, which selects the
 * provider call and the settings key in mRun. A chosen path is remembered first and then passed to
 * the callback.
 */
#include "Panels/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QSettings>

#include "Settings.h"

namespace Plastivox {

namespace {

const char* const OpenDirectoryKey = "OpenFileDialogDirectory";
const char* const SaveDirectoryKey = "SaveFileDialogDirectory";

// Qt returns a null string when the user cancels, which becomes nullopt here.
std::optional<QString> Chosen(const QString& result) {
    if (result.isNull()) return std::nullopt;
    return result;
}

}  // namespace

std::optional<QString> QtFileDialogProvider::OpenFileName(const QString& caption, const QString& directory,
                                                          const QString& filter) {
    return Chosen(QFileDialog::getOpenFileName(nullptr, caption, directory, filter));
}

std::optional<QString> QtFileDialogProvider::SaveFileName(const QString& caption, const QString& directory,
                                                          const QString& filter) {
    return Chosen(QFileDialog::getSaveFileName(nullptr, caption, directory, filter));
}

void OpenFileDialog(DialogCallback callback, const QString& caption, const QString& filter) {
    FileDialogs::mQueueRequest({false, std::move(callback), caption, filter});
}

void SaveFileDialog(DialogCallback callback, const QString& caption, const QString& filter) {
    FileDialogs::mQueueRequest({true, std::move(callback), caption, filter});
}

void FileDialogs::SetProvider(std::unique_ptr<FileDialogProvider> provider) { mProvider = std::move(provider); }

void FileDialogs::mQueueRequest(Request request) {
    // The request is in the queue before Schedule runs, so whatever Schedule triggers already
    // finds it.
    mQueue.push_back(std::move(request));
    if (Schedule) Schedule();
}

void FileDialogs::RunPending() {
    if (mRunning) return;
    mRunning = true;
    // Only the requests present now: one queued by a callback is scheduled again by its own
    // request and waits for that run.
    std::size_t count = mQueue.size();
    // With two requests queued, a third added by the first callback stays for later, as count
    // started at 2. The empty test covers a callback that calls ClearPending.
    while (count-- > 0 && !mQueue.empty()) {
        Request request = std::move(mQueue.front());
        // Taken out before it runs, so the callback may change the queue freely.
        mQueue.pop_front();
        mRun(request);
    }
    mRunning = false;
}

void FileDialogs::mRun(Request& request) {
    if (!mProvider) mProvider = std::make_unique<QtFileDialogProvider>();
    const char* key = request.Save ? SaveDirectoryKey : OpenDirectoryKey;
    const QString directory = Settings ? Settings->value(key).toString() : QString{};
    const std::optional<QString> chosen = request.Save
                                              ? mProvider->SaveFileName(request.Caption, directory, request.Filter)
                                              : mProvider->OpenFileName(request.Caption, directory, request.Filter);
    if (!chosen) return;  // cancelled: the remembered path stays
    // The whole file path is stored, not just its directory; given such a path, Qt opens the
    // directory and preselects the file.
    if (Settings) Settings->setValue(key, QDir{}.absoluteFilePath(*chosen));
    // The callback's pointer refers to this local string and is valid only during the call.
    const std::string path = chosen->toStdString();
    if (request.Callback) request.Callback(path.c_str());
}

}  // namespace Plastivox
