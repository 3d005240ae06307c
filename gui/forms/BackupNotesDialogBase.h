#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

// The form of the backup note editor: a multi-line text and the buttons
// "Save" and "Cancel". BackupNotesDialog adds the behaviour.
class BackupNotesDialogBase : public wxDialog {
public:
    BackupNotesDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Backup Notes",
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(511, 328),
                          long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    ~BackupNotesDialogBase() override;

protected:
    wxTextCtrl* noteText;
    wxButton* saveButton;
    wxButton* cancelButton;

    virtual void OnSave(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
};
