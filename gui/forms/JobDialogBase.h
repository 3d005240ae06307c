/*
 * Declares the job editor's form as a dialog whose widgets are protected pointers, for a subclass
 * to fill, read and add its own controls to. Each page of the list book is a scrolled window built
 * by its own private Build routine. Pages join the book through the private AddPage, which takes
 * the page's sizer, a label, a selection flag and an icon name. Events reach the form through
 * protected virtual handlers that only skip by default. Because the builders and Connections are
 * private, a subclass changes the form only through those pointers and by overriding handlers.
 */
#pragma once

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filepicker.h>
#include <wx/listbook.h>
#include <wx/listbox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/ExactFolderPickerCtrl.h"

// The form of the job editor: a list book with the pages Basics, Schedules,
// Pre/Post Backup Actions, Filters, Options and Locations, and the buttons
// "Save Job" and "Cancel". JobDialog fills the controls from a job, adds the
// schedule list to its empty place and gives the handlers their behaviour.
class JobDialogBase : public wxDialog {
public:
    // The parent, id, position and style given are not used: the dialog is
    // a top-level window, resizable and minimisable, at the default place.
    // `size` is its client area's, larger where a page needs more.
    JobDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "New Job",
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(833, 468),
                  long style = wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX | wxRESIZE_BORDER);
    ~JobDialogBase() override;

protected:
    // The book whose pages are the six scrolled windows declared below; a page taller than the
    // book scrolls rather than being cut off.
    wxListbook* m_listbook;
    wxScrolledWindow* m_basicsPage;
    wxTextCtrl* m_titleText;
    wxTextCtrl* m_descriptionText;
    wxStaticText* m_dataTypeLabel;
    wxCheckBox* m_audioVideoCheck;
    wxCheckBox* m_documentsCheck;
    wxCheckBox* m_otherCheck;
    wxScrolledWindow* m_schedulesPage;
    wxButton* m_copySchedulesButton;
    wxBoxSizer* m_schedulesListSizer;
    wxButton* m_addScheduleButton;
    wxButton* m_editScheduleButton;
    wxButton* m_deleteScheduleButton;
    wxScrolledWindow* m_actionsPage;
    // Pre- and post-backup actions each have their own list, their own add, edit and delete
    // buttons and their own three handlers, so a change to one list never needs the other.
    wxListBox* m_preBackupActionsList;
    wxButton* m_addPreBackupActionButton;
    wxButton* m_editPreBackupActionButton;
    wxButton* m_deletePreBackupActionButton;
    wxListBox* m_postBackupActionsList;
    wxButton* m_addPostBackupActionButton;
    wxButton* m_editPostBackupActionButton;
    wxButton* m_deletePostBackupActionButton;
    wxScrolledWindow* m_filtersPage;
    wxStaticText* m_includeFilterLabel;
    wxTextCtrl* m_includeFilterText;
    wxStaticLine* m_filtersLine;
    wxStaticText* m_excludeFilterLabel;
    wxTextCtrl* m_excludeFilterText;
    wxStaticText* m_excludedFilesLabel;
    // Excluded files and excluded folders each have a list with add, delete and delete-all buttons
    // and a handler for each button.
    wxListBox* m_excludedFilesList;
    wxButton* m_addFileButton;
    wxButton* m_deleteFileButton;
    wxButton* m_deleteAllFilesButton;
    wxStaticText* m_excludedFoldersLabel;
    wxListBox* m_excludedFoldersList;
    wxButton* m_addFolderButton;
    wxButton* m_deleteFolderButton;
    wxButton* m_deleteAllFoldersButton;
    wxScrolledWindow* m_optionsPage;
    wxStaticText* m_comparisonLabel;
    // The three comparison methods are separate boxes, each with its own checked handler, so a
    // subclass can decide how ticking one affects the others.
    wxCheckBox* m_byteByByteCheck;
    wxCheckBox* m_sha1Check;
    wxCheckBox* m_crcCheck;
    wxStaticText* m_compressionLabel;
    wxStaticText* m_higherSpeedLabel;
    wxSlider* m_compressionSlider;
    wxStaticText* m_higherCompressionLabel;
    wxScrolledWindow* m_locationsPage;
    wxStaticText* m_sourceLabel;
    ExactFolderPickerCtrl* m_sourcePicker;
    wxCheckBox* m_openLockedFilesCheck;
    wxStaticText* m_destinationLabel;
    ExactFolderPickerCtrl* m_destinationPicker;
    wxButton* m_saveJobButton;
    wxButton* m_cancelButton;

    // Every default handler here only calls Skip, so wxWidgets passes the event on as if nothing
    // were bound; a subclass overrides only the handlers it needs.
    virtual void OnUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    // The page-changing event of a wxBookCtrl can be vetoed, so an override can keep the user on
    // the current page, for example while its entries are not valid.
    virtual void OnListbookPageChanging(wxBookCtrlEvent& event) { event.Skip(); }
    virtual void OnDataTypeChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCopySchedules(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAddSchedule(wxCommandEvent& event) { event.Skip(); }
    virtual void OnEditSchedule(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeleteSchedule(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAddPreBackupAction(wxCommandEvent& event) { event.Skip(); }
    virtual void OnEditPreBackupAction(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeletePreBackupAction(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAddPostBackupAction(wxCommandEvent& event) { event.Skip(); }
    virtual void OnEditPostBackupAction(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeletePostBackupAction(wxCommandEvent& event) { event.Skip(); }
    // The filters and locations pages have update-UI handlers of their own, besides the
    // dialog-wide OnUpdateUI.
    virtual void OnFiltersPageUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnAddFile(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeleteFile(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeleteAllFiles(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAddFolder(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeleteFolder(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeleteAllFolders(wxCommandEvent& event) { event.Skip(); }
    virtual void OnByteByByteChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSha1Checked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCrcChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLocationsPageUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnSaveJob(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }

private:
    // A page of the list book, scrolling vertically.
    wxScrolledWindow* NewPage();
    void AddPage(wxScrolledWindow* page, wxSizer* sizer, const wxString& label, bool selected,
                 const wxString& iconName);
    void BuildBasicsPage();
    void BuildSchedulesPage();
    void BuildActionsPage();
    void BuildFiltersPage();
    void BuildOptionsPage();
    void BuildLocationsPage();
    void Connections(bool connect);
};
