#pragma once

// A job's live log window as the code below the windows sees it. Made by the
// installed WindowFactory and owned by the InterfaceManager; it is not
// installed itself: the Logger finds a job's window by the job's title.
//
// Threads: the writing operations may be called from any thread;
// DestroyWindow on the GUI thread only. A window keeps its saved lines
// itself: a line is saved at the moment of the call, under the window's own
// lock, and only the visible change is handed to the GUI thread, in call
// order. On the GUI thread a call first applies every change still
// waiting, so it never overtakes one. GetLogLines is therefore exact on any
// thread without waiting for the GUI thread.
//
// A window may show the changes of other threads a little later and in
// batches (new rows, task, status and progress: the latest of each), so
// that per-file calls cost the GUI thread little; a Clear still shows
// nothing of what came before it.
//
// A window that leaves out an operation ignores it.

#include <list>

#include <wx/string.h>

#include "core/ui/LogLines.h"

class LogWindow {
public:
    // A new row in the list and a new saved line: the message, or the local
    // time "YYYY-MM-DD-HH:MM:SS: " and the message when the setting
    // "ShowTimeStamps" is on at the time of the call.
    virtual void AddLog(const wxString& /*message*/) {}
    // Shows the message in the task line and saves it as a line, stamped as
    // for AddLog; adds no row.
    virtual void SetTaskText(const wxString& /*message*/) {}
    // Shows the text in the status line; nothing is saved.
    virtual void SetStatusText(const wxString& /*text*/) {}

    virtual void SetProgressRange(int /*range*/) {}
    // Also ends a pulsing display.
    virtual void SetProgressValue(int /*value*/) {}
    // One step of the indeterminate (pulsing) display.
    virtual void PulseProgress() {}
    // The progress position becomes 0.
    virtual void ResetProgress() {}

    // Disables "Cancel"; the operation has ended.
    virtual void DisableCancel() {}

    // Every saved line since the window was made or last cleared, in order.
    virtual std::list<wxString> GetLogLines() const { return {}; }
    // The same lines in their compact form.
    virtual LogLines GetSavedLines() const
    {
        LogLines saved;
        for (const wxString& line : GetLogLines())
            saved.Add(line);
        return saved;
    }

    // Readies the window for a new operation: "Cancel" enabled, no rows, no
    // saved lines, progress 0 (its range kept), empty task and status lines.
    virtual void Clear() {}
    virtual void SetLogTitle(const wxString& /*title*/) {}

    virtual void ShowLog() {}
    virtual void HideLog() {}
    virtual void RaiseLog() {}

    // True once the user has closed (hidden) the window, until it is shown
    // again.
    virtual bool IsClosed() const { return false; }

    // GUI thread only. Destroys the window the GUI library's deferred way;
    // the object must not be used afterwards.
    virtual void DestroyWindow() = 0;

protected:
    ~LogWindow() = default;
};
