#pragma once

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// The form of the picker of jobs to import or export: a hint, a list of
// job titles with a check box each, and the buttons OK and Cancel.
// ImportExportDialog adds the behaviour.
class ImportExportDialogBase : public wxDialog {
public:
    ImportExportDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(337, 221),
                           long style = wxDEFAULT_DIALOG_STYLE);
    ~ImportExportDialogBase() override;

protected:
    wxStaticText* m_hintText;
    wxCheckListBox* m_jobsList;
    wxStdDialogButtonSizer* m_buttonSizer;
    wxButton* m_okButton;
    wxButton* m_cancelButton;

    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOK(wxCommandEvent& event) { event.Skip(); }
};
