#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>

// The form of the notifications window: a list without header, one
// notification a row, and the buttons "Clear" and "Export".
// NotificationsDialog adds the behaviour.
class NotificationsDialogBase : public wxDialog {
public:
    NotificationsDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(656, 369),
                            long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    ~NotificationsDialogBase() override;

protected:
    wxListCtrl* m_notificationsList;
    wxButton* m_clearButton;
    wxButton* m_exportButton;

    virtual void OnListSize(wxSizeEvent& event) { event.Skip(); }
    virtual void OnClear(wxCommandEvent& event) { event.Skip(); }
    virtual void OnExport(wxCommandEvent& event) { event.Skip(); }
};
