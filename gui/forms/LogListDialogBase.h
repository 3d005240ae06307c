#pragma once

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/panel.h>

// The form of the list of a job's past operations: a list with the columns
// "Began", "Execution", "Duration", "Status" and "Log File", and an OK
// button. LogListDialog adds the behaviour.
class LogListDialogBase : public wxDialog {
public:
    LogListDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(656, 290),
                      long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    ~LogListDialogBase() override;

protected:
    wxPanel* m_panel;
    wxDataViewListCtrl* m_logsList;
    wxStdDialogButtonSizer* m_buttonSizer;
    wxButton* m_okButton;

    virtual void OnLogActivated(wxDataViewEvent& event) { event.Skip(); }
    virtual void OnLogContextMenu(wxDataViewEvent& event) { event.Skip(); }
    virtual void OnOK(wxCommandEvent& event) { event.Skip(); }
};
