#pragma once

#include "gui/dialogs/StandInDialog.h"

// The editor of one backup note; not built yet: it answers Cancel and keeps
// the note it was given.
class BackupNotesDialog : public StandInDialog {
public:
    BackupNotesDialog(wxWindow* parent, const wxString& title, const wxString& note)
        : StandInDialog(parent, title), note(note)
    {
    }

    wxString GetNote() const { return note; }

private:
    wxString note;
};
