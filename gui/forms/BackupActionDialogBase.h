#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

// The form of the backup action editor: the kinds of action side by side,
// the job to rush, the command line, and OK and Cancel.
class BackupActionDialogBase : public wxDialog {
public:
    // The id, position and style given are not used: the dialog is always
    // resizable at the default position.
    BackupActionDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                           long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    ~BackupActionDialogBase() override;

protected:
    wxRadioBox* m_actionRadioBox;
    wxChoice* m_jobChoice;
    wxTextCtrl* m_commandText;
    wxStdDialogButtonSizer* m_buttonSizer;
    wxButton* m_buttonSizerOK;
    wxButton* m_buttonSizerCancel;

    virtual void OnUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOK(wxCommandEvent& event) { event.Skip(); }
};
