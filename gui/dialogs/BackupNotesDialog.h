#pragma once

#include "gui/forms/BackupNotesDialogBase.h"

// The editor of one backup's note. "No Notes Saved", the text the backups
// list shows for a backup without a note, opens an empty editor. Save ends
// the dialog with wxID_OK and keeps the edited text for GetNote; Cancel and
// the close box end it with wxID_CANCEL.
class BackupNotesDialog : public BackupNotesDialogBase {
public:
    BackupNotesDialog(wxWindow* parent, const wxString& title, const wxString& note);

    // The note as saved; empty until Save was pressed.
    wxString GetNote() const { return note; }

protected:
    void OnSave(wxCommandEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;

private:
    wxString note;
};
