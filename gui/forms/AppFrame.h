/*
 * Declares the main window's form class, with no behaviour of its own beyond what the wxWidgets
 * base supplies. The private Build methods construct the panes, the menus (File, Edit, View,
 * Options and Help each come back as a wxMenu*) and the three tool bars. StartTimersAndStatusBar
 * covers the status bar and the two timers, and WireHandlers connects every control to one of the
 * protected virtual handlers. A derived frame reads the protected widget pointers and overrides
 * handlers. The enum ids and the UnnamedItemIds record are how a fired event is told apart from
 * the others.
 */
#pragma once

#include <wx/aui/aui.h>
#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "gui/FramePaneManager.h"

// The form of the main window: the docking panes (navigation tree, jobs list,
// backups list and three tool bars), the menu bar, the status bar and the two
// request timers. It holds no behaviour: every handler only skips its event.
// QuorvelFrame derives from it and overrides the handlers.
class AppFrame : public wxFrame {
public:
    // Command ids for the controls, menu items, tools and timers. They run in steps of one from
    // 1000, so ID_BACKUPS_LIST is 1001 and ID_REQUEST_TIMER, the 31st entry, is 1030. That keeps
    // them below wxID_LOWEST, where the toolkit's stock ids begin. Menu entries and tool bar tools
    // get separate ids (ID_NEW_JOB versus ID_TOOL_ADD_JOB), so the same action from a menu or a
    // tool can reach different handlers.
    enum {
        ID_JOBS_LIST = 1000,
        ID_BACKUPS_LIST,
        ID_NEW_JOB,
        ID_CREATE_FULL_BACKUP,
        ID_CREATE_DIFFERENTIAL_BACKUP,
        ID_CREATE_INCREMENTAL_BACKUP,
        ID_RESTORE_FULL_BACKUP,
        ID_RESTORE_INCREMENTAL_BACKUP,
        ID_RESTORE_MOST_RECENT_BACKUP,
        ID_RESTORE_FILE,
        ID_MINIMIZE_TO_TRAY,
        ID_EXPORT_JOBS,
        ID_IMPORT_JOBS,
        ID_REFRESH,
        ID_EDIT_JOB,
        ID_DUPLICATE_JOB,
        ID_RENAME_JOB,
        ID_DELETE_JOB,
        ID_RUSH_BACKUP,
        ID_OPEN_DESTINATION,
        ID_OPEN_SOURCE,
        ID_VIEW_LOGS,
        ID_SETTINGS,
        ID_USERS_GUIDE,
        ID_TOOL_ADD_JOB,
        ID_TOOL_DUPLICATE_JOB,
        ID_TOOL_EDIT_JOB,
        ID_TOOL_DELETE_JOB,
        ID_TOOL_RUSH_BACKUP,
        ID_SHADOW_COPY_TIMER,
        ID_REQUEST_TIMER,
    };

    // With the default null parent the frame is a top-level window. Its default client size is 881
    // by 439 pixels, and wxTAB_TRAVERSAL lets Tab move focus between the child controls.
    AppFrame(wxWindow* parent = nullptr, wxWindowID id = wxID_ANY, const wxString& title = "Quorvel",
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(881, 439),
             long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    ~AppFrame() override;

    // wxWindow-derived classes cannot be copied anyway. Deleting copying here also states it for
    // the members held by value: the two timers and the pane manager, which should never be
    // duplicated.
    AppFrame(const AppFrame&) = delete;
    AppFrame& operator=(const AppFrame&) = delete;

protected:
    // Protected so that a derived frame can fill the navigation tree and react to it. The same
    // holds for the other widget pointers below.
    wxPanel* m_navigationPanel;
    wxTreeCtrl* m_navigationTree;

    wxPanel* m_jobsPanel;
    wxBoxSizer* m_jobsSizer;
    // The jobs list and its column handles. Keeping each wxDataViewColumn lets a derived class
    // sort, hide or reorder a column without looking it up by position.
    wxDataViewListCtrl* m_jobsList;
    wxDataViewColumn* m_jobsColumnDescription;
    wxDataViewColumn* m_jobsColumnNextBackup;
    wxDataViewColumn* m_jobsColumnSource;
    wxDataViewColumn* m_jobsColumnNextBackupType;
    wxDataViewColumn* m_jobsColumnActiveSchedule;
    wxDataViewColumn* m_jobsColumnStatus;

    // The backups list shows backup type, creation time, backup file and notes, one column handle
    // each.
    wxPanel* m_backupsPanel;
    wxDataViewListCtrl* m_backupsList;
    wxDataViewColumn* m_backupsColumnBackupType;
    wxDataViewColumn* m_backupsColumnCreated;
    wxDataViewColumn* m_backupsColumnBackupFile;
    wxDataViewColumn* m_backupsColumnNotes;

    // Menu bar pieces kept as members are those a derived class must check, enable or rebuild.
    // Items with no member here are tracked by id in m_unnamedItemIds.
    wxMenuBar* m_menuBar;
    wxMenu* m_menuFile;
    wxMenuItem* m_menuItemMinimizeToTray;
    wxMenu* m_menuExport;
    wxMenu* m_menuImport;
    wxMenu* m_menuEdit;
    wxMenu* m_menuLocations;
    wxMenu* m_menuView;
    // The toolbar and window check items under View mirror whether each pane is shown. The Toggle
    // handlers below flip them.
    wxMenu* m_menuToolbars;
    wxMenuItem* m_menuItemManageToolbar;
    wxMenuItem* m_menuItemCreateToolbar;
    wxMenuItem* m_menuItemBackupsToolbar;
    wxMenu* m_menuWindows;
    wxMenuItem* m_menuItemNavigateWindow;
    wxMenuItem* m_menuItemBackupsWindow;
    wxMenuItem* m_menuItemJobsWindow;
    wxMenu* m_menuLayout;
    wxMenu* m_menuLayoutLoad;
    wxMenuItem* m_menuItemShowStatusBar;
    wxMenu* m_menuOptions;
    wxMenu* m_menuHelp;

    // Tool items are kept so a derived class can enable or disable individual tools, for example
    // from OnManageToolbarUpdateUI.
    wxAuiToolBar* m_createToolbar;
    wxAuiToolBarItem* m_toolCreateFullBackup;
    wxAuiToolBarItem* m_toolCreateDifferentialBackup;
    wxAuiToolBarItem* m_toolCreateIncrementalBackup;
    wxAuiToolBarItem* m_toolRestoreFullBackup;
    wxAuiToolBarItem* m_toolRestoreDifferentialBackup;
    wxAuiToolBarItem* m_toolRestoreIncrementalBackup;
    wxAuiToolBarItem* m_toolRestoreMostRecentBackup;
    wxAuiToolBarItem* m_toolRestoreFile;

    wxAuiToolBar* m_manageToolbar;
    wxAuiToolBarItem* m_toolAddJob;
    wxAuiToolBarItem* m_toolDuplicateJob;
    wxAuiToolBarItem* m_toolRefresh;
    wxAuiToolBarItem* m_toolEditJob;
    wxAuiToolBarItem* m_toolRenameJob;
    wxAuiToolBarItem* m_toolDeleteJob;
    wxAuiToolBarItem* m_toolRushBackup;
    wxAuiToolBarItem* m_toolShowLog;
    wxAuiToolBarItem* m_toolSettings;

    wxAuiToolBar* m_backupsToolbar;
    wxAuiToolBarItem* m_toolDeleteBackup;
    wxAuiToolBarItem* m_toolEditBackupNote;
    wxAuiToolBarItem* m_toolRestoreBackup;

    // Both timers are held by value. Each is stopped and destroyed along with the frame's members,
    // before the wxFrame base is torn down.
    wxTimer m_shadowCopyTimer;
    wxStatusBar* m_statusBar;
    wxTimer m_requestTimer;

    // Declared apart from the other jobs columns, so member order here does not match column order
    // in the list.
    wxDataViewColumn* m_jobsColumnTitle;

    // Menu item handles for the Create and Restore menus and the Edit entries. They let a derived
    // class enable each entry to match the current job and backup selection.
    wxMenu* m_menuCreate;
    wxMenuItem* m_menuItemNewJob;
    wxMenuItem* m_menuItemCreateFullBackup;
    wxMenuItem* m_menuItemCreateDifferentialBackup;
    wxMenuItem* m_menuItemCreateIncrementalBackup;
    wxMenu* m_menuRestore;
    wxMenuItem* m_menuItemRestoreFullBackup;
    wxMenuItem* m_menuItemRestoreDifferentialBackup;
    wxMenuItem* m_menuItemRestoreIncrementalBackup;
    wxMenuItem* m_menuItemRestoreMostRecentBackup;
    wxMenuItem* m_menuItemRestoreFile;
    wxMenuItem* m_menuItemRefresh;
    wxMenuItem* m_menuItemEditJob;
    wxMenuItem* m_menuItemDuplicateJob;
    wxMenuItem* m_menuItemRenameJob;
    wxMenuItem* m_menuItemDeleteJob;
    wxMenuItem* m_menuItemRushBackup;
    wxMenuItem* m_menuItemOpenDestination;
    wxMenuItem* m_menuItemOpenSource;

    // Held by value and declared after every widget pointer and timer. By C++ member order it is
    // therefore destroyed first, before the timers and the wxFrame base.
    FramePaneManager m_auiManager;

    // The window's events.
    virtual void OnCloseWindow(wxCloseEvent& event) { event.Skip(); }
    // Calling Skip in each default handler lets the event continue to other handlers and the
    // toolkit's own processing. For wxCloseEvent that default processing destroys the frame, so
    // closing works even with nothing overridden.
    virtual void OnUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnNavigationSetFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnNavigationItemActivated(wxTreeEvent& event) { event.Skip(); }
    virtual void OnNavigationSelChanged(wxTreeEvent& event) { event.Skip(); }
    // Column header clicks, sorting, activation (double-click or Enter), context menus, selection
    // and focus each get a separate handler. A derived class can then keep the jobs list and the
    // tool bars in step.
    virtual void OnJobListColumnHeaderRightClick(wxDataViewEvent& event) { event.Skip(); }
    virtual void OnJobListColumnSorted(wxDataViewEvent& event) { event.Skip(); }
    virtual void OnJobListItemActivated(wxDataViewEvent& event) { event.Skip(); }
    virtual void OnJobListContextMenu(wxDataViewEvent& event) { event.Skip(); }
    virtual void OnJobListSelectionChanged(wxDataViewEvent& event) { event.Skip(); }
    virtual void OnJobListSetFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnBackupsListItemActivated(wxDataViewEvent& event) { event.Skip(); }
    virtual void OnBackupsListContextMenu(wxDataViewEvent& event) { event.Skip(); }
    virtual void OnBackupsListSelectionChanged(wxDataViewEvent& event) { event.Skip(); }
    virtual void OnBackupsListSetFocus(wxFocusEvent& event) { event.Skip(); }

    // The menus, in their order.
    virtual void OnNewJob(wxCommandEvent& event) { event.Skip(); }
    // Menu command handlers, separate from the OnTool handlers further down, so a menu pick and a
    // tool click for the same action can differ.
    virtual void OnCreateFullBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCreateDifferentialBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCreateIncrementalBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRestoreFullBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRestoreDifferentialBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRestoreIncrementalBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRestoreMostRecentBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRestoreFile(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMinimizeToTray(wxCommandEvent& event) { event.Skip(); }
    virtual void OnExportJobs(wxCommandEvent& event) { event.Skip(); }
    virtual void OnImportJobs(wxCommandEvent& event) { event.Skip(); }
    virtual void OnExit(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRefresh(wxCommandEvent& event) { event.Skip(); }
    virtual void OnEditJob(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDuplicateJob(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRenameJob(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeleteJob(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRushBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDeleteBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnEditBackupNotes(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRestoreBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOpenDestination(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOpenSource(wxCommandEvent& event) { event.Skip(); }
    virtual void OnViewLogs(wxCommandEvent& event) { event.Skip(); }
    // The View menu's handlers: columns, tool bar and window visibility, layouts and the status
    // bar.
    virtual void OnManageColumns(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToggleManageToolbar(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToggleCreateToolbar(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToggleBackupsToolbar(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToggleNavigateWindow(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToggleBackupsWindow(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToggleJobsWindow(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSaveLayout(wxCommandEvent& event) { event.Skip(); }
    virtual void OnManageLayouts(wxCommandEvent& event) { event.Skip(); }
    virtual void OnShowStatusBar(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSettings(wxCommandEvent& event) { event.Skip(); }
    virtual void OnUsersGuide(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSupport(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSocialMediaPage(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCheckForUpdates(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAbout(wxCommandEvent& event) { event.Skip(); }

    // The tools, the tool bar's update and the timers.
    virtual void OnToolCreateFullBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolCreateDifferentialBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolCreateIncrementalBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolRestoreFullBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolRestoreDifferentialBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolRestoreIncrementalBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolRestoreMostRecentBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolRestoreFile(wxCommandEvent& event) { event.Skip(); }
    virtual void OnManageToolbarUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnToolAddJob(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolDuplicateJob(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolRefresh(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolEditJob(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolRenameJob(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolDeleteJob(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolRushBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolShowLog(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolSettings(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolDeleteBackup(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolEditBackupNote(wxCommandEvent& event) { event.Skip(); }
    virtual void OnToolRestoreBackup(wxCommandEvent& event) { event.Skip(); }
    // The timer handlers. Which timer fires which handler depends on the ids ID_SHADOW_COPY_TIMER
    // and ID_REQUEST_TIMER given to the two timers.
    virtual void OnShadowCopyTimer(wxTimerEvent& event) { event.Skip(); }
    virtual void OnRequestTimer(wxTimerEvent& event) { event.Skip(); }

private:
    // Builders for the frame's parts. The menu builders return their wxMenu so BuildMenuBar can
    // append each one to m_menuBar.
    void BuildNavigationPane();
    void BuildJobsPane();
    void BuildBackupsPane();
    void BuildMenuBar();
    wxMenu* BuildFileMenu();
    wxMenu* BuildEditMenu();
    wxMenu* BuildViewMenu();
    wxMenu* BuildOptionsMenu();
    wxMenu* BuildHelpMenu();
    void BuildCreateToolbar();
    void BuildManageToolbar();
    void BuildBackupsToolbar();
    // Gathers the timer and status bar setup in one step, separate from the pane and menu
    // builders.
    void StartTimersAndStatusBar();

    // Binds (or, with `bind` false, unbinds) every handler, in one order.
    void WireHandlers(bool bind);

    // Ids of the menu items that the form keeps no member for, taken when
    // they are created (wxID_ANY items get theirs from the toolkit).
    struct UnnamedItemIds {
        // Every field starts as wxID_NONE. An id still holding that value marks an item that has
        // not been created yet, so it is not a real id to bind or compare against.
        int exportJobs = wxID_NONE;
        int importJobs = wxID_NONE;
        int exit = wxID_NONE;
        int deleteBackup = wxID_NONE;
        int editBackupNotes = wxID_NONE;
        int restoreBackup = wxID_NONE;
        int viewLogs = wxID_NONE;
        int manageColumns = wxID_NONE;
        int saveLayout = wxID_NONE;
        int manageLayouts = wxID_NONE;
        int settings = wxID_NONE;
        int usersGuide = wxID_NONE;
        int support = wxID_NONE;
        int socialMediaPage = wxID_NONE;
        int checkForUpdates = wxID_NONE;
        int about = wxID_NONE;
    } m_unnamedItemIds;
};
