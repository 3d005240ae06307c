#pragma once

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

// The form of the column settings: a check list of the job list's columns,
// the buttons "Show", "Hide" and "Reset" beside it and "OK" and "Cancel"
// below. ColumnSettingsDialog adds the behaviour.
class ColumnSettingsDialogBase : public wxDialog {
public:
    ColumnSettingsDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Columns",
                             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(391, 268),
                             long style = wxDEFAULT_DIALOG_STYLE);
    ~ColumnSettingsDialogBase() override;

protected:
    wxStaticText* m_instructionText;
    wxCheckListBox* m_columnsList;
    wxButton* m_showButton;
    wxButton* m_hideButton;
    wxButton* m_resetButton;
    wxButton* m_okButton;
    wxButton* m_cancelButton;

    virtual void OnUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnColumnSelected(wxCommandEvent& event) { event.Skip(); }
    virtual void OnShow(wxCommandEvent& event) { event.Skip(); }
    virtual void OnHide(wxCommandEvent& event) { event.Skip(); }
    virtual void OnReset(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOK(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
};
