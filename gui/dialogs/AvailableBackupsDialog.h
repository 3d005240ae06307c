#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

#include "jobs/Job.h"
#include "gui/forms/AvailableBackupsDialogBase.h"

// The modal list of the backups made on one day, oldest first, with their
// kind, creation time and archive. Restore, or Return (a double click) on a
// row, keeps the selected row's archive and kind and ends the dialog with
// wxID_OK.
class AvailableBackupsDialog : public AvailableBackupsDialogBase {
public:
    // `parent` is not used: the dialog is a top-level window. `records`
    // must stay valid while the dialog is built; only the day, month and
    // year of `day` count.
    AvailableBackupsDialog(wxWindow* parent, const BackupCatalogue* records, const wxDateTime& day, bool snapshots);
    ~AvailableBackupsDialog() override;

    // The archive path and kind text of the chosen row; empty until a
    // Restore succeeded.
    wxString GetBackupFile() const { return m_backupFile; }
    wxString GetBackupType() const { return m_backupType; }

    // Keeps the selected row's archive and kind; false, keeping nothing,
    // when no row is selected.
    bool KeepSelectedBackup();

protected:
    void OnUpdateUI(wxUpdateUIEvent& event) override;
    void OnRestore(wxCommandEvent& event) override;
    void OnBackupActivated(wxDataViewEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;

private:
    void FillAvailableBackups();
    void RestoreSelectedBackup();

    const BackupCatalogue* m_records;
    wxString m_backupFile;
    wxString m_backupType;
    wxDateTime m_day;
};
