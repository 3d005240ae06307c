#pragma once

#include <list>
#include <map>
#include <mutex>

#include <wx/string.h>

#include "core/ui/LogLines.h"
#include "core/ui/NotificationsWindow.h"

class InterfaceManager;
class Job;
class LogWindow;

// Writes the lines, progress and texts of each operation to the operation's
// live log window, and queues the notifications of ended operations.
//
// Each job has at most one log window, found by the job's title and reused
// by the job's next operation. The per-job calls may be made on any thread:
// the window is looked up under the Logger's lock and the call is passed on
// to it at once, on the calling thread; the window itself saves the line and
// hands the visible change to the GUI thread in order. A per-job call for a
// job without a window does nothing. Windows are made on the GUI thread only.
//
// The windows belong to the InterfaceManager: once it is gone (or a window
// has been destroyed) the Logger forgets them, and later calls do nothing.
class Logger {
public:
    Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    static Logger* instance;

    // The job's window, retitled and cleared when it exists, otherwise made
    // through the InterfaceManager (on the GUI thread: called on another
    // thread, the making is handed over and waited for). With `show` the
    // window is shown and raised. nullptr without a job, without an
    // InterfaceManager or when no window could be made.
    LogWindow* OpenLogDialog(const Job* job, const wxString& title, bool show);
    // True when the job has a window that is still alive.
    bool HasLogDialog(const Job* job);

    void Log(const wxString& message, const Job* job);
    void Log(const wxString& message, const Job& job) { Log(message, &job); }
    void SetTaskText(const wxString& message, const Job* job);
    void SetStatusText(const wxString& text, const Job* job);
    void DisableCancel(const Job* job);
    // A copy of the window's saved lines; holds every line written before
    // the call, from whatever thread. Empty without a window.
    std::list<wxString> GetLogLines(const Job* job);
    // The same, compact: what an operation's end takes for its log file.
    LogLines GetSavedLines(const Job* job);
    void SetProgressRange(int range, const Job* job);
    void SetProgressValue(int value, const Job* job);
    void PulseProgress(const Job* job);
    void ResetProgress(const Job* job);
    void ShowLogDialog(const Job* job);
    void HideLogDialog(const Job* job);

    // Queues the message; with `showInInfoBar`, the main window, when there
    // is one, also shows it in its info bar (on the GUI thread). Any thread.
    void AddNotification(const wxString& message, bool showInInfoBar);
    // What the program tells without stopping, as at start-up (which may
    // run minimised with the session), where a modal box would stop it: the
    // notification, shown in the info bar and in the tray's balloon. GUI
    // thread.
    void AddNotificationWithBalloon(const wxString& message);
    // Opens a new notifications window over the queue and shows it modeless,
    // when one can be made: every call another window.
    // GUI thread; called on another thread it is handed over.
    void ShowNotifications();

    // The queue of notifications, oldest first, and the lock that guards it;
    // whoever reads or clears the queue holds the lock.
    NotificationQueue& GetNotifications() { return notifications; }
    std::mutex& GetNotificationsMutex() { return notificationsMutex; }

    // Removes every mapping to `window`; called by a window that is being
    // destroyed. GUI thread.
    static void ForgetLogWindow(LogWindow* window);

private:
    struct LogDialogEntry {
        LogWindow* window = nullptr;
        // The InterfaceManager that made and owns the window.
        InterfaceManager* owner = nullptr;
    };

    LogWindow* OpenOnGuiThread(const wxString& jobTitle, const wxString& title, bool show);
    // Passes the call to the job's window, if it has one that is still
    // alive. Off the GUI thread the lock is held during the call, so that the
    // window cannot be destroyed under it; on the GUI thread, where windows
    // are destroyed, it is released first, since the window then applies
    // queued changes that may call the Logger again.
    template <class Call>
    void WithLogWindow(const Job* job, Call call);
    // The entry's window when its owner is the current InterfaceManager;
    // otherwise the entry is dropped and nullptr returned. Lock held.
    LogWindow* LiveWindow(std::map<wxString, LogDialogEntry>::iterator entry,
                          InterfaceManager* currentOwner);
    void Forget(LogWindow* window);

    std::map<wxString, LogDialogEntry> logDialogs;
    std::mutex logDialogsMutex;
    NotificationQueue notifications;
    std::mutex notificationsMutex;
};
