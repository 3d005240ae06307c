#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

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

    // The saved form of a message: stamped when "ShowTimeStamps" is on.
    static wxString BuildLine(const wxString& message);

    // Edits the saved lines (when asked) and queues `change` for the GUI
    // thread under one hold of the lock, so that saved lines and visible
    // changes keep the same order across threads; on the GUI thread every
    // queued change is applied before returning.
    void Enqueue(std::function<void(LogDialog&)> change,
                 const std::function<void(LogLines&)>& editLines = nullptr);
    void HideByUser();

    LogLines lines;  // the saved lines, compact: one backup may save millions
    mutable std::mutex linesMutex;
    std::shared_ptr<Target> target;
    std::atomic<bool> closed{false};
};
