#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/panel.h>

// The form of "Manage Layouts": the list of saved layouts and the button
// "Delete" beside it. LayoutsDialog adds the behaviour.
class LayoutsDialogBase : public wxDialog {
public:
    LayoutsDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Manage Layouts",
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(336, 321),
                      long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    ~LayoutsDialogBase() override;

    LayoutsDialogBase(const LayoutsDialogBase&) = delete;
    LayoutsDialogBase& operator=(const LayoutsDialogBase&) = delete;

protected:
    wxPanel* panel;
    // One entry per saved layout, single selection, in saved order.
    wxListBox* layoutList;
    wxButton* deleteButton;

    virtual void OnUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnDelete(wxCommandEvent& event) { event.Skip(); }
};
