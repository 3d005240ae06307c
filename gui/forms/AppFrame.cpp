/*
 * Builds the main window form: the docked navigation, jobs and backups panes, three tool bars, the
 * menu bar, two repeating timers and a four-field status bar. An AUI manager lays these out. Order
 * matters in the constructor. The manager must manage the frame before any pane is added, and
 * Update runs once after all panes exist. WireHandlers runs last because it reads ids from the
 * menu items and tools just created. The destructor reverses this: it unbinds with the same table,
 * uninitialises the manager, then gives back the tool ids that were reserved.
 */
#include "gui/forms/AppFrame.h"

#include "gui/Bitmaps.h"
#include "gui/ShownNameRenderer.h"
#include "gui/StripedListStore.h"

namespace {

// In milliseconds: 300000 is five minutes between shadow-copy timer ticks.
constexpr int kShadowCopyInterval = 300000;
// In milliseconds: one request-timer tick a second.
constexpr int kRequestInterval = 1000;
// Panes may float and be marked active; drags and dock hints are drawn transparently as a fading
// rectangle, and panes resize live while dragged.
constexpr long kAuiFlags = wxAUI_MGR_ALLOW_FLOATING | wxAUI_MGR_ALLOW_ACTIVE_PANE | wxAUI_MGR_TRANSPARENT_DRAG |
                           wxAUI_MGR_TRANSPARENT_HINT | wxAUI_MGR_RECTANGLE_HINT | wxAUI_MGR_HINT_FADE |
                           wxAUI_MGR_NO_VENETIAN_BLINDS_FADE | wxAUI_MGR_LIVE_RESIZE;

// A picture of the "16x16" resource folder by the name the window uses; an
// empty name or a picture that does not load gives an empty bitmap.
wxBitmap SmallPicture(const char* name)
{
    return name ? LoadResourcePicture(wxString("16x16/") + name) : wxBitmap();
}

// A command item: its text is the label, a tab and the accelerator text when
// it has one; its picture is set before it is appended.
wxMenuItem* AppendCommand(wxMenu* menu, int id, const wxString& label, const wxString& accelerator,
                          const char* picture, wxItemKind kind = wxITEM_NORMAL)
{
    // For example, "Refresh" with "F5" gives "Refresh\tF5"; the part after the tab is the shortcut
    // text the menu shows and accepts.
    const wxString text = accelerator.empty() ? label : label + "\t" + accelerator;
    auto* item = new wxMenuItem(menu, id, text, wxEmptyString, kind);
    const wxBitmap bitmap = SmallPicture(picture);
    // A picture that failed to load is not set, so the item simply has none.
    if (bitmap.IsOk())
        item->SetBitmap(bitmap);
    menu->Append(item);
    return item;
}

// A submenu entry, appended to `parent` after the submenu's own items.
void AppendSubmenu(wxMenu* parent, wxMenu* submenu, const wxString& label, const char* picture)
{
    // Passing the submenu to the item's constructor is what makes the item open it.
    auto* item = new wxMenuItem(parent, wxID_ANY, label, wxEmptyString, wxITEM_NORMAL, submenu);
    const wxBitmap bitmap = SmallPicture(picture);
    if (bitmap.IsOk())
        item->SetBitmap(bitmap);
    parent->Append(item);
}

// A tool without an id of its own gets one that the toolkit reserves for it
// until the frame goes. (Left to the tool bar, it would take the next number
// of a count kept over the whole process, which in time comes to the form's
// fixed ids: a menu item's command would then reach the tool's handler.)
wxAuiToolBarItem* AddTool(wxAuiToolBar* toolbar, int id, const wxString& label, const wxString& tooltip,
                          const char* picture)
{
    // A fixed id is kept as given; every tool gets an empty long help text, and the tooltip is its
    // short help.
    return toolbar->AddTool(id == wxID_ANY ? wxWindow::NewControlId() : id, label, SmallPicture(picture),
                            wxNullBitmap, wxITEM_NORMAL, tooltip, wxEmptyString, nullptr);
}

// A tool bar of the frame. Tab passes it by, as it passes the toolkit's own
// tool bars: it takes no keys and shows no focus, and its commands are in
// the menus.
wxAuiToolBar* NewToolbar(wxWindow* frame)
{
    auto* toolbar = new wxAuiToolBar(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_HORZ_LAYOUT);
    toolbar->DisableFocusFromKeyboard();
    return toolbar;
}

// Gives back the ids that AddTool reserved for the tool bar's tools.
void ReleaseToolIds(wxAuiToolBar* toolbar)
{
    // Each tool is checked, separators included; only ids in the toolkit's automatic range are
    // given back, and any other id is left alone.
    for (int i = 0; i < static_cast<int>(toolbar->GetToolCount()); ++i) {
        const int id = toolbar->FindToolByIndex(i)->GetId();
        if (id >= wxID_AUTO_LOWEST && id <= wxID_AUTO_HIGHEST)
            wxWindow::UnreserveControlId(id);
    }
}

wxDataViewColumn* AppendColumn(wxDataViewListCtrl* list, const wxString& title)
{
    // A width of -1 leaves each column at the default width.
    return list->AppendTextColumn(title, wxDATAVIEW_CELL_INERT, -1, wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
}

// A column of paths, kept exactly and shown readably.
wxDataViewColumn* AppendPathColumn(wxDataViewListCtrl* list, const wxString& title)
{
    return AppendShownNameColumn(list, title, -1, wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
}

// The pane of a tool bar: made a tool-bar pane last, which gives back the
// default options and then adds the gripper and takes the caption and resizing.
wxAuiPaneInfo ToolbarPane(const wxString& name, const wxString& caption, int position, bool fixedDock)
{
    // Layer 10 puts the tool bars outside the layer-0 panes. Position orders bars within row 0:
    // the Create bar at 1 follows the Manage bar at 0.
    return wxAuiPaneInfo()
        .Name(name)
        .Caption(caption)
        .Top()
        .Layer(10)
        .Row(0)
        .Position(position)
        .PinButton(true)
        .DockFixed(fixedDock)
        .ToolbarPane();
}

// Binds or unbinds one handler of the frame on `source`.
template <typename Tag, typename Event>
void Wire(bool bind, wxEvtHandler* source, const Tag& type, void (AppFrame::*handler)(Event&), AppFrame* frame,
          int id = wxID_ANY)
{
    // Both directions take identical arguments, so one call table serves both binding and
    // unbinding; an Unbind whose arguments differ from its Bind would leave the handler bound.
    if (bind)
        source->Bind(type, handler, frame, id);
    else
        source->Unbind(type, handler, frame, id);
}

}  // namespace

AppFrame::AppFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                   long style)
    : wxFrame(parent, id, title, pos, size, style)
{
    // Default sizes set no minimum or maximum on the frame.
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    // The frame must be managed before any AddPane, and the flags must be set before the first
    // layout.
    m_auiManager.SetManagedWindow(this);
    m_auiManager.SetFlags(kAuiFlags);

    // The panes and the menu bar come before the tool bars; all of them are created before the
    // single Update.
    BuildNavigationPane();
    BuildJobsPane();
    BuildBackupsPane();
    BuildMenuBar();
    BuildCreateToolbar();
    BuildManageToolbar();
    BuildBackupsToolbar();
    StartTimersAndStatusBar();
    // Update applies the layout of every pane added so far; panes added after it would not show
    // until the next Update.
    m_auiManager.Update();

    // Binding comes last because it needs the ids of the menu items and tools created above.
    WireHandlers(true);
}

AppFrame::~AppFrame()
{
    // Unbinding comes first, while the tree and the lists it binds on still exist.
    WireHandlers(false);
    // UnInit detaches the manager from the frame before the frame is destroyed.
    m_auiManager.UnInit();
    // The tool bars are still children of the frame here, so their tools can still be read for
    // their ids.
    for (wxAuiToolBar* toolbar : {m_createToolbar, m_manageToolbar, m_backupsToolbar})
        ReleaseToolIds(toolbar);
}

void AppFrame::BuildNavigationPane()
{
    m_navigationPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // The Navigate pane docks on the left, in row 2 of layer 0, and cannot shrink below 175 by
    // 175.
    m_auiManager.AddPane(m_navigationPanel, wxAuiPaneInfo()
                                                .Name("Navigation")
                                                .Caption("Navigate")
                                                .Left()
                                                .Layer(0)
                                                .Row(2)
                                                .Position(0)
                                                .PinButton(true)
                                                .PaneBorder(false)
                                                .BestSize(wxSize(175, 175))
                                                .MinSize(wxSize(175, 175))
                                                .FloatingSize(wxSize(200, 200)));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_navigationTree = new wxTreeCtrl(m_navigationPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT);
    sizer->Add(m_navigationTree, 1, wxEXPAND, 5);
    m_navigationPanel->SetSizer(sizer);
    m_navigationPanel->Layout();
    sizer->Fit(m_navigationPanel);
}

void AppFrame::BuildJobsPane()
{
    m_jobsPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // The Jobs pane is the centre pane; it can be maximised but not moved or redocked.
    m_auiManager.AddPane(m_jobsPanel, wxAuiPaneInfo()
                                          .Name("MainPanel")
                                          .Caption("Jobs")
                                          .Center()
                                          .Layer(0)
                                          .Row(0)
                                          .Position(0)
                                          .MaximizeButton(true)
                                          .DockFixed(true)
                                          .Movable(false)
                                          .PaneBorder(false));

    m_jobsSizer = new wxBoxSizer(wxVERTICAL);
    m_jobsList = new wxDataViewListCtrl(m_jobsPanel, ID_JOBS_LIST, wxDefaultPosition, wxDefaultSize, 0);
    // The striped store is installed before the columns are appended. The sort is set after them,
    // because it needs a column's model index.
    StripedListStore& jobsStore = StripedListStore::MakeStriped(*m_jobsList);
    m_jobsColumnTitle = AppendColumn(m_jobsList, "Title");
    m_jobsColumnDescription = AppendColumn(m_jobsList, "Description");
    m_jobsColumnNextBackup = AppendColumn(m_jobsList, "Next Backup");
    m_jobsColumnSource = AppendPathColumn(m_jobsList, "Source");
    m_jobsColumnNextBackupType = AppendColumn(m_jobsList, "Next Backup Type");
    m_jobsColumnActiveSchedule = AppendColumn(m_jobsList, "Active Schedule");
    m_jobsColumnStatus = AppendColumn(m_jobsList, "Status");
    // The jobs list starts sorted by the Next Backup column.
    jobsStore.SortByValue(m_jobsColumnNextBackup->GetModelColumn());
    m_jobsSizer->Add(m_jobsList, 1, wxEXPAND | wxALL, 0);
    m_jobsPanel->SetSizer(m_jobsSizer);
    m_jobsPanel->Layout();
    m_jobsSizer->Fit(m_jobsPanel);
}

void AppFrame::BuildBackupsPane()
{
    m_backupsPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // The Backups pane also sits in the centre, but it can neither dock elsewhere nor float.
    m_auiManager.AddPane(m_backupsPanel, wxAuiPaneInfo()
                                             .Name("BackupsPanel")
                                             .Caption("Backups")
                                             .Center()
                                             .Layer(0)
                                             .Row(0)
                                             .Position(0)
                                             .MaximizeButton(true)
                                             .Dockable(false)
                                             .Floatable(false)
                                             .PaneBorder(false)
                                             .FloatingSize(wxSize(-1, 200)));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Unlike the jobs list, this list draws horizontal rules between rows.
    m_backupsList = new wxDataViewListCtrl(m_backupsPanel, ID_BACKUPS_LIST, wxDefaultPosition, wxDefaultSize,
                                           wxDV_HORIZ_RULES | wxDV_ROW_LINES);
    StripedListStore& backupsStore = StripedListStore::MakeStriped(*m_backupsList);
    m_backupsColumnBackupType = AppendColumn(m_backupsList, "Backup Type");
    m_backupsColumnCreated = AppendColumn(m_backupsList, "Created");
    m_backupsColumnBackupFile = AppendPathColumn(m_backupsList, "Backup File");
    m_backupsColumnNotes = AppendColumn(m_backupsList, "Notes");
    // The backups list starts sorted by the Created column.
    backupsStore.SortByValue(m_backupsColumnCreated->GetModelColumn());
    sizer->Add(m_backupsList, 1, wxEXPAND | wxALL, 0);
    m_backupsPanel->SetSizer(sizer);
    m_backupsPanel->Layout();
    sizer->Fit(m_backupsPanel);
}

void AppFrame::BuildMenuBar()
{
    m_menuBar = new wxMenuBar(0);
    // The letter after the ampersand is the menu's keyboard mnemonic; View, Options and Help have
    // none.
    m_menuBar->Append(BuildFileMenu(), "F&ile");
    m_menuBar->Append(BuildEditMenu(), "E&dit");
    m_menuBar->Append(BuildViewMenu(), "View");
    m_menuBar->Append(BuildOptionsMenu(), "Options");
    m_menuBar->Append(BuildHelpMenu(), "Help");
    SetMenuBar(m_menuBar);
}

wxMenu* AppFrame::BuildFileMenu()
{
    m_menuFile = new wxMenu();

    m_menuCreate = new wxMenu();
    m_menuItemNewJob = AppendCommand(m_menuCreate, ID_NEW_JOB, "New Job", "CTRL+N", "AddJob.bmp");
    m_menuItemCreateFullBackup =
        AppendCommand(m_menuCreate, ID_CREATE_FULL_BACKUP, "Full Backup", "CTRL+F", "CreateFull.bmp");
    m_menuItemCreateDifferentialBackup = AppendCommand(m_menuCreate, ID_CREATE_DIFFERENTIAL_BACKUP,
                                                       "Differential Backup", "CTRL+D", "CreateDifferential.bmp");
    m_menuItemCreateIncrementalBackup = AppendCommand(m_menuCreate, ID_CREATE_INCREMENTAL_BACKUP,
                                                      "Incremental Backup", "CTRL+I", "CreateIncremental.bmp");
    AppendSubmenu(m_menuFile, m_menuCreate, "Create", "CreateBackup.bmp");

    m_menuRestore = new wxMenu();
    m_menuItemRestoreFullBackup =
        AppendCommand(m_menuRestore, ID_RESTORE_FULL_BACKUP, "Full Backup", "CTRL+ALT+F", "RestoreFull.bmp");
    // This item has no fixed id; its generated id is bound later through the item pointer.
    m_menuItemRestoreDifferentialBackup = AppendCommand(m_menuRestore, wxID_ANY, "Differential Backup",
                                                        "CTRL+ALT+D", "RestoreDifferential.bmp");
    m_menuItemRestoreIncrementalBackup = AppendCommand(m_menuRestore, ID_RESTORE_INCREMENTAL_BACKUP,
                                                       "Incremental Backup", "CTRL+ALT+I", "RestoreIncremental.bmp");
    m_menuItemRestoreMostRecentBackup = AppendCommand(m_menuRestore, ID_RESTORE_MOST_RECENT_BACKUP,
                                                      "Most Recent Backup", "CTRL+ALT+M", "RestoreMostRecent.bmp");
    m_menuItemRestoreFile =
        AppendCommand(m_menuRestore, ID_RESTORE_FILE, "File", "CTRL+ALT+S", "RestoreSpecificFile.bmp");
    AppendSubmenu(m_menuFile, m_menuRestore, "Restore", "RestoreBackup.bmp");

    // The toolkit here has one bitmap per item, which serves as both the
    // checked and the unchecked one.
    m_menuItemMinimizeToTray =
        AppendCommand(m_menuFile, ID_MINIMIZE_TO_TRAY, "Minimize to Tray", "CTRL+T", "MinimizeToTray.bmp");
    m_menuFile->AppendSeparator();

    m_menuExport = new wxMenu();
    // Only the id is kept, since binding needs nothing else from the item.
    m_unnamedItemIds.exportJobs = AppendCommand(m_menuExport, ID_EXPORT_JOBS, "Jobs", "CTRL+SHIFT+E", nullptr)->GetId();
    AppendSubmenu(m_menuFile, m_menuExport, "Export", "Export.bmp");

    m_menuImport = new wxMenu();
    m_unnamedItemIds.importJobs = AppendCommand(m_menuImport, ID_IMPORT_JOBS, "Jobs", "CTRL+SHIFT+I", nullptr)->GetId();
    AppendSubmenu(m_menuFile, m_menuImport, "Import", "Import.bmp");
    m_menuFile->AppendSeparator();

    // Exit has a generated id, kept in m_unnamedItemIds; the Alt+F4 shortcut is part of its label
    // text.
    m_unnamedItemIds.exit = AppendCommand(m_menuFile, wxID_ANY, "Exit", "ALT+F4", nullptr)->GetId();
    return m_menuFile;
}

wxMenu* AppFrame::BuildEditMenu()
{
    m_menuEdit = new wxMenu();
    m_menuItemRefresh = AppendCommand(m_menuEdit, ID_REFRESH, "Refresh", "F5", "Refresh.bmp");
    m_menuItemEditJob = AppendCommand(m_menuEdit, ID_EDIT_JOB, "Edit Job", "CTRL+E", "EditJob.bmp");
    m_menuItemDuplicateJob =
        AppendCommand(m_menuEdit, ID_DUPLICATE_JOB, "Duplicate Job", "CTRL+SHIFT+D", "DuplicateJob.bmp");
    m_menuItemRenameJob = AppendCommand(m_menuEdit, ID_RENAME_JOB, "Rename Job", "CTRL+R", "Rename.bmp");
    m_menuItemDeleteJob = AppendCommand(m_menuEdit, ID_DELETE_JOB, "Delete Job", "Del", "DeleteJob.bmp");
    m_menuEdit->AppendSeparator();

    m_menuItemRushBackup =
        AppendCommand(m_menuEdit, ID_RUSH_BACKUP, "Rush Backup", "CTRL+SHIFT+R", "RushBackup.bmp");
    // An empty accelerator leaves the label unchanged, so these three items have no shortcut.
    m_unnamedItemIds.deleteBackup = AppendCommand(m_menuEdit, wxID_ANY, "Delete Backup", "", "Delete.bmp")->GetId();
    m_unnamedItemIds.editBackupNotes =
        AppendCommand(m_menuEdit, wxID_ANY, "Edit Backup Notes", "", "Edit.bmp")->GetId();
    m_unnamedItemIds.restoreBackup =
        AppendCommand(m_menuEdit, wxID_ANY, "Restore Backup", "", "RestoreBackup.bmp")->GetId();
    m_menuEdit->AppendSeparator();

    m_menuLocations = new wxMenu();
    m_menuItemOpenDestination =
        AppendCommand(m_menuLocations, ID_OPEN_DESTINATION, "Open Destination", "CTRL+ALT+E", nullptr);
    m_menuItemOpenSource = AppendCommand(m_menuLocations, ID_OPEN_SOURCE, "Open Source", "CTRL+ALT+O", nullptr);
    AppendSubmenu(m_menuEdit, m_menuLocations, "Locations", "Locations.bmp");
    return m_menuEdit;
}

wxMenu* AppFrame::BuildViewMenu()
{
    m_menuView = new wxMenu();
    m_unnamedItemIds.viewLogs =
        AppendCommand(m_menuView, ID_VIEW_LOGS, "View Logs", "CTRL+L", "Notifications.bmp")->GetId();
    m_unnamedItemIds.manageColumns = AppendCommand(m_menuView, wxID_ANY, "Manage Columns", "", nullptr)->GetId();
    m_menuView->AppendSeparator();

    m_menuToolbars = new wxMenu();
    // These are check items; their check marks are not set here.
    m_menuItemManageToolbar = AppendCommand(m_menuToolbars, wxID_ANY, "Manage", "", nullptr, wxITEM_CHECK);
    m_menuItemCreateToolbar = AppendCommand(m_menuToolbars, wxID_ANY, "Create", "", nullptr, wxITEM_CHECK);
    m_menuItemBackupsToolbar = AppendCommand(m_menuToolbars, wxID_ANY, "Backups", "", nullptr, wxITEM_CHECK);
    AppendSubmenu(m_menuView, m_menuToolbars, "Toolbars", nullptr);

    m_menuWindows = new wxMenu();
    m_menuItemNavigateWindow = AppendCommand(m_menuWindows, wxID_ANY, "Navigate", "", nullptr, wxITEM_CHECK);
    m_menuItemBackupsWindow = AppendCommand(m_menuWindows, wxID_ANY, "Backups", "", nullptr, wxITEM_CHECK);
    m_menuItemJobsWindow = AppendCommand(m_menuWindows, wxID_ANY, "Jobs", "", nullptr, wxITEM_CHECK);
    AppendSubmenu(m_menuView, m_menuWindows, "Windows", nullptr);

    m_menuLayout = new wxMenu();
    // The Load submenu is created empty here.
    m_menuLayoutLoad = new wxMenu();
    AppendSubmenu(m_menuLayout, m_menuLayoutLoad, "Load", nullptr);
    m_unnamedItemIds.saveLayout = AppendCommand(m_menuLayout, wxID_ANY, "Save Current", "", nullptr)->GetId();
    m_unnamedItemIds.manageLayouts = AppendCommand(m_menuLayout, wxID_ANY, "Manage", "", nullptr)->GetId();
    AppendSubmenu(m_menuView, m_menuLayout, "Layout", nullptr);

    m_menuItemShowStatusBar = AppendCommand(m_menuView, wxID_ANY, "Show Status Bar", "", nullptr, wxITEM_CHECK);
    return m_menuView;
}

wxMenu* AppFrame::BuildOptionsMenu()
{
    m_menuOptions = new wxMenu();
    m_unnamedItemIds.settings =
        AppendCommand(m_menuOptions, ID_SETTINGS, "Settings", "CTRL+S", "Settings.bmp")->GetId();
    return m_menuOptions;
}

wxMenu* AppFrame::BuildHelpMenu()
{
    m_menuHelp = new wxMenu();
    m_unnamedItemIds.usersGuide = AppendCommand(m_menuHelp, ID_USERS_GUIDE, "User's Guide", "F1", nullptr)->GetId();
    m_unnamedItemIds.support = AppendCommand(m_menuHelp, wxID_ANY, "Support", "", nullptr)->GetId();
    m_menuHelp->AppendSeparator();
    m_unnamedItemIds.socialMediaPage = AppendCommand(m_menuHelp, wxID_ANY, "Mastodon", "", "Mastodon.bmp")->GetId();
    m_unnamedItemIds.checkForUpdates =
        AppendCommand(m_menuHelp, wxID_ANY, "Check for Updates", "", "CheckForUpdates.bmp")->GetId();
    m_menuHelp->AppendSeparator();
    m_unnamedItemIds.about = AppendCommand(m_menuHelp, wxID_ANY, "About", "", "Quorvel.bmp")->GetId();
    return m_menuHelp;
}

void AppFrame::BuildCreateToolbar()
{
    m_createToolbar = NewToolbar(this);
    // With wxID_ANY, AddTool reserves a fresh id for the tool. All these tools share the label
    // "tool"; only the tooltip tells them apart.
    m_toolCreateFullBackup = AddTool(m_createToolbar, wxID_ANY, "tool", "Create Full Backup", "CreateFull.bmp");
    m_toolCreateDifferentialBackup =
        AddTool(m_createToolbar, wxID_ANY, "tool", "Create Differential Backup", "CreateDifferential.bmp");
    m_toolCreateIncrementalBackup =
        AddTool(m_createToolbar, wxID_ANY, "tool", "Create Incremental Backup", "CreateIncremental.bmp");
    m_toolRestoreFullBackup = AddTool(m_createToolbar, wxID_ANY, "tool", "Restore Full Backup", "RestoreFull.bmp");
    m_toolRestoreDifferentialBackup =
        AddTool(m_createToolbar, wxID_ANY, "tool", "Restore Differential Backup", "RestoreDifferential.bmp");
    m_toolRestoreIncrementalBackup =
        AddTool(m_createToolbar, wxID_ANY, "tool", "Restore Incremental Backup", "RestoreIncremental.bmp");
    m_toolRestoreMostRecentBackup =
        AddTool(m_createToolbar, wxID_ANY, "tool", "Restore Most Recent Backup", "RestoreMostRecent.bmp");
    m_toolRestoreFile = AddTool(m_createToolbar, wxID_ANY, "tool", "Restore File", "RestoreSpecificFile.bmp");
    // Realize lays out all the tools before the bar becomes a pane, so the pane is added with the
    // bar's final contents.
    m_createToolbar->Realize();
    m_auiManager.AddPane(m_createToolbar, ToolbarPane("CreateToolbar", "Create", 1, true));
}

void AppFrame::BuildManageToolbar()
{
    m_manageToolbar = NewToolbar(this);
    // A fixed id is used as given and is not given back in the destructor.
    m_toolAddJob = AddTool(m_manageToolbar, ID_TOOL_ADD_JOB, "tool", "Add Job", "AddJob.bmp");
    m_toolDuplicateJob =
        AddTool(m_manageToolbar, ID_TOOL_DUPLICATE_JOB, "Duplicate", "Duplicate Job", "DuplicateJob.bmp");
    m_manageToolbar->AddSeparator();
    m_toolRefresh = AddTool(m_manageToolbar, wxID_ANY, "tool", "Refresh", "Refresh.bmp");
    m_toolEditJob = AddTool(m_manageToolbar, ID_TOOL_EDIT_JOB, "tool", "Edit Job", "EditJob.bmp");
    m_toolRenameJob = AddTool(m_manageToolbar, wxID_ANY, "tool", "Rename Job", "Rename.bmp");
    // The tool shows the picture of the Delete Backup tool, the menu item its own.
    m_toolDeleteJob = AddTool(m_manageToolbar, ID_TOOL_DELETE_JOB, "tool", "Delete Job", "Delete.bmp");
    m_manageToolbar->AddSeparator();
    m_toolRushBackup = AddTool(m_manageToolbar, ID_TOOL_RUSH_BACKUP, "tool", "Rush Backup", "RushBackup.bmp");
    m_toolShowLog = AddTool(m_manageToolbar, wxID_ANY, "tool", "Show Log", "Notifications.bmp");
    m_manageToolbar->AddSeparator();
    m_toolSettings = AddTool(m_manageToolbar, wxID_ANY, "tool", "Settings", "Settings.bmp");
    m_manageToolbar->Realize();
    m_auiManager.AddPane(m_manageToolbar, ToolbarPane("ManageToolbar", "Manage", 0, true));
}

void AppFrame::BuildBackupsToolbar()
{
    m_backupsToolbar = NewToolbar(this);
    m_toolDeleteBackup = AddTool(m_backupsToolbar, wxID_ANY, "tool", "Delete Backup", "Delete.bmp");
    m_toolEditBackupNote = AddTool(m_backupsToolbar, wxID_ANY, "tool", "Edit Backup Note", "Edit.bmp");
    m_toolRestoreBackup = AddTool(m_backupsToolbar, wxID_ANY, "tool", "Restore Backup", "RestoreBackup.bmp");
    m_backupsToolbar->Realize();
    // The Backups bar is the only tool bar not fixed to its dock.
    m_auiManager.AddPane(m_backupsToolbar, ToolbarPane("BackupsToolbar", "Backups", 0, false));
}

void AppFrame::StartTimersAndStatusBar()
{
    // SetOwner sends this timer's events to the frame under the given id, which WireHandlers binds
    // the handler to.
    m_shadowCopyTimer.SetOwner(this, ID_SHADOW_COPY_TIMER);
    m_shadowCopyTimer.Start(kShadowCopyInterval, wxTIMER_CONTINUOUS);
    // Four status fields, with a size grip.
    m_statusBar = CreateStatusBar(4, wxSTB_SIZEGRIP, wxID_ANY);
    m_requestTimer.SetOwner(this, ID_REQUEST_TIMER);
    m_requestTimer.Start(kRequestInterval, wxTIMER_CONTINUOUS);
}

void AppFrame::WireHandlers(bool bind)
{
    Wire(bind, this, wxEVT_CLOSE_WINDOW, &AppFrame::OnCloseWindow, this);
    Wire(bind, this, wxEVT_UPDATE_UI, &AppFrame::OnUpdateUI, this);
    Wire(bind, m_navigationTree, wxEVT_SET_FOCUS, &AppFrame::OnNavigationSetFocus, this);
    Wire(bind, m_navigationTree, wxEVT_TREE_ITEM_ACTIVATED, &AppFrame::OnNavigationItemActivated, this);
    Wire(bind, m_navigationTree, wxEVT_TREE_SEL_CHANGED, &AppFrame::OnNavigationSelChanged, this);
    // List events are command events that travel up to the frame. The list's id filter tells the
    // jobs list apart from the backups list, since both send the same event types.
    Wire(bind, this, wxEVT_DATAVIEW_COLUMN_HEADER_RIGHT_CLICK, &AppFrame::OnJobListColumnHeaderRightClick, this,
         ID_JOBS_LIST);
    Wire(bind, this, wxEVT_DATAVIEW_COLUMN_SORTED, &AppFrame::OnJobListColumnSorted, this, ID_JOBS_LIST);
    Wire(bind, this, wxEVT_DATAVIEW_ITEM_ACTIVATED, &AppFrame::OnJobListItemActivated, this, ID_JOBS_LIST);
    Wire(bind, this, wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &AppFrame::OnJobListContextMenu, this, ID_JOBS_LIST);
    Wire(bind, this, wxEVT_DATAVIEW_SELECTION_CHANGED, &AppFrame::OnJobListSelectionChanged, this, ID_JOBS_LIST);
    // Focus events do not travel to the parent, so this one is bound on the list itself.
    Wire(bind, m_jobsList, wxEVT_SET_FOCUS, &AppFrame::OnJobListSetFocus, this);
    Wire(bind, this, wxEVT_DATAVIEW_ITEM_ACTIVATED, &AppFrame::OnBackupsListItemActivated, this, ID_BACKUPS_LIST);
    Wire(bind, this, wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &AppFrame::OnBackupsListContextMenu, this, ID_BACKUPS_LIST);
    Wire(bind, this, wxEVT_DATAVIEW_SELECTION_CHANGED, &AppFrame::OnBackupsListSelectionChanged, this,
         ID_BACKUPS_LIST);
    Wire(bind, m_backupsList, wxEVT_SET_FOCUS, &AppFrame::OnBackupsListSetFocus, this);

    // Each menu handler is bound to the id read back from its item, so items with fixed and
    // generated ids bind in the same way.
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnNewJob, this, m_menuItemNewJob->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnCreateFullBackup, this, m_menuItemCreateFullBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnCreateDifferentialBackup, this,
         m_menuItemCreateDifferentialBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnCreateIncrementalBackup, this,
         m_menuItemCreateIncrementalBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnRestoreFullBackup, this, m_menuItemRestoreFullBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnRestoreDifferentialBackup, this,
         m_menuItemRestoreDifferentialBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnRestoreIncrementalBackup, this,
         m_menuItemRestoreIncrementalBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnRestoreMostRecentBackup, this,
         m_menuItemRestoreMostRecentBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnRestoreFile, this, m_menuItemRestoreFile->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnMinimizeToTray, this, m_menuItemMinimizeToTray->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnExportJobs, this, m_unnamedItemIds.exportJobs);
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnImportJobs, this, m_unnamedItemIds.importJobs);
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnExit, this, m_unnamedItemIds.exit);
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnRefresh, this, m_menuItemRefresh->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnEditJob, this, m_menuItemEditJob->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnDuplicateJob, this, m_menuItemDuplicateJob->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnRenameJob, this, m_menuItemRenameJob->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnDeleteJob, this, m_menuItemDeleteJob->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnRushBackup, this, m_menuItemRushBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnDeleteBackup, this, m_unnamedItemIds.deleteBackup);
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnEditBackupNotes, this, m_unnamedItemIds.editBackupNotes);
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnRestoreBackup, this, m_unnamedItemIds.restoreBackup);
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnOpenDestination, this, m_menuItemOpenDestination->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnOpenSource, this, m_menuItemOpenSource->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnViewLogs, this, m_unnamedItemIds.viewLogs);
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnManageColumns, this, m_unnamedItemIds.manageColumns);
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToggleManageToolbar, this, m_menuItemManageToolbar->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToggleCreateToolbar, this, m_menuItemCreateToolbar->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToggleBackupsToolbar, this, m_menuItemBackupsToolbar->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToggleNavigateWindow, this, m_menuItemNavigateWindow->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToggleBackupsWindow, this, m_menuItemBackupsWindow->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToggleJobsWindow, this, m_menuItemJobsWindow->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnSaveLayout, this, m_unnamedItemIds.saveLayout);
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnManageLayouts, this, m_unnamedItemIds.manageLayouts);
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnShowStatusBar, this, m_menuItemShowStatusBar->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnSettings, this, m_unnamedItemIds.settings);
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnUsersGuide, this, m_unnamedItemIds.usersGuide);
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnSupport, this, m_unnamedItemIds.support);
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnSocialMediaPage, this, m_unnamedItemIds.socialMediaPage);
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnCheckForUpdates, this, m_unnamedItemIds.checkForUpdates);
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnAbout, this, m_unnamedItemIds.about);

    // A tool's click reaches the frame as a menu event carrying the tool's id, which is why tools
    // and menu items share this event type.
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolCreateFullBackup, this, m_toolCreateFullBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolCreateDifferentialBackup, this,
         m_toolCreateDifferentialBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolCreateIncrementalBackup, this,
         m_toolCreateIncrementalBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolRestoreFullBackup, this, m_toolRestoreFullBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolRestoreDifferentialBackup, this,
         m_toolRestoreDifferentialBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolRestoreIncrementalBackup, this,
         m_toolRestoreIncrementalBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolRestoreMostRecentBackup, this,
         m_toolRestoreMostRecentBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolRestoreFile, this, m_toolRestoreFile->GetId());
    // This update-UI handler is bound on the Manage tool bar itself rather than on the frame.
    Wire(bind, m_manageToolbar, wxEVT_UPDATE_UI, &AppFrame::OnManageToolbarUpdateUI, this);
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolAddJob, this, m_toolAddJob->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolDuplicateJob, this, m_toolDuplicateJob->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolRefresh, this, m_toolRefresh->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolEditJob, this, m_toolEditJob->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolRenameJob, this, m_toolRenameJob->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolDeleteJob, this, m_toolDeleteJob->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolRushBackup, this, m_toolRushBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolShowLog, this, m_toolShowLog->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolSettings, this, m_toolSettings->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolDeleteBackup, this, m_toolDeleteBackup->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolEditBackupNote, this, m_toolEditBackupNote->GetId());
    Wire(bind, this, wxEVT_MENU, &AppFrame::OnToolRestoreBackup, this, m_toolRestoreBackup->GetId());
    // Each timer is told apart by the id given to SetOwner.
    Wire(bind, this, wxEVT_TIMER, &AppFrame::OnShadowCopyTimer, this, ID_SHADOW_COPY_TIMER);
    Wire(bind, this, wxEVT_TIMER, &AppFrame::OnRequestTimer, this, ID_REQUEST_TIMER);
}
