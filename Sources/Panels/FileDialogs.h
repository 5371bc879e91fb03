// FileDialogs.h: OpenFileDialog and SaveFileDialog, the file choosers of the menu and the command
// panel; DialogCallback; FileDialogProvider, the replaceable source of the chosen paths.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>

namespace Plastivox {

// Receives the chosen path as UTF-8 text. It runs after the frame that asked for the dialog, so
// it must not hold pointers to items or to the caller's locals: bind item ids and look the
// targets up again.
using DialogCallback = std::function<void(const char* path)>;

// Shows the dialogs. The real one asks Qt's file dialog; tests put in one that answers at once.
class FileDialogProvider {
public:
    virtual ~FileDialogProvider() = default;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> OpenFileName(const QString& caption, const QString& directory,
                                                const QString& filter) = 0;
    virtual std::optional<QString> SaveFileName(const QString& caption, const QString& directory,
                                                const QString& filter) = 0;
};

class QtFileDialogProvider final : public FileDialogProvider {
public:
    std::optional<QString> OpenFileName(const QString& caption, const QString& directory,
                                        const QString& filter) override;
    std::optional<QString> SaveFileName(const QString& caption, const QString& directory,
                                        const QString& filter) override;
};

// A modal dialog must never open inside a frame (the frame would stop half drawn and the dialog's
// own repaints would start another): the two functions only queue the request. The window runs
// the queue once the frame is over, one dialog at a time, with its GL context current.
void OpenFileDialog(DialogCallback callback, const QString& caption, const QString& filter);
void SaveFileDialog(DialogCallback callback, const QString& caption, const QString& filter);

class FileDialogs {
public:
    // Replaces the provider (null: back to Qt's dialogs).
    static void SetProvider(std::unique_ptr<FileDialogProvider> provider);
    // Called whenever a request is queued; the window uses it to schedule RunPending after the
    // frame. Null: nothing is scheduled (tests call RunPending themselves).
    static inline std::function<void()> Schedule;
    // Shows the queued dialogs in order and runs the callbacks of the chosen paths. Requests made
    // by a callback wait for the next run. Re-entrant calls (a dialog's event loop repainting the
    // window) return at once.
    static void RunPending();
    static std::size_t PendingCount() { return mQueue.size(); }
    static void ClearPending() { mQueue.clear(); }

private:
    struct Request {
        bool Save = false;
        DialogCallback Callback;
        QString Caption;
        QString Filter;
    };
    friend void OpenFileDialog(DialogCallback, const QString&, const QString&);
    friend void SaveFileDialog(DialogCallback, const QString&, const QString&);
    static void mQueueRequest(Request request);
    static void mRun(Request& request);

    static inline std::deque<Request> mQueue;
    static inline std::unique_ptr<FileDialogProvider> mProvider;
    static inline bool mRunning = false;
};

}  // namespace Plastivox
