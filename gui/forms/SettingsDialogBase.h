/*
 * Declares the settings dialog's form as a wxDialog subclass that holds pointers to the controls
 * of three scrolled pages and the three buttons, all reachable by a derived class. The form is
 * built by private steps: one page at a time, each added to the list book, then the dialog is
 * sized and its handlers are connected. The virtual handlers do nothing but let the event go on,
 * so a derived class gives the dialog its behaviour by overriding only the ones it needs.
 */
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filepicker.h>
#include <wx/listbook.h>
#include <wx/scrolwin.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

// The form of the settings dialog: a list book with the pages General,
// Interface and Logging, and the buttons "Save", "Cancel" and "Reset".
// SettingsDialog fills the controls from the settings and gives the three
// buttons their behaviour.
class SettingsDialogBase : public wxDialog {
public:
    // The default size is 680 by 443 pixels, and the resize border lets the user make the dialog
    // larger or smaller than that.
    SettingsDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Settings",
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(680, 443),
                       long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    ~SettingsDialogBase() override;

protected:
    // The list book holds the three scrolled pages, and each page's label selects it.
    wxListbook* m_listbook;
    wxScrolledWindow* m_generalPage;
    // Each note is a static text shown with the option it explains, next to its check box or
    // folder picker.
    wxStaticText* m_autoStartNote;
    wxCheckBox* m_autoStartMinimizedCheck;
    wxStaticText* m_explorerNote;
    wxCheckBox* m_integrateIntoExplorerCheck;
    wxStaticText* m_tempFolderNote;
    wxDirPickerCtrl* m_tempFolderPicker;
    wxStaticText* m_logsFolderNote;
    wxDirPickerCtrl* m_logsFolderPicker;
    wxCheckBox* m_askBackupCreateCheck;
    wxCheckBox* m_askBackupRestoreCheck;
    wxCheckBox* m_askBackupDeleteCheck;
    wxCheckBox* m_askJobDeleteCheck;
    wxCheckBox* m_runUpdateCheckAtStartCheck;
    wxScrolledWindow* m_interfacePage;
    wxCheckBox* m_showSplashScreenCheck;
    wxCheckBox* m_alwaysOnTopCheck;
    wxCheckBox* m_markOddEvenRowsCheck;
    wxStaticText* m_windowsShowLabel;
    wxCheckBox* m_showJobsManagerCheck;
    wxCheckBox* m_showBackupsManagerCheck;
    wxCheckBox* m_showNavigationCheck;
    wxCheckBox* m_showStatusBarCheck;
    wxStaticText* m_toolbarsShowLabel;
    wxCheckBox* m_showCreateToolbarCheck;
    wxCheckBox* m_showManageToolbarCheck;
    wxCheckBox* m_showBackupsToolbarCheck;
    wxScrolledWindow* m_loggingPage;
    wxCheckBox* m_showTimeStampsCheck;
    wxStaticText* m_olderThanNote;
    wxStaticText* m_olderThanLabel;
    // The two spin controls hold the logging limits, each with a note and a label beside it.
    wxSpinCtrl* m_deleteLogsOlderThanSpin;
    wxStaticText* m_largerThanNote;
    wxStaticText* m_largerThanLabel;
    wxSpinCtrl* m_deleteLogsLargerThanSpin;
    wxButton* m_saveButton;
    wxButton* m_cancelButton;
    wxButton* m_resetButton;

    // Each default handler only calls Skip, so the event goes on to wxWidgets' default processing;
    // an override that still wants that processing must call Skip itself.
    virtual void OnUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnGeneralPageUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnInterfacePageUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnLoggingPageUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnSave(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnReset(wxCommandEvent& event) { event.Skip(); }

private:
    // A page of the list book, scrolling in the directions of `style`.
    wxScrolledWindow* NewPage(long style);
    // Adds the page under `label`, using `sizer` for its layout; `selected` decides whether this
    // page is the one shown.
    void AddPage(wxScrolledWindow* page, wxSizer* sizer, const wxString& label, bool selected,
                 const wxString& pictureName);
    void BuildGeneralPage();
    void BuildInterfacePage();
    void BuildLoggingPage();
    void GrowToShowEveryControl();
    void KeepSizesWhenShown();
    // A single method with a flag both connects and disconnects the handlers.
    void Connections(bool connect);
};
