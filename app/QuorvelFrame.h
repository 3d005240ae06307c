#pragma once

// The main window: the generated form (AppFrame) dressed with the program's
// contents and behaviour. Created once, hidden, by the application at
// start-up; its destruction ends the program. While it lives it is the
// program's MainWindowView, its message boxes are the program's
// UserMessages and its window factory makes the log windows.

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <wx/accel.h>
#include <wx/string.h>

#include "core/ui/Installed.h"
#include "core/ui/JobEditor.h"
#include "core/ui/JobsExchangePrompts.h"
#include "core/ui/MainWindowView.h"
#include "core/ui/PopupMenus.h"
#include "core/ui/SortValue.h"
#include "core/ui/UserMessages.h"
#include "core/ui/UserQuestions.h"
#include "core/ui/WindowFactory.h"
#include "gui/GuiJobEditor.h"
#include "gui/GuiUserMessages.h"
#include "gui/GuiWindowFactory.h"
#include "gui/WindowPlacement.h"
#include "gui/dialogs/JobsExchangeDialogs.h"
#include "gui/dialogs/UserQuestionDialogs.h"
#include "gui/forms/AppFrame.h"
#include "jobs/JobDetails.h"

class InfoBar;
class Job;
class MainWindowRequests;
class QvDockArt;
class QvToolbarArt;
class RequestPump;
class TaskBarIcon;
class wxDataViewListCtrl;
class wxImageList;
class wxMenu;

class QuorvelFrame : public AppFrame, public MainWindowView {
public:
    // Builds the main window, without a parent; it is not shown.
    QuorvelFrame();
    ~QuorvelFrame() override;

    // The live main window, or nullptr once it has begun to go (or before
    // it was made). GUI thread.
    static QuorvelFrame* Live();
    // Hands `call` to the GUI thread, in order with every other hand-off,
    // and runs it there on the main window if it is still alive then; a
    // call that arrives after the window has gone does nothing. Any thread.
    static void CallOnLiveFrame(std::function<void(QuorvelFrame&)> call);

    // ---- Info bar ----
    // Shows the text with the icon of `flags` (wxICON_INFORMATION,
    // wxICON_WARNING, wxICON_ERROR) in the info bar under the job list,
    // replacing what it shows. Any thread: off the GUI thread the message is
    // handed over, in order.
    void ShowInfoMessage(const wxString& text, int flags) override;

    // ---- Job list rows (any row index -1 or 0 to the number of rows) ----
    // Inserts the job's row at `row` (-1 or past the end appends).
    void AddJobRow(const Job& job, int row) override;
    // The first row whose Title cell equals the title exactly; -1 if none.
    int FindJobRow(const wxString& jobTitle) override;
    int FindJobRow(const Job& job);
    // Sets one cell of the job's row; nothing when the job has no row. Any
    // thread: off the GUI thread the change is handed over, in order.
    void SetJobCellText(const wxString& text, const wxString& jobTitle, unsigned column) override;
    void SetJobCellText(const wxString& text, const Job& job, unsigned column);
    void SetJobValueCell(const wxString& text, const SortValue& value, const wxString& jobTitle,
                         unsigned column) override;
    void DeleteJobRow(int row) override;
    int GetSelectedJobRow() override;
    // The row becomes the selected one, and its job's details are shown.
    void SelectJobRow(int row) override;
    wxString GetJobRowTitle(int row) override;
    void ClearJobList() override;
    void SetStatusBarText(const wxString& text, int field) override;
    void RemoveLoadLayoutMenuItem(const wxString& label) override;

    // ---- Columns, view settings, window settings ----
    // The stored widths of both lists' columns, then the job columns'
    // stored visibility.
    void ApplyColumnWidths();
    // Shows each job column whose stored visibility is on (or not stored).
    void ApplyColumnVisibility();
    // Stores the window's position and size and the columns' widths and
    // visibility in the settings (the caller writes the settings file).
    void SaveWindowSettings();
    // Puts the window's outer frame at `position`, which holds also when a
    // window manager places the hidden window elsewhere as it is shown.
    void PlaceAt(const wxPoint& position) { m_placement.PlaceAt(position); }
    // Applies the view settings: stay on top, striped lists, which panes,
    // tool bars and the status bar are shown.
    void ApplyViewSettings();

    // ---- Window and options commands shared with the tray icon ----
    void ShowSettings();
    void ShowAbout();
    void ShowNotifications();

    // While the jobs' backup catalogues are being loaded (the splash
    // screen), snapshot view requests wait in their queue.
    void SetCataloguesLoading(bool loading);

    // ---- Life cycle (QuorvelFrame.cpp) ----
    void OnCloseWindow(wxCloseEvent& event) override;
    void OnExit(wxCommandEvent& event) override;
    void OnMinimizeToTray(wxCommandEvent& event) override;
    void OnManageColumns(wxCommandEvent& event) override;
    void OnExportJobs(wxCommandEvent& event) override;
    void OnImportJobs(wxCommandEvent& event) override;

    // ---- Request timers (QuorvelFrameRequests.cpp) ----
    void OnShadowCopyTimer(wxTimerEvent& event) override;
    void OnRequestTimer(wxTimerEvent& event) override;
    // The requests from the file manager still queued, served before the
    // window closes: their windows open and are answered first.
    void ServeRequestsBeforeClosing();

    // ---- Navigation tree and focus (QuorvelFrameContents.cpp) ----
    void OnNavigationSetFocus(wxFocusEvent& event) override;
    void OnNavigationItemActivated(wxTreeEvent& event) override;
    void OnNavigationSelChanged(wxTreeEvent& event) override;
    void ApplyNavigationSelection(wxTreeEvent& event);
    void OnJobListSetFocus(wxFocusEvent& event) override;
    void OnBackupsListSetFocus(wxFocusEvent& event) override;
    void OnBackupsListSelectionChanged(wxDataViewEvent& event) override;

    // ---- View (QuorvelFrameView.cpp) ----
    void OnUpdateUI(wxUpdateUIEvent& event) override;

    // ---- Showing and hiding panes, tool bars and the status bar
    // (QuorvelFrameView.cpp); none of them changes a setting ----
    void OnToggleNavigateWindow(wxCommandEvent& event) override;
    void OnToggleJobsWindow(wxCommandEvent& event) override;
    void OnToggleBackupsWindow(wxCommandEvent& event) override;
    void OnToggleCreateToolbar(wxCommandEvent& event) override;
    void OnToggleManageToolbar(wxCommandEvent& event) override;
    void OnToggleBackupsToolbar(wxCommandEvent& event) override;
    void OnShowStatusBar(wxCommandEvent& event) override;

    // ---- Layouts (QuorvelFrameLayouts.cpp) ----
    void OnLoadLayout(wxCommandEvent& event);
    void OnSaveLayout(wxCommandEvent& event) override;
    void OnManageLayouts(wxCommandEvent& event) override;

    // ---- Help menu (QuorvelFrameHelp.cpp) ----
    void OnUsersGuide(wxCommandEvent& event) override;
    void OnSupport(wxCommandEvent& event) override;
    void OnSocialMediaPage(wxCommandEvent& event) override;
    void OnCheckForUpdates(wxCommandEvent& event) override;
    void OnAbout(wxCommandEvent& event) override;

    // ---- Job and backup commands (QuorvelFrameCommands.cpp) ----
    // True when a job row is selected; otherwise says "Please select a
    // backup job." and answers false.
    bool CheckJobSelected();
    void OnJobListItemActivated(wxDataViewEvent& event) override;
    void OnNewJob(wxCommandEvent& event) override;
    void OnCreateFullBackup(wxCommandEvent& event) override;
    void OnCreateDifferentialBackup(wxCommandEvent& event) override;
    void OnCreateIncrementalBackup(wxCommandEvent& event) override;
    void OnRestoreFullBackup(wxCommandEvent& event) override;
    void OnRestoreDifferentialBackup(wxCommandEvent& event) override;
    void OnRestoreIncrementalBackup(wxCommandEvent& event) override;
    void OnRestoreMostRecentBackup(wxCommandEvent& event) override;
    void OnRestoreFile(wxCommandEvent& event) override;
    void OnRefresh(wxCommandEvent& event) override;
    void OnEditJob(wxCommandEvent& event) override;
    void OnDuplicateJob(wxCommandEvent& event) override;
    void OnRenameJob(wxCommandEvent& event) override;
    void OnDeleteJob(wxCommandEvent& event) override;
    void OnRushBackup(wxCommandEvent& event) override;
    void OnOpenDestination(wxCommandEvent& event) override;
    void OnOpenSource(wxCommandEvent& event) override;
    void OnViewLogs(wxCommandEvent& event) override;
    void OnSettings(wxCommandEvent& event) override;
    void OnToolCreateFullBackup(wxCommandEvent& event) override;
    void OnToolCreateDifferentialBackup(wxCommandEvent& event) override;
    void OnToolCreateIncrementalBackup(wxCommandEvent& event) override;
    void OnToolRestoreFullBackup(wxCommandEvent& event) override;
    void OnToolRestoreDifferentialBackup(wxCommandEvent& event) override;
    void OnToolRestoreIncrementalBackup(wxCommandEvent& event) override;
    void OnToolRestoreMostRecentBackup(wxCommandEvent& event) override;
    void OnToolRestoreFile(wxCommandEvent& event) override;
    void OnToolAddJob(wxCommandEvent& event) override;
    void OnToolDuplicateJob(wxCommandEvent& event) override;
    void OnToolRefresh(wxCommandEvent& event) override;
    void OnToolEditJob(wxCommandEvent& event) override;
    void OnToolRenameJob(wxCommandEvent& event) override;
    void OnToolDeleteJob(wxCommandEvent& event) override;
    void OnToolRushBackup(wxCommandEvent& event) override;
    void OnToolShowLog(wxCommandEvent& event) override;
    void OnToolSettings(wxCommandEvent& event) override;

    // ---- Job selection and details (QuorvelFrameSelection.cpp) ----
    // A selected job's details are built off the GUI thread and shown
    // unless the selection changed again meanwhile; with no job selected,
    // the summary of all jobs is shown at once.
    void OnJobListSelectionChanged(wxDataViewEvent& event) override;
    // A job's status or backups changed (an operation started or ended):
    // shown anew when it is the selected job, or in the summary when no job
    // is selected.
    void JobChanged(const wxString& jobTitle) override;
    // Shows the four status-bar fields and the backups list's rows, whole.
    void ApplyJobDetails(const JobDetails& details);
    // The status bar's fields of the details alone; the backups list and its
    // selection stay as they are.
    void ApplyStatusFields(const JobDetails& details);

    // ---- Context menus and popup commands (QuorvelFramePopups.cpp) ----
    void OnJobListContextMenu(wxDataViewEvent& event) override;
    void OnBackupsListContextMenu(wxDataViewEvent& event) override;
    // The column settings, then the job list's columns shown as the
    // settings say, whatever the dialog's answer.
    void OnJobListColumnHeaderRightClick(wxDataViewEvent& event) override;
    // Binds the context menus' commands to their handlers; once.
    void BindPopupCommands();
    // Pops up the menu of commands on `job` at `position` (the frame's
    // client coordinates; wxDefaultPosition: at the mouse).
    void BuildJobActionsMenu(const wxPoint& position, const Job& job);
    void OnPopupAddJob(wxCommandEvent& event);
    void OnPopupImportJobs(wxCommandEvent& event);
    void OnPopupDeleteAllJobs(wxCommandEvent& event);
    void OnPopupRefresh(wxCommandEvent& event);
    void OnPopupLogs(wxCommandEvent& event);
    void OnPopupEnableJob(wxCommandEvent& event);
    void OnPopupDisableJob(wxCommandEvent& event);
    void OnPopupViewProgress(wxCommandEvent& event);
    void OnPopupEditJob(wxCommandEvent& event);
    void OnPopupDuplicateJob(wxCommandEvent& event);
    void OnPopupRenameJob(wxCommandEvent& event);
    void OnPopupDeleteJob(wxCommandEvent& event);
    void OnPopupOpenDestination(wxCommandEvent& event);
    void OnPopupOpenSource(wxCommandEvent& event);

    // ---- Selected-backup commands (QuorvelFrameBackups.cpp) ----
    // Each acts on the backups list's selected row, for the job whose
    // backups the list shows, and does nothing without one or while the
    // list still shows another job's backups than the selected job's.
    // Deleting asks first under "AskBackupDelete", and always when later
    // backups need the one deleted; an archive that cannot be removed is
    // reported and keeps its row and catalogue entry.
    void DeleteSelectedBackup();
    void EditBackupNotes();
    void RestoreSelectedBackup();
    void OnDeleteBackup(wxCommandEvent& event) override;
    void OnEditBackupNotes(wxCommandEvent& event) override;
    void OnRestoreBackup(wxCommandEvent& event) override;
    void OnToolDeleteBackup(wxCommandEvent& event) override;
    void OnToolEditBackupNote(wxCommandEvent& event) override;
    void OnToolRestoreBackup(wxCommandEvent& event) override;
    void OnBackupsListItemActivated(wxDataViewEvent& event) override;

private:
    // A backups-list row and the job whose backup it is.
    struct ChosenBackup {
        Job job;
        wxString kind;
        wxString created;
        wxString archive;
        wxString note;
    };
    // The selected row's backup; none without a selected row, or while the
    // list shows another job's backups than the selected job's.
    std::optional<ChosenBackup> SelectedBackup() const;
    // The row of the chosen backup while the list still shows it for its
    // job (the list may be filled anew while a question is open); else
    // wxNOT_FOUND.
    int RowShowing(const ChosenBackup& chosen) const;

protected:
    // Shows the popup menu and returns once it has closed; the chosen item's
    // command reaches the frame. Tests replace it.
    virtual void PopupMenuAt(wxMenu& menu, const wxPoint& position);

private:
    // The menu the description makes, popped up at `position` (the frame's
    // client coordinates).
    void PopUp(const PopupMenuDescription& description, const wxPoint& position);

private:
    friend struct QuorvelFrameTesting;

    // Asks every other window of the program that has no parent to close,
    // as the main window goes: the program ends with it, and such a window
    // (a past operations list) would keep it running. The frame's own
    // windows go with it. A window may refuse: the splash screen stays
    // until its loading ends, then closes itself.
    void CloseOtherWindows();
    // Set-up of the contents, called once by the constructor.
    void InitFrameContents();
    void SetupAccelerators();
    // The frame's keyboard accelerators, beside those of the menu labels.
    static std::vector<wxAcceleratorEntry> AcceleratorEntries();
    // The Delete key acts on the list that has the keyboard: in the jobs
    // list it is Delete Job's key, in the backups list Delete Backup; it
    // deletes nothing elsewhere.
    void OnDeleteKey(wxKeyEvent& event);
    void SetUpArt();
    void SetUpTrayIcon();
    void DeleteTrayIcon();
    void SetUpInfoBar();
    void SetUpNavigationImages();
    void SetUpNavigationTree();
    void SetUpLayoutMenu();
    void ApplyCurrentLayout();
    void AppendLoadLayoutItem(const wxString& name);
    void ApplyLayout(const wxString& name, const wxString& perspective);
    // Shows the pane (or tool bar) of `window` when hidden, hides it when
    // shown.
    void TogglePane(wxWindow* window);
    // Enables the Help menu's items that have something to open.
    void UpdateHelpItems();
    void ShowInfoMessageNow(const wxString& text, int flags);
    // The selected job's details, or the summary of all jobs without one.
    void ShowSelectionDetails();
    // Shows every job anew, as Refresh asks; the job selected before stays
    // selected, found again by its title, and its backups are listed.
    void RefreshJobs();
    // Sets the cell's text and, with `value`, the value it sorts by: at once
    // on the GUI thread, else handed over to it in order.
    void SetJobCell(const wxString& text, const std::optional<SortValue>& value, const wxString& jobTitle,
                    unsigned column);
    void SetJobCellNow(const wxString& text, const std::optional<SortValue>& value, const wxString& jobTitle,
                       unsigned column);
    // The job list's column of each of the seven job columns, in order.
    std::vector<wxDataViewColumn*> JobColumns() const;
    std::vector<wxDataViewColumn*> BackupColumns() const;

    // Installed for exactly the window's lifetime; listed first so that
    // they are installed before the contents are made and go last.
    GuiUserMessages m_messages;
    GuiWindowFactory m_windowFactory;
    GuiJobEditor m_jobEditor;
    JobsExchangeDialogs m_jobsExchangeDialogs;
    Installed<UserMessages> m_messagesInstalled;
    Installed<WindowFactory> m_windowFactoryInstalled;
    Installed<JobEditor> m_jobEditorInstalled;
    Installed<JobsExchangePrompts> m_jobsExchangeInstalled;
    Installed<MainWindowView> m_mainWindowInstalled;

    WindowPlacement m_placement{*this};

    // The request timers' work.
    std::unique_ptr<MainWindowRequests> m_requests;
    std::unique_ptr<RequestPump> m_requestPump;

    // Set up by InitFrameContents.
    QvToolbarArt* m_createToolbarArt = nullptr;
    QvToolbarArt* m_manageToolbarArt = nullptr;
    QvToolbarArt* m_backupsToolbarArt = nullptr;
    QvDockArt* m_dockArt = nullptr;
    InfoBar* m_infoBar = nullptr;
    TaskBarIcon* m_taskBarIcon = nullptr;
    std::unique_ptr<wxImageList> m_navigationImages;
    int m_homeImage = -1;
    int m_scheduledImage = -1;
    int m_runningImage = -1;
    int m_warningsImage = -1;
    int m_failedImage = -1;
    int m_allJobsImage = -1;
    int m_disabledImage = -1;
    // One entry per item of View > Layout > Load: its menu id and layout
    // name, in the order of the items.
    std::vector<std::pair<int, wxString>> m_layoutMenuIds;
    // The job whose backups the backups list shows; empty for none.
    wxString m_backupsListJob;

    // ---- The job commands' questions and the job details ----
    // Last, so that they go first: no question is asked and no details
    // result reaches the window once it has begun to go.
    UserQuestionDialogs m_questions{this};
    Installed<UserQuestions> m_questionsInstalled{m_questions};
    JobDetailsPublisher m_jobDetails{[this](const JobDetails& details) { ApplyJobDetails(details); }};
};
