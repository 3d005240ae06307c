#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <wx/string.h>

#include "core/ui/LogWindow.h"
#include "core/ui/WindowFactory.h"

namespace quorvel::test {

// A log window that keeps every kind of call apart, for tests that check
// the exact texts and progress an operation reports.
class RecordingLogWindow final : public LogWindow {
public:
    void AddLog(const wxString& message) override { Record(rows, message); }
    void SetTaskText(const wxString& message) override { Record(tasks, message); }
    void SetStatusText(const wxString& text) override { Record(statuses, text); }
    void SetProgressRange(int range) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ranges.push_back(range);
    }
    void SetProgressValue(int value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        values.push_back(value);
    }
    void Clear() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        rows.clear();
        tasks.clear();
        statuses.clear();
        ranges.clear();
        values.clear();
    }
    void DestroyWindow() override {}

    std::vector<std::string> rows, tasks, statuses;
    std::vector<int> ranges, values;

private:
    void Record(std::vector<std::string>& list, const wxString& text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back(text.utf8_string());
    }

    std::mutex mutex;
};

// The one window every job gets in these tests.
inline RecordingLogWindow& TheLogWindow()
{
    static auto* window = new RecordingLogWindow;
    return *window;
}

// Makes TheLogWindow() each time, empty as a new window is.
class OneWindowFactory final : public WindowFactory {
public:
    LogWindow* CreateLogWindow(MainWindowView*, const wxString&) override
    {
        TheLogWindow().Clear();
        return &TheLogWindow();
    }
    NotificationsWindow* CreateNotificationsWindow(MainWindowView*, NotificationQueue&) override { return nullptr; }
};

}  // namespace quorvel::test
