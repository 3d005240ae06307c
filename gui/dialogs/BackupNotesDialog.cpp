/*
 * Edits a backup's note: the constructor preloads the given note unless it is the placeholder
 * text, and Save copies the edited text into the note member before ending the dialog.
 */
#include "gui/dialogs/BackupNotesDialog.h"

#include "gui/DialogEnd.h"
#include "gui/DialogKeys.h"

BackupNotesDialog::BackupNotesDialog(wxWindow* parent, const wxString& title, const wxString& note)
    : BackupNotesDialogBase(parent, wxID_ANY, "Backup Notes", wxDefaultPosition, wxSize(511, 328))
{
    SetTitle(title);
    if (note != "No Notes Saved")
        noteText->ChangeValue(note);
    FocusWhenShown(*this, noteText);
    CloseOnEscape(*this, cancelButton);
}

void BackupNotesDialog::OnSave(wxCommandEvent& /*event*/)
{
    note = noteText->GetValue();
    EndDialogWith(*this, wxID_OK);
}

void BackupNotesDialog::OnCancel(wxCommandEvent& /*event*/)
{
    EndDialogWith(*this, wxID_CANCEL);
}
