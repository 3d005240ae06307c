#pragma once

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

// The form of the list of one day's backups: a hint, a list with the
// columns "Backup Type", "Creation Time" and "Backup File", and the buttons
// "Restore" and "Cancel". AvailableBackupsDialog adds the behaviour.
class AvailableBackupsDialogBase : public wxDialog {
public:
    AvailableBackupsDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(715, 238),
                               long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    ~AvailableBackupsDialogBase() override;

protected:
    wxStaticText* m_hintText;
    wxDataViewListCtrl* m_backupsList;
    wxDataViewColumn* m_typeColumn;
    wxDataViewColumn* m_timeColumn;
    wxDataViewColumn* m_fileColumn;
    wxButton* m_restoreButton;
    wxButton* m_cancelButton;

    virtual void OnUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnRestore(wxCommandEvent& event) { event.Skip(); }
    // A row activated: Return on it, or a double click.
    virtual void OnBackupActivated(wxDataViewEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
};
