#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/ui/LogWindow.h"
#include "core/ui/TrayIconView.h"
#include "core/ui/WindowFactory.h"

namespace quorvel::test {

// A log window that keeps what it is told, for tests without a display.
class FakeLogWindow : public LogWindow {
public:
    void AddLog(const wxString& message) override;
    void SetTaskText(const wxString& message) override;
    void SetStatusText(const wxString& text) override;
    void SetProgressRange(int range) override;
    void SetProgressValue(int value) override;
    void DisableCancel() override;
    std::list<wxString> GetLogLines() const override;
    void Clear() override;
    void SetLogTitle(const wxString& text) override;
    void DestroyWindow() override;

    wxString Title() const;
    bool CancelDisabled() const;
    // The status line's text last set.
    wxString StatusText() const;
    // The progress calls since the window was cleared, in order: "range N"
    // and "value N".
    std::vector<std::string> Progress() const;

    // Called with every added line, outside the window's lock, on the
    // thread that logs it (a test can hold a worker here).
    std::function<void(const wxString&)> onLine;
    // The same for every task text.
    std::function<void(const wxString&)> onTask;

private:
    mutable std::mutex mutex;
    std::list<wxString> lines;
    wxString title;
    wxString status;
    std::vector<std::string> progress;
    bool cancelDisabled = false;
};

// Makes FakeLogWindows and keeps them alive until the test ends.
class FakeWindowFactory : public WindowFactory {
public:
    LogWindow* CreateLogWindow(MainWindowView* parent, const wxString& title) override;
    NotificationsWindow* CreateNotificationsWindow(MainWindowView* parent, NotificationQueue& queue) override;

    std::vector<std::unique_ptr<FakeLogWindow>> made;
    // Given to every window made from now on.
    std::function<void(const wxString&)> onLine;
};

// Records the balloons of the notification-area icon.
class FakeTrayIcon : public TrayIconView {
public:
    void ShowTrayIcon(const wxString& tooltip) override { this->tooltip = tooltip; }
    void ShowBalloon(const wxString& title, const wxString& text) override { balloons.push_back(title + "|" + text); }

    wxString tooltip;
    std::vector<wxString> balloons;
};

}  // namespace quorvel::test
