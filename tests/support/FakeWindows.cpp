/*
 * Records in memory what the engine tells a log window, guarding each field with the window's
 * mutex so the test thread can read what worker threads wrote. The factory keeps every window it
 * makes in `made`, gives each one its title and the factory's onLine callback, and returns no
 * notifications window.
 */
#include "support/FakeWindows.h"

namespace quorvel::test {

void FakeLogWindow::AddLog(const wxString& message)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(message);
    }
    // The callback runs after the lock is released. Because std::mutex is not recursive, a
    // callback that read the window's lines under the lock would otherwise deadlock, and a blocked
    // callback leaves other threads free to use the window.
    if (onLine)
        onLine(message);
}

void FakeLogWindow::SetTaskText(const wxString& message)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Task texts go into the same list as log lines, so GetLogLines gives both in the order
        // they came.
        lines.push_back(message);
    }
    if (onTask)
        onTask(message);
}

void FakeLogWindow::SetStatusText(const wxString& text)
{
    std::lock_guard<std::mutex> lock(mutex);
    status = text;
}

void FakeLogWindow::SetProgressRange(int range)
{
    std::lock_guard<std::mutex> lock(mutex);
    progress.push_back("range " + std::to_string(range));
}

void FakeLogWindow::SetProgressValue(int value)
{
    std::lock_guard<std::mutex> lock(mutex);
    progress.push_back("value " + std::to_string(value));
}

wxString FakeLogWindow::StatusText() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return status;
}

std::vector<std::string> FakeLogWindow::Progress() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return progress;
}

void FakeLogWindow::DisableCancel()
{
    std::lock_guard<std::mutex> lock(mutex);
    cancelDisabled = true;
}

std::list<wxString> FakeLogWindow::GetLogLines() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return lines;
}

void FakeLogWindow::Clear()
{
    // The title is kept, while everything else, including the cancel flag, is reset.
    std::lock_guard<std::mutex> lock(mutex);
    lines.clear();
    status.clear();
    progress.clear();
    cancelDisabled = false;
}

void FakeLogWindow::SetLogTitle(const wxString& text)
{
    std::lock_guard<std::mutex> lock(mutex);
    title = text;
}

// Nothing is freed here; the factory's `made` vector owns the window until the fixture goes.
void FakeLogWindow::DestroyWindow() {}

wxString FakeLogWindow::Title() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return title;
}

bool FakeLogWindow::CancelDisabled() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return cancelDisabled;
}

LogWindow* FakeWindowFactory::CreateLogWindow(MainWindowView*, const wxString& title)
{
    made.push_back(std::make_unique<FakeLogWindow>());
    made.back()->SetLogTitle(title);
    // The callback is copied when the window is made: a later change to the factory's onLine
    // reaches only windows made afterwards. onTask is not copied and must be set on each window.
    made.back()->onLine = onLine;
    return made.back().get();
}

NotificationsWindow* FakeWindowFactory::CreateNotificationsWindow(MainWindowView*, NotificationQueue&)
{
    // Callers get nullptr here, never a window.
    return nullptr;
}

}  // namespace quorvel::test
