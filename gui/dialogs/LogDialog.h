#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <wx/timer.h>

#include "core/ui/LogWindow.h"
#include "gui/forms/LogDialogBase.h"

// The live log window of a job's operations: every line and task text of
// the operation is kept, in order, for the operation's log file, and shown
// as it comes. Modeless and created hidden; the user's Close, Cancel and the
// close box only hide it. Made by the GuiWindowFactory for the
// InterfaceManager, which destroys it at shut-down. A confirmed Cancel goes
// to the installed OperationCanceller (the backup engine by default).
//
// Every LogWindow operation may be called from any thread (see LogWindow).
//
// Rows are the saved lines that AddLog wrote; the list reads their text from
// the saved lines when it draws them. Changes made on other threads are
// shown by the GUI thread: the rows, task, status and progress at most
// twenty times a second, the latest of each winning, so that a worker's
// per-file calls cost the window little; the other changes in call order.
class LogDialog : public LogDialogBase, public LogWindow {
public:
    LogDialog(wxWindow* parent, const wxString& title);
    ~LogDialog() override;

    void AddLog(const wxString& message) override;
    void SetTaskText(const wxString& message) override;
    void SetStatusText(const wxString& text) override;
    void SetProgressRange(int range) override;
    void SetProgressValue(int value) override;
    void PulseProgress() override;
    void ResetProgress() override;
    void DisableCancel() override;
    std::list<wxString> GetLogLines() const override;
    LogLines GetSavedLines() const override;
    void Clear() override;
    void SetLogTitle(const wxString& title) override;
    void ShowLog() override;
    void HideLog() override;
    void RaiseLog() override;
    bool IsClosed() const override { return closed; }
    void DestroyWindow() override;

protected:
    void OnUpdateUI(wxUpdateUIEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;
    void OnClose(wxCommandEvent& event) override;

private:
    // Points to the window while its controls may be touched; read and
    // cleared on the GUI thread only, so that changes still queued for a
    // window that has gone are dropped.
    struct Target {
        LogDialog* dialog;
    };

    // What the gauge is to show, the latest change winning.
    struct GaugeChange {
        enum Kind { Unchanged, Position, Pulse };
        std::optional<int> range;
        Kind kind = Unchanged;
        int position = 0;
    };

    // The changes made and not shown yet, the latest of each kind.
    struct Waiting {
        std::optional<wxString> task;
        std::optional<wxString> status;
        GaugeChange gauge;
    };

    // The saved form of a message: stamped when "ShowTimeStamps" is on.
    static wxString BuildLine(const wxString& message);

    // Makes a change that is shown with the next showing of the waiting
    // changes (on the GUI thread: at once). `edit` runs under the lock.
    void Wait(const std::function<void()>& edit);
    // Queues `change` for the GUI thread; it is made after the changes
    // waiting then are shown. On the GUI thread every queued change is
    // applied before returning.
    void Enqueue(std::function<void(LogDialog&)> change);
    // Asks the GUI thread to show the waiting changes; lock held.
    void AskToShowWaiting();

    // GUI thread: shows the waiting changes now, or when the last showing
    // is far enough back.
    void ShowWaitingSoon();
    void ShowWaiting();
    void ShowGauge(const GaugeChange& change);
    void ApplyClear(uint64_t clearing);
    void ApplyAllNow();
    wxString RowText(long row) const;
    void HideByUser();

    // Guarded by `linesMutex`:
    LogLines lines;  // the saved lines, compact: one backup may save millions
    std::vector<uint32_t> rowLines;  // the saved line of each row
    uint64_t clears = 0;             // Clear calls so far
    Waiting waiting;
    bool showingAsked = false;  // the GUI thread will show the waiting changes
    mutable std::mutex linesMutex;

    // GUI thread only:
    uint64_t shownClears = 0;  // Clear calls whose change the window shows
    long shownRows = 0;
    std::chrono::steady_clock::time_point lastShown;
    wxTimer showTimer;

    std::shared_ptr<Target> target;
    std::atomic<bool> closed{false};
};
