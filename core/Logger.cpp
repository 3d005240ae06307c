/*
 * Keeps a map from each job's title to its log window and the InterfaceManager that made it,
 * guarded by logDialogsMutex. Every per-job call goes through WithLogWindow, which finds the
 * entry, checks through LiveWindow that its owner is still the current InterfaceManager, and then
 * passes the call on. OpenLogDialog reuses a live window on the calling thread; otherwise it hands
 * the making to the GUI thread through a promise and waits for it. Notifications are queued under
 * their own lock. A window being destroyed removes itself through ForgetLogWindow, which reaches
 * the Logger under the registry's lock.
 */
#include "core/Logger.h"

#include <future>
#include <memory>

#include <wx/defs.h>

#include "core/GuiThread.h"
#include "core/InterfaceManager.h"
#include "core/Manager.h"
#include "core/ui/LogWindow.h"
#include "core/ui/MainWindowView.h"
#include "jobs/Job.h"
#include "platform/ExactFileNames.h"

// The registry sets this when it makes the Logger, and ForgetServices empties it; ForgetLogWindow
// reads it only under the registry's lock.
Logger* Logger::instance = nullptr;

namespace {

// The InterfaceManager is looked up without creating one: after the main
// window has removed it, nothing is made or reached any more.
void ShowInInfoBar(const wxString& message)
{
    // With no main window found, the message is only in the queue.
    if (MainWindowView* mainFrame = InterfaceManager::MainFrame())
        mainFrame->ShowInfoMessage(message, wxICON_INFORMATION);
}

void Present(LogWindow& window)
{
    // Shown before raised; this pair serves both OpenLogDialog with `show` and ShowLogDialog.
    window.ShowLog();
    window.RaiseLog();
}

// Readies a job's existing window for the job's next operation.
void Reopen(LogWindow& window, const wxString& title, bool show)
{
    // The title is set and the old operation's lines are cleared before any showing, so the window
    // never appears with the previous run's lines under the new title.
    window.SetLogTitle(title);
    window.Clear();
    if (show)
        Present(window);
}

}  // namespace

LogWindow* Logger::OpenLogDialog(const Job* job, const wxString& title, bool show)
{
    if (!job)
        return nullptr;
    // On the GUI thread the lookup and making run directly: posting and then waiting here would
    // wait on this very thread.
    if (IsGuiThread())
        return OpenOnGuiThread(job->GetTitle(), title, show);

    // A window that exists is reused here, on the calling thread, like
    // every other call. Only the making of a new one waits for the GUI
    // thread, which never waits for a worker.
    LogWindow* reused = nullptr;
    WithLogWindow(job, [&](LogWindow& window) {
        Reopen(window, title, show);
        reused = &window;
    });
    if (reused)
        return reused;

    // The promise is held by a shared pointer so that the posted task can carry it by copy, since
    // a promise cannot be copied; Clone gives the task its own string copies to use on the other
    // thread.
    auto opened = std::make_shared<std::promise<LogWindow*>>();
    std::future<LogWindow*> result = opened->get_future();
    PostToGuiThread([this, opened, jobTitle = job->GetTitle().Clone(), title = title.Clone(), show] {
        opened->set_value(OpenOnGuiThread(jobTitle, title, show));
    });
    try {
        // get blocks until the GUI thread sets the value; a task destroyed without running breaks
        // the promise, and get then throws future_error.
        return result.get();
    } catch (const std::future_error&) {
        // The hand-off was dropped: the program is ending.
        return nullptr;
    }
}

LogWindow* Logger::OpenOnGuiThread(const wxString& jobTitle, const wxString& title, bool show)
{
    // Existing makes no manager; with none, any recorded window's owner differs, its entry is
    // dropped and nullptr results.
    InterfaceManager* ui = InterfaceManager::Existing();
    LogWindow* window = nullptr;
    {
        // The lock covers only the lookup: Reopen, Present and CreateLogDialog run after it is
        // released, since the window may call the Logger again.
        std::lock_guard<std::mutex> lock(logDialogsMutex);
        const auto entry = logDialogs.find(jobTitle);
        if (entry != logDialogs.end())
            window = LiveWindow(entry, ui);
    }
    if (window) {
        Reopen(*window, title, show);
        return window;
    }
    window = ui ? ui->CreateLogDialog(title) : nullptr;
    if (!window)
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(logDialogsMutex);
        // Assignment overwrites the entry for this title; a stale one was already erased by
        // LiveWindow.
        logDialogs[jobTitle] = LogDialogEntry{window, ui};
    }
    if (show)
        Present(*window);
    return window;
}

template <class Call>
void Logger::WithLogWindow(const Job* job, Call call)
{
    if (!job)
        return;
    const wxString jobTitle = job->GetTitle();
    // Looked up before the lock is taken, and without creating a manager.
    InterfaceManager* ui = InterfaceManager::Existing();
    std::unique_lock<std::mutex> lock(logDialogsMutex);
    const auto entry = logDialogs.find(jobTitle);
    if (entry == logDialogs.end())
        return;
    LogWindow* window = LiveWindow(entry, ui);
    if (!window)
        return;
    if (IsGuiThread())
        lock.unlock();
    // Off the GUI thread the call runs with logDialogsMutex held, so nothing it does may take that
    // lock again.
    call(*window);
}

LogWindow* Logger::LiveWindow(std::map<wxString, LogDialogEntry>::iterator entry,
                              InterfaceManager* currentOwner)
{
    // For example, a window made by one InterfaceManager fails this test once the main window has
    // removed that manager (Existing then gives nullptr) or another one has been added, and its
    // entry is erased.
    if (entry->second.owner == currentOwner)
        return entry->second.window;
    // The iterator is invalid after this; callers use only the returned pointer.
    logDialogs.erase(entry);
    return nullptr;
}

bool Logger::HasLogDialog(const Job* job)
{
    bool found = false;
    WithLogWindow(job, [&](LogWindow&) { found = true; });
    return found;
}

// Lines name files, whose names may hold bytes that are no text and
// control characters: every line is shown readably (platform::ShownName).
void Logger::Log(const wxString& message, const Job* job)
{
    WithLogWindow(job, [&](LogWindow& window) { window.AddLog(platform::ShownName(message)); });
}

void Logger::SetTaskText(const wxString& message, const Job* job)
{
    WithLogWindow(job, [&](LogWindow& window) { window.SetTaskText(platform::ShownName(message)); });
}

void Logger::SetStatusText(const wxString& text, const Job* job)
{
    WithLogWindow(job, [&](LogWindow& window) { window.SetStatusText(platform::ShownName(text)); });
}

void Logger::DisableCancel(const Job* job)
{
    WithLogWindow(job, [](LogWindow& window) { window.DisableCancel(); });
}

std::list<wxString> Logger::GetLogLines(const Job* job)
{
    std::list<wxString> lines;
    // The copy is made inside the call, so off the GUI thread it is made while the Logger's lock
    // is held.
    WithLogWindow(job, [&](LogWindow& window) { lines = window.GetLogLines(); });
    return lines;
}

void Logger::SetProgressRange(int range, const Job* job)
{
    WithLogWindow(job, [&](LogWindow& window) { window.SetProgressRange(range); });
}

LogLines Logger::GetSavedLines(const Job* job)
{
    LogLines lines;
    WithLogWindow(job, [&](LogWindow& window) { lines = window.GetSavedLines(); });
    return lines;
}

void Logger::SetProgressValue(int value, const Job* job)
{
    WithLogWindow(job, [&](LogWindow& window) { window.SetProgressValue(value); });
}

void Logger::PulseProgress(const Job* job)
{
    WithLogWindow(job, [](LogWindow& window) { window.PulseProgress(); });
}

void Logger::ResetProgress(const Job* job)
{
    WithLogWindow(job, [](LogWindow& window) { window.ResetProgress(); });
}

void Logger::ShowLogDialog(const Job* job)
{
    WithLogWindow(job, [](LogWindow& window) { Present(window); });
}

void Logger::HideLogDialog(const Job* job)
{
    WithLogWindow(job, [](LogWindow& window) { window.HideLog(); });
}

void Logger::AddNotification(const wxString& text, bool showInInfoBar)
{
    const wxString message = platform::ShownText(text);
    {
        std::lock_guard<std::mutex> lock(notificationsMutex);
        // The queue gets its own deep copy, separate from the copy captured for the GUI thread.
        notifications.push_back(message.Clone());
    }
    if (showInInfoBar)
        RunOnGuiThread([message = message.Clone()] { ShowInInfoBar(message); });
}

void Logger::AddNotificationWithBalloon(const wxString& message)
{
    AddNotification(message, true);
    InterfaceManager::ShowTrayBalloon(platform::ShownText(message));
}

void Logger::ShowNotifications()
{
    RunOnGuiThread([this] {
        // Looked up when the task runs, so a manager removed in the meantime leads to no window.
        InterfaceManager* ui = InterfaceManager::Existing();
        NotificationsWindow* window = ui ? ui->CreateNotificationsDialog(notifications) : nullptr;
        if (window)
            window->ShowWindow();
    });
}

void Logger::ForgetLogWindow(LogWindow* window)
{
    Logger* logger = nullptr;
    {
        Manager* registry = Manager::Instance();
        // Taken because ForgetServices empties instance under this lock; the Logger's own lock is
        // taken only after this one is released.
        std::lock_guard<std::recursive_mutex> lock(registry->Mutex());
        logger = instance;
    }
    if (logger)
        logger->Forget(window);
}

void Logger::Forget(LogWindow* window)
{
    std::lock_guard<std::mutex> lock(logDialogsMutex);
    // Erasing through the returned iterator keeps the walk valid, so every entry that points at
    // the window goes.
    for (auto entry = logDialogs.begin(); entry != logDialogs.end();) {
        if (entry->second.window == window)
            entry = logDialogs.erase(entry);
        else
            ++entry;
    }
}
