#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

// The form of the backup day selector: a hint, an empty row that receives
// the calendar, and the buttons "OK" (the default button) and "Cancel".
// BackupSelectorDialog adds the calendar and the behaviour.
class BackupSelectorDialogBase : public wxDialog {
public:
    BackupSelectorDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(317, 328),
                             long style = wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP);
    ~BackupSelectorDialogBase() override;

protected:
    // The group around the hint, the calendar's row and the buttons; the
    // controls inside it are its children.
    wxStaticBox* m_groupBox;
    wxStaticText* m_hintText;
    wxBoxSizer* m_calendarSizer;
    wxButton* m_okButton;
    wxButton* m_cancelButton;

    virtual void OnUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnOK(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
};
