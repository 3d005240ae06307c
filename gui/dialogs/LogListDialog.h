#pragma once

#include "core/ui/RecentIndexCleaner.h"
#include "gui/forms/LogListDialogBase.h"
#include "jobs/Job.h"

// The list of a job's past operations, read from the job's index of past
// operations: each log file can be opened or deleted. Filling the list also
// cleans up the log files that are older or larger than the settings allow.
// A modeless window of its own (no parent), below the windows opened after
// it, which its opener shows and forgets; OK destroys it.
class LogListDialog : public LogListDialogBase {
public:
    enum { ID_OPEN_LOG = 432, ID_DELETE_LOG = 433 };

    LogListDialog(wxWindow* parent, const Job& job);
    ~LogListDialog() override;

    // Fills the list again from the index, cleaning up old and large logs.
    void FillWithLogs();

protected:
    void OnLogActivated(wxDataViewEvent& event) override;
    void OnLogContextMenu(wxDataViewEvent& event) override;
    void OnOK(wxCommandEvent& event) override;

    void OnOpenLog(wxCommandEvent& event);
    void OnDeleteLog(wxCommandEvent& event);

private:
    // The log file of the selected row; empty without a selection.
    wxString SelectedLogFile() const;
    void OpenSelectedLog();

    Job job;
    RecentIndexCleaner index;
};
