#pragma once

// The editor of one pre- or post-backup action: shut down, log off,
// suspend, rush another job or run a command line. The text it builds on OK
// is read with GetAction.

#include "gui/forms/BackupActionDialogBase.h"

class Job;

class BackupActionDialog : public BackupActionDialogBase {
public:
    // `job` is the edited job, left out of the jobs that can be rushed;
    // `action` the text to edit (empty for a new action).
    BackupActionDialog(wxWindow* parent, const wxString& caption, Job* job, const wxString& action);

    // The text built by OK; empty before.
    wxString GetAction() const { return m_action; }

protected:
    void OnUpdateUI(wxUpdateUIEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;
    void OnOK(wxCommandEvent& event) override;

private:
    enum Item { ShutdownItem = 0, LogoffItem = 1, SuspendItem = 2, RushJobItem = 3, CommandItem = 4 };

    void ParseBackupAction();

    Job* m_job;
    wxString m_action;
    wxString m_initialAction;
};
