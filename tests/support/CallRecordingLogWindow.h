#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <wx/string.h>

#include "core/ui/LogWindow.h"
#include "core/ui/WindowFactory.h"

namespace quorvel::test {

// A log window that keeps its calls as one ordered list of texts ("add x",
// "task x", "status x", "range n", "value n", "pulse", "reset"), for tests
// of the order in which an operation reports.
class CallRecordingLogWindow : public LogWindow {
public:
    void AddLog(const wxString& message) override { Record("add " + message); }
    void SetTaskText(const wxString& message) override { Record("task " + message); }
    void SetStatusText(const wxString& text) override { Record("status " + text); }
    void SetProgressRange(int range) override { Record(wxString::Format("range %d", range)); }
    void SetProgressValue(int value) override { Record(wxString::Format("value %d", value)); }
    void PulseProgress() override { Record("pulse"); }
    void ResetProgress() override { Record("reset"); }
    void DestroyWindow() override {}

    std::vector<wxString> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

private:
    void Record(const wxString& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }

    std::mutex mutex;
    std::vector<wxString> calls;
};

// Makes a CallRecordingLogWindow per job and keeps them for the test.
class CallRecordingFactory : public WindowFactory {
public:
    LogWindow* CreateLogWindow(MainWindowView*, const wxString&) override
    {
        windows.push_back(std::make_unique<CallRecordingLogWindow>());
        return windows.back().get();
    }
    NotificationsWindow* CreateNotificationsWindow(MainWindowView*, NotificationQueue&) override
    {
        return nullptr;
    }

    std::vector<std::unique_ptr<CallRecordingLogWindow>> windows;
};

}  // namespace quorvel::test
