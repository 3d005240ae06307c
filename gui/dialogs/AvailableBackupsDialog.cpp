/*
 * Lists one day's backups from the catalogue in a three-column data view and lets the user pick
 * one. The constructor switches to the snapshot texts when asked, fills the rows from
 * BackupsOnDay, and sets up focus and Escape. OnUpdateUI keeps Restore enabled only while a row is
 * selected. Restore, or activating a row, copies that row's archive and kind into the members
 * before ending the dialog with wxID_OK.
 */
#include "gui/dialogs/AvailableBackupsDialog.h"

#include <wx/variant.h>
#include <wx/vector.h>

#include "core/ui/BackupDays.h"
#include "gui/DialogKeys.h"

namespace {

// Column positions in the order FillAvailableBackups inserts each row's values; KeepSelectedBackup
// reads the archive and the kind back by these positions.
enum Column { TypeColumn = 0, TimeColumn = 1, FileColumn = 2 };

}  // namespace

AvailableBackupsDialog::AvailableBackupsDialog(wxWindow* /*parent*/, const BackupCatalogue* records,
                                               const wxDateTime& day, bool snapshots)
    : AvailableBackupsDialogBase(nullptr, wxID_ANY, BackupChoiceTexts::For(false).listTitle),
      m_records(records),
      m_day(day)
{
    // The base is built with the non-snapshot texts; in snapshot mode the title, hint and type
    // header are swapped afterwards.
    if (snapshots) {
        const BackupChoiceTexts texts = BackupChoiceTexts::For(true);
        SetTitle(texts.listTitle);
        m_hintText->SetLabel(texts.listHint);
        m_typeColumn->SetTitle(texts.typeHeader);
    }
    m_typeColumn->SetAlignment(wxALIGN_CENTER);
    m_typeColumn->SetWidth(150);
    m_timeColumn->SetAlignment(wxALIGN_CENTER);
    m_timeColumn->SetWidth(150);
    m_fileColumn->SetWidth(150);
    FillAvailableBackups();
    FocusWhenShown(*this, m_backupsList);
    CloseOnEscape(*this, m_cancelButton);
}

AvailableBackupsDialog::~AvailableBackupsDialog() = default;

void AvailableBackupsDialog::FillAvailableBackups()
{
    // A null catalogue leaves the list empty, so Restore stays disabled.
    if (!m_records)
        return;
    for (const BackupRow& row : BackupsOnDay(*m_records, m_day)) {
        wxVector<wxVariant> values;
        values.push_back(wxVariant(row.kind));
        values.push_back(wxVariant(row.creationTime));
        values.push_back(wxVariant(row.archive));
        // Appending at GetItemCount keeps the rows in the order BackupsOnDay yields them.
        m_backupsList->InsertItem(m_backupsList->GetItemCount(), values);
    }
}

bool AvailableBackupsDialog::KeepSelectedBackup()
{
    const int row = m_backupsList->GetSelectedRow();
    if (row == wxNOT_FOUND)
        return false;
    m_backupFile = m_backupsList->GetTextValue(row, FileColumn);
    m_backupType = m_backupsList->GetTextValue(row, TypeColumn);
    return true;
}

void AvailableBackupsDialog::OnUpdateUI(wxUpdateUIEvent& /*event*/)
{
    m_restoreButton->Enable(m_backupsList->GetSelectedRow() != wxNOT_FOUND);
}

void AvailableBackupsDialog::RestoreSelectedBackup()
{
    if (KeepSelectedBackup())
        EndModal(wxID_OK);
}

void AvailableBackupsDialog::OnRestore(wxCommandEvent& /*event*/)
{
    RestoreSelectedBackup();
}

// The list takes Return itself, so that it never reaches the dialog's
// buttons.
void AvailableBackupsDialog::OnBackupActivated(wxDataViewEvent& /*event*/)
{
    RestoreSelectedBackup();
}

void AvailableBackupsDialog::OnCancel(wxCommandEvent& /*event*/)
{
    EndModal(wxID_CANCEL);
}
