// The main window's form: what it builds and where its events go.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <wx/accel.h>
#include <wx/utils.h>

#include "DialogTesting.h"
#include "gui/ResourcePaths.h"
#include "gui/forms/AppFrame.h"
#include "support/EventLoop.h"

namespace {

// The handlers that take command events (menus and tools).
#define QV_COMMAND_HANDLERS(X)                                                                            \
    X(OnNewJob) X(OnCreateFullBackup) X(OnCreateDifferentialBackup) X(OnCreateIncrementalBackup)          \
    X(OnRestoreFullBackup) X(OnRestoreDifferentialBackup) X(OnRestoreIncrementalBackup)                   \
    X(OnRestoreMostRecentBackup) X(OnRestoreFile) X(OnMinimizeToTray) X(OnExportJobs) X(OnImportJobs)     \
    X(OnExit) X(OnRefresh) X(OnEditJob) X(OnDuplicateJob) X(OnRenameJob) X(OnDeleteJob) X(OnRushBackup)   \
    X(OnDeleteBackup) X(OnEditBackupNotes) X(OnRestoreBackup) X(OnOpenDestination) X(OnOpenSource)        \
    X(OnViewLogs) X(OnManageColumns) X(OnToggleManageToolbar) X(OnToggleCreateToolbar)                    \
    X(OnToggleBackupsToolbar) X(OnToggleNavigateWindow) X(OnToggleBackupsWindow) X(OnToggleJobsWindow)    \
    X(OnSaveLayout) X(OnManageLayouts) X(OnShowStatusBar) X(OnSettings) X(OnUsersGuide) X(OnSupport)      \
    X(OnSocialMediaPage) X(OnCheckForUpdates) X(OnAbout) X(OnToolCreateFullBackup)                        \
    X(OnToolCreateDifferentialBackup) X(OnToolCreateIncrementalBackup) X(OnToolRestoreFullBackup)         \
    X(OnToolRestoreDifferentialBackup) X(OnToolRestoreIncrementalBackup)                                  \
    X(OnToolRestoreMostRecentBackup) X(OnToolRestoreFile) X(OnToolAddJob) X(OnToolDuplicateJob)           \
    X(OnToolRefresh) X(OnToolEditJob) X(OnToolRenameJob) X(OnToolDeleteJob) X(OnToolRushBackup)           \
    X(OnToolShowLog) X(OnToolSettings) X(OnToolDeleteBackup) X(OnToolEditBackupNote) X(OnToolRestoreBackup)

// The form with every handler but the close handler recording its name.
class RecordingFrame : public AppFrame {
public:
    using AppFrame::m_auiManager;
    using AppFrame::m_backupsList;
    using AppFrame::m_backupsToolbar;
    using AppFrame::m_createToolbar;
    using AppFrame::m_jobsList;
    using AppFrame::m_manageToolbar;
    using AppFrame::m_menuBar;
    using AppFrame::m_navigationTree;
    using AppFrame::m_requestTimer;
    using AppFrame::m_shadowCopyTimer;
    using AppFrame::m_statusBar;

    // Names of the handlers reached since the last Send cleared the list, one entry per call, so a
    // handler that runs twice shows up twice.
    std::vector<std::string> calls;

// Each name in QV_COMMAND_HANDLERS becomes an override that appends its own name through #name.
// Adding a handler to that list is all it takes for it to be recorded.
#define QV_RECORD(name) \
    void name(wxCommandEvent&) override { calls.push_back(#name); }
    QV_COMMAND_HANDLERS(QV_RECORD)
#undef QV_RECORD

    void OnNavigationSetFocus(wxFocusEvent&) override { calls.push_back("OnNavigationSetFocus"); }
    void OnNavigationItemActivated(wxTreeEvent&) override { calls.push_back("OnNavigationItemActivated"); }
    void OnNavigationSelChanged(wxTreeEvent&) override { calls.push_back("OnNavigationSelChanged"); }
    void OnJobListColumnHeaderRightClick(wxDataViewEvent&) override
    {
        calls.push_back("OnJobListColumnHeaderRightClick");
    }
    void OnJobListColumnSorted(wxDataViewEvent&) override { calls.push_back("OnJobListColumnSorted"); }
    void OnJobListItemActivated(wxDataViewEvent&) override { calls.push_back("OnJobListItemActivated"); }
    void OnJobListContextMenu(wxDataViewEvent&) override { calls.push_back("OnJobListContextMenu"); }
    void OnJobListSelectionChanged(wxDataViewEvent&) override { calls.push_back("OnJobListSelectionChanged"); }
    void OnJobListSetFocus(wxFocusEvent&) override { calls.push_back("OnJobListSetFocus"); }
    void OnBackupsListItemActivated(wxDataViewEvent&) override { calls.push_back("OnBackupsListItemActivated"); }
    void OnBackupsListContextMenu(wxDataViewEvent&) override { calls.push_back("OnBackupsListContextMenu"); }
    void OnBackupsListSelectionChanged(wxDataViewEvent&) override
    {
        calls.push_back("OnBackupsListSelectionChanged");
    }
    void OnBackupsListSetFocus(wxFocusEvent&) override { calls.push_back("OnBackupsListSetFocus"); }
    // The update-UI handler records like the others. A later test expects it from the manage tool
    // bar and from no other bar.
    void OnManageToolbarUpdateUI(wxUpdateUIEvent&) override { calls.push_back("OnManageToolbarUpdateUI"); }
    void OnShadowCopyTimer(wxTimerEvent&) override { calls.push_back("OnShadowCopyTimer"); }
    void OnRequestTimer(wxTimerEvent&) override { calls.push_back("OnRequestTimer"); }

    // Sends `event` to `target` as the toolkit would and returns the names
    // of the handlers that it reached.
    std::vector<std::string> Send(wxWindow* target, wxEvent& event)
    {
        // Clearing first makes the result list only the handlers of this one event.
        calls.clear();
        event.SetEventObject(target);
        // ProcessWindowEvent runs the target's own handlers and then sends command events on to
        // its parents. That is how a tool click sent to a tool bar reaches the frame. Focus events
        // do not travel up this way, so they reach a handler only if the form connects it on the
        // control itself.
        target->ProcessWindowEvent(event);
        return calls;
    }
};

// The menu item at `path`: the menu's title as the menu bar holds it, then
// the labels (without mnemonics or accelerator) of the submenu entries and
// of the item.
wxMenuItem* FindItem(wxMenuBar* bar, const std::vector<wxString>& path)
{
    // If no title matches, menu stays null, the loop below does not run, and the result is null.
    wxMenu* menu = nullptr;
    // Titles are compared as the bar stores them, mnemonic included, so a path must start with
    // "F&ile" and not "File".
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        if (bar->GetMenuLabel(i) == path.front())
            menu = bar->GetMenu(i);
    wxMenuItem* found = nullptr;
    for (size_t step = 1; menu && step < path.size(); ++step) {
        // found is reset at each step, so a label that is missing at any depth makes the result
        // null. When a label appears twice in one menu, the later item wins.
        found = nullptr;
        for (wxMenuItem* item : menu->GetMenuItems())
            if (!item->IsSeparator() && item->GetItemLabelText() == path[step])
                found = item;
        // The search descends into the found entry's submenu for the next label. When the entry
        // has none, menu becomes null and the loop stops.
        menu = found ? found->GetSubMenu() : nullptr;
    }
    return found;
}

// Joins a path for failure messages. For example, {"F&ile", "Create", "New Job"} becomes "F&ile >
// Create > New Job".
std::string PathText(const std::vector<wxString>& path)
{
    wxString text;
    for (const wxString& part : path)
        text += (text.empty() ? "" : " > ") + part;
    return text.ToStdString();
}

class AppFrameFormTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Each test gets a new recording frame, so the calls and the menus never carry over
        // between tests.
        frame = new RecordingFrame;
    }
    void TearDown() override
    {
        // The frame's deletion is deferred, so the loop is drained to complete it before the base
        // class tears down.
        frame->Destroy();
        quorvel::test::DrainEventLoop();
        DialogTest::TearDown();
    }

    RecordingFrame* frame = nullptr;
};

// Rows with this id leave the item's id unchecked, because the toolkit assigns it. Uniqueness is
// still checked for them.
constexpr int kAnyId = wxID_ANY;

// One menu item: its path as FindItem takes it, the accelerator text after the tab (empty for
// none), the pinned id or kAnyId, the kind, whether it shows a picture, and the one handler its
// command must reach.
struct MenuRow {
    std::vector<wxString> path;
    const char* accelerator;
    int id;
    wxItemKind kind;
    bool picture;
    const char* handler;
};

const std::vector<MenuRow>& MenuRows()
{
    static const std::vector<MenuRow> rows = {
        {{"F&ile", "Create", "New Job"}, "CTRL+N", AppFrame::ID_NEW_JOB, wxITEM_NORMAL, true, "OnNewJob"},
        {{"F&ile", "Create", "Full Backup"}, "CTRL+F", AppFrame::ID_CREATE_FULL_BACKUP, wxITEM_NORMAL, true,
         "OnCreateFullBackup"},
        {{"F&ile", "Create", "Differential Backup"}, "CTRL+D", AppFrame::ID_CREATE_DIFFERENTIAL_BACKUP,
         wxITEM_NORMAL, true, "OnCreateDifferentialBackup"},
        {{"F&ile", "Create", "Incremental Backup"}, "CTRL+I", AppFrame::ID_CREATE_INCREMENTAL_BACKUP,
         wxITEM_NORMAL, true, "OnCreateIncrementalBackup"},
        {{"F&ile", "Restore", "Full Backup"}, "CTRL+ALT+F", AppFrame::ID_RESTORE_FULL_BACKUP, wxITEM_NORMAL, true,
         "OnRestoreFullBackup"},
        {{"F&ile", "Restore", "Differential Backup"}, "CTRL+ALT+D", kAnyId, wxITEM_NORMAL, true,
         "OnRestoreDifferentialBackup"},
        {{"F&ile", "Restore", "Incremental Backup"}, "CTRL+ALT+I", AppFrame::ID_RESTORE_INCREMENTAL_BACKUP,
         wxITEM_NORMAL, true, "OnRestoreIncrementalBackup"},
        {{"F&ile", "Restore", "Most Recent Backup"}, "CTRL+ALT+M", AppFrame::ID_RESTORE_MOST_RECENT_BACKUP,
         wxITEM_NORMAL, true, "OnRestoreMostRecentBackup"},
        {{"F&ile", "Restore", "File"}, "CTRL+ALT+S", AppFrame::ID_RESTORE_FILE, wxITEM_NORMAL, true,
         "OnRestoreFile"},
        {{"F&ile", "Minimize to Tray"}, "CTRL+T", AppFrame::ID_MINIMIZE_TO_TRAY, wxITEM_NORMAL, true,
         "OnMinimizeToTray"},
        {{"F&ile", "Export", "Jobs"}, "CTRL+SHIFT+E", AppFrame::ID_EXPORT_JOBS, wxITEM_NORMAL, false,
         "OnExportJobs"},
        {{"F&ile", "Import", "Jobs"}, "CTRL+SHIFT+I", AppFrame::ID_IMPORT_JOBS, wxITEM_NORMAL, false,
         "OnImportJobs"},
        {{"F&ile", "Exit"}, "ALT+F4", kAnyId, wxITEM_NORMAL, false, "OnExit"},
        {{"E&dit", "Refresh"}, "F5", AppFrame::ID_REFRESH, wxITEM_NORMAL, true, "OnRefresh"},
        {{"E&dit", "Edit Job"}, "CTRL+E", AppFrame::ID_EDIT_JOB, wxITEM_NORMAL, true, "OnEditJob"},
        {{"E&dit", "Duplicate Job"}, "CTRL+SHIFT+D", AppFrame::ID_DUPLICATE_JOB, wxITEM_NORMAL, true,
         "OnDuplicateJob"},
        {{"E&dit", "Rename Job"}, "CTRL+R", AppFrame::ID_RENAME_JOB, wxITEM_NORMAL, true, "OnRenameJob"},
        {{"E&dit", "Delete Job"}, "Del", AppFrame::ID_DELETE_JOB, wxITEM_NORMAL, true, "OnDeleteJob"},
        {{"E&dit", "Rush Backup"}, "CTRL+SHIFT+R", AppFrame::ID_RUSH_BACKUP, wxITEM_NORMAL, true, "OnRushBackup"},
        {{"E&dit", "Delete Backup"}, "", kAnyId, wxITEM_NORMAL, true, "OnDeleteBackup"},
        {{"E&dit", "Edit Backup Notes"}, "", kAnyId, wxITEM_NORMAL, true, "OnEditBackupNotes"},
        {{"E&dit", "Restore Backup"}, "", kAnyId, wxITEM_NORMAL, true, "OnRestoreBackup"},
        {{"E&dit", "Locations", "Open Destination"}, "CTRL+ALT+E", AppFrame::ID_OPEN_DESTINATION, wxITEM_NORMAL,
         false, "OnOpenDestination"},
        {{"E&dit", "Locations", "Open Source"}, "CTRL+ALT+O", AppFrame::ID_OPEN_SOURCE, wxITEM_NORMAL, false,
         "OnOpenSource"},
        {{"View", "View Logs"}, "CTRL+L", AppFrame::ID_VIEW_LOGS, wxITEM_NORMAL, true, "OnViewLogs"},
        {{"View", "Manage Columns"}, "", kAnyId, wxITEM_NORMAL, false, "OnManageColumns"},
        {{"View", "Toolbars", "Manage"}, "", kAnyId, wxITEM_CHECK, false, "OnToggleManageToolbar"},
        {{"View", "Toolbars", "Create"}, "", kAnyId, wxITEM_CHECK, false, "OnToggleCreateToolbar"},
        {{"View", "Toolbars", "Backups"}, "", kAnyId, wxITEM_CHECK, false, "OnToggleBackupsToolbar"},
        {{"View", "Windows", "Navigate"}, "", kAnyId, wxITEM_CHECK, false, "OnToggleNavigateWindow"},
        {{"View", "Windows", "Backups"}, "", kAnyId, wxITEM_CHECK, false, "OnToggleBackupsWindow"},
        {{"View", "Windows", "Jobs"}, "", kAnyId, wxITEM_CHECK, false, "OnToggleJobsWindow"},
        {{"View", "Layout", "Save Current"}, "", kAnyId, wxITEM_NORMAL, false, "OnSaveLayout"},
        {{"View", "Layout", "Manage"}, "", kAnyId, wxITEM_NORMAL, false, "OnManageLayouts"},
        {{"View", "Show Status Bar"}, "", kAnyId, wxITEM_CHECK, false, "OnShowStatusBar"},
        {{"Options", "Settings"}, "CTRL+S", AppFrame::ID_SETTINGS, wxITEM_NORMAL, true, "OnSettings"},
        {{"Help", "User's Guide"}, "F1", AppFrame::ID_USERS_GUIDE, wxITEM_NORMAL, false, "OnUsersGuide"},
        {{"Help", "Support"}, "", kAnyId, wxITEM_NORMAL, false, "OnSupport"},
        {{"Help", "Mastodon"}, "", kAnyId, wxITEM_NORMAL, true, "OnSocialMediaPage"},
        {{"Help", "Check for Updates"}, "", kAnyId, wxITEM_NORMAL, true, "OnCheckForUpdates"},
        {{"Help", "About"}, "", kAnyId, wxITEM_NORMAL, true, "OnAbout"},
    };
    return rows;
}

}  // namespace

TEST_F(AppFrameFormTest, EveryMenuCommandHasItsTextIdKindAndPictureAndReachesItsOwnHandler)
{
    // Pictures are loaded from the resource folder. Without it, every picture check would fail, so
    // the test stops early and names the variable.
    ASSERT_FALSE(ResourceFolder().empty()) << "the build's resource folder (" << kResourceFolderVariable << ")";
    // Each accelerator is stored as a pair of flags and key code. A false second from insert means
    // two items share a key.
    std::set<std::pair<int, int>> accelerators;
    std::set<int> ids;
    for (const MenuRow& row : MenuRows()) {
        const std::string where = PathText(row.path);
        wxMenuItem* item = FindItem(frame->m_menuBar, row.path);
        ASSERT_NE(item, nullptr) << where;
        const wxString label = row.path.back();
        // The full label carries the accelerator after a tab, for example "New Job\tCTRL+N". Rows
        // without one compare the plain label.
        EXPECT_EQ(item->GetItemLabel(), *row.accelerator ? label + "\t" + row.accelerator : label) << where;
        EXPECT_TRUE(item->GetHelp().empty()) << where;
        if (row.id != kAnyId) {
            EXPECT_EQ(item->GetId(), row.id) << where;
        }
        EXPECT_EQ(item->GetKind(), row.kind) << where;
        EXPECT_EQ(item->GetBitmap().IsOk(), row.picture) << where;
        EXPECT_TRUE(item->IsEnabled()) << where;
        // Only check items are tested this way, and each must start unchecked.
        if (item->IsCheckable()) {
            EXPECT_FALSE(item->IsChecked()) << where;
        }
        if (*row.accelerator) {
            // GetAccel returns a new entry that the caller owns, so unique_ptr frees it. A null
            // entry means the toolkit could not parse the label's accelerator.
            std::unique_ptr<wxAcceleratorEntry> accelerator(item->GetAccel());
            ASSERT_NE(accelerator, nullptr) << where << ": the toolkit reads its accelerator";
            EXPECT_TRUE(accelerators.insert({accelerator->GetFlags(), accelerator->GetKeyCode()}).second)
                << where << ": an accelerator of its own";
        }
        // Ids must be unique across all rows, including those whose id is not pinned.
        EXPECT_TRUE(ids.insert(item->GetId()).second) << where << ": an id of its own";

        wxCommandEvent command(wxEVT_MENU, item->GetId());
        // The menu command must reach exactly the row's handler. A second name would mean the id
        // is bound twice, and none would mean it is not bound at all.
        EXPECT_EQ(frame->Send(frame, command), std::vector<std::string>{row.handler}) << where;
    }
}

TEST_F(AppFrameFormTest, TheMenuBarHoldsFiveMenusWithTheirSubmenusAndSeparators)
{
    wxMenuBar* bar = frame->m_menuBar;
    ASSERT_EQ(frame->GetMenuBar(), bar);
    // The titles are written with their mnemonics, as the bar stores them.
    const std::vector<wxString> titles = {"F&ile", "E&dit", "View", "Options", "Help"};
    ASSERT_EQ(bar->GetMenuCount(), titles.size());
    for (size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(bar->GetMenuLabel(i), titles[i]);

    // Each menu's entries top to bottom: "-" a separator, a trailing ">" a submenu.
    const auto entries = [](wxMenu* menu) {
        std::vector<wxString> texts;
        for (wxMenuItem* item : menu->GetMenuItems())
            texts.push_back(item->IsSeparator() ? wxString("-")
                                                : item->GetItemLabelText() + (item->IsSubMenu() ? ">" : ""));
        return texts;
    };
    using Texts = std::vector<wxString>;
    EXPECT_EQ(entries(bar->GetMenu(0)), (Texts{"Create>", "Restore>", "Minimize to Tray", "-", "Export>", "Import>",
                                               "-", "Exit"}));
    EXPECT_EQ(entries(bar->GetMenu(1)),
              (Texts{"Refresh", "Edit Job", "Duplicate Job", "Rename Job", "Delete Job", "-", "Rush Backup",
                     "Delete Backup", "Edit Backup Notes", "Restore Backup", "-", "Locations>"}));
    EXPECT_EQ(entries(bar->GetMenu(2)), (Texts{"View Logs", "Manage Columns", "-", "Toolbars>", "Windows>",
                                               "Layout>", "Show Status Bar"}));
    EXPECT_EQ(entries(bar->GetMenu(3)), (Texts{"Settings"}));
    EXPECT_EQ(entries(bar->GetMenu(4)),
              (Texts{"User's Guide", "Support", "-", "Mastodon", "Check for Updates", "-", "About"}));

    // Load is left out of MenuRows because it is a submenu without a handler. The layout code
    // fills it with items at run time.
    wxMenuItem* load = FindItem(bar, {"View", "Layout", "Load"});
    ASSERT_NE(load, nullptr);
    ASSERT_NE(load->GetSubMenu(), nullptr);
    EXPECT_EQ(load->GetSubMenu()->GetMenuItemCount(), 0u) << "the saved layouts are added at run time";

    // These submenu entries must carry a picture themselves, not only the items inside them.
    for (const std::vector<wxString>& submenu : std::vector<std::vector<wxString>>{
             {"F&ile", "Create"}, {"F&ile", "Restore"}, {"F&ile", "Export"}, {"F&ile", "Import"},
             {"E&dit", "Locations"}}) {
        wxMenuItem* entry = FindItem(bar, submenu);
        ASSERT_NE(entry, nullptr) << PathText(submenu);
        EXPECT_TRUE(entry->GetBitmap().IsOk()) << PathText(submenu) << " shows its picture";
    }
}

namespace {

// One tool in bar order: tooltip, label, pinned id or kAnyId, and expected handler. A null tooltip
// marks a separator, and the other fields of that row are then not read.
struct ToolRow {
    const char* tooltip;  // nullptr for a separator
    const char* label;
    int id;
    const char* handler;
};

}  // namespace

TEST_F(AppFrameFormTest, EveryToolHasItsTipIdAndPictureAndReachesItsOwnHandler)
{
    const struct {
        const char* name;
        wxAuiToolBar* toolbar;
        std::vector<ToolRow> tools;
    } toolbars[] = {
        {"Create",
         frame->m_createToolbar,
         {{"Create Full Backup", "tool", kAnyId, "OnToolCreateFullBackup"},
          {"Create Differential Backup", "tool", kAnyId, "OnToolCreateDifferentialBackup"},
          {"Create Incremental Backup", "tool", kAnyId, "OnToolCreateIncrementalBackup"},
          {"Restore Full Backup", "tool", kAnyId, "OnToolRestoreFullBackup"},
          {"Restore Differential Backup", "tool", kAnyId, "OnToolRestoreDifferentialBackup"},
          {"Restore Incremental Backup", "tool", kAnyId, "OnToolRestoreIncrementalBackup"},
          {"Restore Most Recent Backup", "tool", kAnyId, "OnToolRestoreMostRecentBackup"},
          {"Restore File", "tool", kAnyId, "OnToolRestoreFile"}}},
        {"Manage",
         frame->m_manageToolbar,
         {{"Add Job", "tool", AppFrame::ID_TOOL_ADD_JOB, "OnToolAddJob"},
          {"Duplicate Job", "Duplicate", AppFrame::ID_TOOL_DUPLICATE_JOB, "OnToolDuplicateJob"},
          {nullptr, nullptr, 0, nullptr},
          {"Refresh", "tool", kAnyId, "OnToolRefresh"},
          {"Edit Job", "tool", AppFrame::ID_TOOL_EDIT_JOB, "OnToolEditJob"},
          {"Rename Job", "tool", kAnyId, "OnToolRenameJob"},
          {"Delete Job", "tool", AppFrame::ID_TOOL_DELETE_JOB, "OnToolDeleteJob"},
          {nullptr, nullptr, 0, nullptr},
          {"Rush Backup", "tool", AppFrame::ID_TOOL_RUSH_BACKUP, "OnToolRushBackup"},
          {"Show Log", "tool", kAnyId, "OnToolShowLog"},
          {nullptr, nullptr, 0, nullptr},
          {"Settings", "tool", kAnyId, "OnToolSettings"}}},
        {"Backups",
         frame->m_backupsToolbar,
         {{"Delete Backup", "tool", kAnyId, "OnToolDeleteBackup"},
          {"Edit Backup Note", "tool", kAnyId, "OnToolEditBackupNote"},
          {"Restore Backup", "tool", kAnyId, "OnToolRestoreBackup"}}},
    };

    // Menu items and tools share the command event, so no tool may take an
    // id of a menu item or of another tool.
    std::set<int> ids;
    // Menu ids are gathered first, so a tool that reuses one of them fails in the same set.
    for (const MenuRow& row : MenuRows())
        ids.insert(FindItem(frame->m_menuBar, row.path)->GetId());
    for (const auto& bar : toolbars) {
        // The gripper is the pane's, which the docking manager gives the tool bar.
        EXPECT_EQ(bar.toolbar->GetWindowStyleFlag() & ~(wxBORDER_MASK | wxAUI_TB_GRIPPER), long(wxAUI_TB_HORZ_LAYOUT))
            << bar.name;
        // The count includes separators, which is why the table has rows for them.
        ASSERT_EQ(bar.toolbar->GetToolCount(), int(bar.tools.size())) << bar.name;
        for (size_t i = 0; i < bar.tools.size(); ++i) {
            const ToolRow& row = bar.tools[i];
            // The index counts separators too, so i matches the table row.
            wxAuiToolBarItem* tool = bar.toolbar->FindToolByIndex(int(i));
            const std::string where = std::string(bar.name) + " tool " + std::to_string(i);
            if (!row.tooltip) {
                EXPECT_EQ(tool->GetKind(), wxITEM_SEPARATOR) << where;
                continue;
            }
            EXPECT_EQ(tool->GetKind(), wxITEM_NORMAL) << where;
            EXPECT_EQ(tool->GetShortHelp(), row.tooltip) << where;
            EXPECT_EQ(tool->GetLabel(), row.label) << where;
            EXPECT_TRUE(tool->GetLongHelp().empty()) << where;
            EXPECT_TRUE(tool->GetBitmapBundle().IsOk()) << where;
            // No separate disabled picture is set on any tool.
            EXPECT_FALSE(tool->GetDisabledBitmapBundle().IsOk()) << where;
            if (row.id != kAnyId) {
                EXPECT_EQ(tool->GetId(), row.id) << where;
            }
            EXPECT_TRUE(ids.insert(tool->GetId()).second) << where << ": an id of its own";

            // The click is sent to the tool bar. It reaches the frame's handler only by travelling
            // up from the bar, as a real click would.
            wxCommandEvent click(wxEVT_TOOL, tool->GetId());
            EXPECT_EQ(frame->Send(bar.toolbar, click), std::vector<std::string>{row.handler}) << where;
        }
    }
}

// The tool bar numbers a tool without an id of its own from a count kept
// over the whole process, which comes to the form's fixed ids after enough
// windows (or a long session). A tool that took one of them would take that
// menu item's command, or give its own to it.
TEST_F(AppFrameFormTest, EveryCommandKeepsAnIdOfItsOwnAfterTheProcessHandedOutManyIds)
{
    // The first frame is destroyed and drained before the counter moves, so the new frame builds
    // all its tools afterwards.
    frame->Destroy();
    quorvel::test::DrainEventLoop();
    // wxRegisterId raises the process's id counter, if it is lower, so that the next id it hands
    // out is ID_JOBS_LIST. Tools without ids of their own would then land on the form's fixed ids.
    wxRegisterId(AppFrame::ID_JOBS_LIST - 1);
    // This frame is built after the counter moved.
    frame = new RecordingFrame;

    std::set<int> ids;
    for (const MenuRow& row : MenuRows())
        ids.insert(FindItem(frame->m_menuBar, row.path)->GetId());
    for (wxAuiToolBar* bar : {frame->m_createToolbar, frame->m_manageToolbar, frame->m_backupsToolbar}) {
        for (int i = 0; i < static_cast<int>(bar->GetToolCount()); ++i) {
            wxAuiToolBarItem* tool = bar->FindToolByIndex(i);
            // Separators are skipped because they carry no id of their own.
            if (tool->GetKind() != wxITEM_SEPARATOR) {
                EXPECT_TRUE(ids.insert(tool->GetId()).second) << "\"" << tool->GetShortHelp() << "\" takes a used id";
            }
        }
    }
}

TEST_F(AppFrameFormTest, PanesAreDockedShownAndKeepTheirOptions)
{
    struct Pane {
        const char* name;
        const char* caption;
        wxWindow* window;
        int direction, layer, row, position;
        // caption_ holds whether a caption is shown. The underscore keeps it apart from the
        // caption text above.
        bool dockable, floatable, movable, resizable, caption_, close, pin, maximize, fixed, border, gripper;
    };
    const Pane panes[] = {
        {"Navigation", "Navigate", frame->m_navigationTree->GetParent(), wxAUI_DOCK_LEFT, 0, 2, 0,
         true, true, true, true, true, true, true, false, false, false, false},
        {"MainPanel", "Jobs", frame->m_jobsList->GetParent(), wxAUI_DOCK_CENTER, 0, 0, 0,
         true, true, false, true, true, true, false, true, true, false, false},
        {"BackupsPanel", "Backups", frame->m_backupsList->GetParent(), wxAUI_DOCK_CENTER, 0, 0, 0,
         false, false, true, true, true, true, false, true, false, false, false},
        {"CreateToolbar", "Create", frame->m_createToolbar, wxAUI_DOCK_TOP, 10, 0, 1,
         true, true, true, false, false, true, true, false, true, true, true},
        {"ManageToolbar", "Manage", frame->m_manageToolbar, wxAUI_DOCK_TOP, 10, 0, 0,
         true, true, true, false, false, true, true, false, true, true, true},
        {"BackupsToolbar", "Backups", frame->m_backupsToolbar, wxAUI_DOCK_TOP, 10, 0, 0,
         true, true, true, false, false, true, true, false, false, true, true},
    };
    // The manager's list is in the order the panes were added, which the index loop below relies
    // on.
    wxAuiPaneInfoArray& all = frame->m_auiManager.GetAllPanes();
    ASSERT_EQ(all.GetCount(), std::size(panes));
    EXPECT_EQ(frame->m_auiManager.GetManagedWindow(), frame);
    // The manager's flags are compared as one exact value, so any added or dropped flag fails.
    EXPECT_EQ(frame->m_auiManager.GetFlags(), 495u);
    for (size_t i = 0; i < std::size(panes); ++i) {
        const Pane& expected = panes[i];
        const wxAuiPaneInfo& pane = all[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(pane.name, expected.name) << "added in this order";
        EXPECT_EQ(pane.caption, expected.caption);
        EXPECT_EQ(pane.window, expected.window);
        EXPECT_TRUE(pane.IsShown());
        EXPECT_TRUE(pane.IsDocked());
        EXPECT_EQ(pane.dock_direction, expected.direction);
        EXPECT_EQ(pane.dock_layer, expected.layer);
        EXPECT_EQ(pane.dock_row, expected.row);
        // The manager orders the centre panes itself, and places tool bars by pixels.
        if (expected.direction == wxAUI_DOCK_LEFT) {
            EXPECT_EQ(pane.dock_pos, expected.position);
        }
        // All four docking sides must agree with the single expected value.
        for (const bool dockable : {pane.IsTopDockable(), pane.IsBottomDockable(), pane.IsLeftDockable(),
                                    pane.IsRightDockable()})
            EXPECT_EQ(dockable, expected.dockable);
        EXPECT_EQ(pane.IsFloatable(), expected.floatable);
        EXPECT_EQ(pane.IsMovable(), expected.movable);
        EXPECT_EQ(pane.IsResizable(), expected.resizable);
        EXPECT_EQ(pane.HasCaption(), expected.caption_);
        EXPECT_EQ(pane.HasCloseButton(), expected.close);
        EXPECT_EQ(pane.HasPinButton(), expected.pin);
        EXPECT_EQ(pane.HasMaximizeButton(), expected.maximize);
        EXPECT_EQ(pane.HasFlag(wxAuiPaneInfo::optionDockFixed), expected.fixed);
        EXPECT_EQ(pane.HasBorder(), expected.border);
        EXPECT_EQ(pane.IsToolbar(), expected.gripper);
        // A tool bar draws the pane's gripper itself: the manager hands it over.
        const bool toolbarGripper = pane.window->HasFlag(wxAUI_TB_GRIPPER) && expected.gripper;
        EXPECT_EQ(pane.HasGripper() || toolbarGripper, expected.gripper);
    }
    const wxAuiPaneInfo& navigation = frame->m_auiManager.GetPane("Navigation");
    EXPECT_EQ(navigation.best_size, wxSize(175, 175));
    EXPECT_EQ(navigation.min_size, wxSize(175, 175));
    EXPECT_EQ(navigation.floating_size, wxSize(200, 200));
    // A width of -1 leaves the floating width to the default and fixes only the height at 200.
    EXPECT_EQ(frame->m_auiManager.GetPane("BackupsPanel").floating_size, wxSize(-1, 200));
    EXPECT_EQ(frame->m_auiManager.GetPane("MainPanel").floating_size, wxDefaultSize);
}

TEST_F(AppFrameFormTest, TheFrameListsTreeStatusBarAndTimersAreAsBuilt)
{
    EXPECT_EQ(frame->GetTitle(), "Quorvel");
    EXPECT_EQ(frame->GetSize(), wxSize(881, 439));
    EXPECT_EQ(frame->GetParent(), nullptr);
    EXPECT_TRUE(frame->HasFlag(wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL));
    EXPECT_EQ(frame->GetMinSize(), wxDefaultSize);
    EXPECT_EQ(frame->GetMaxSize(), wxDefaultSize);

    EXPECT_TRUE(frame->m_navigationTree->HasFlag(wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT));
    EXPECT_EQ(frame->m_navigationTree->GetCount(), 0u);

    const struct {
        wxDataViewListCtrl* list;
        int id;
        long style;
        std::vector<wxString> titles;
    } lists[] = {
        {frame->m_jobsList,
         AppFrame::ID_JOBS_LIST,
         0,
         {"Title", "Description", "Next Backup", "Source", "Next Backup Type", "Active Schedule", "Status"}},
        {frame->m_backupsList,
         AppFrame::ID_BACKUPS_LIST,
         wxDV_HORIZ_RULES | wxDV_ROW_LINES,
         {"Backup Type", "Created", "Backup File", "Notes"}},
    };
    for (const auto& each : lists) {
        SCOPED_TRACE(each.id);
        EXPECT_EQ(each.list->GetId(), each.id);
        // Only the list's own style bits are compared, so other window styles do not matter. The
        // jobs list must have none of them.
        EXPECT_EQ(each.list->GetWindowStyleFlag() & (wxDV_MULTIPLE | wxDV_NO_HEADER | wxDV_HORIZ_RULES |
                                                     wxDV_VERT_RULES | wxDV_ROW_LINES),
                  each.style);
        EXPECT_EQ(each.list->GetItemCount(), 0);
        ASSERT_EQ(each.list->GetColumnCount(), each.titles.size());
        for (unsigned i = 0; i < each.titles.size(); ++i) {
            wxDataViewColumn* column = each.list->GetColumn(i);
            EXPECT_EQ(column->GetTitle(), each.titles[i]);
            EXPECT_TRUE(column->IsResizeable()) << each.titles[i];
            EXPECT_FALSE(column->IsSortable()) << each.titles[i];
            EXPECT_FALSE(column->IsReorderable()) << each.titles[i];
            // Every column must be resizable, unsortable, fixed in place and left aligned.
            EXPECT_EQ(column->GetAlignment(), wxALIGN_LEFT) << each.titles[i];
        }
    }

    ASSERT_NE(frame->m_statusBar, nullptr);
    EXPECT_EQ(frame->GetStatusBar(), frame->m_statusBar);
    // The status bar has four fields, and all of them start empty.
    EXPECT_EQ(frame->m_statusBar->GetFieldsCount(), 4);
    EXPECT_TRUE(frame->m_statusBar->HasFlag(wxSTB_SIZEGRIP));
    for (int field = 0; field < 4; ++field)
        EXPECT_TRUE(frame->m_statusBar->GetStatusText(field).empty());

    const struct {
        wxTimer& timer;
        int id;
        int interval;
        const char* handler;
    } timers[] = {
        {frame->m_shadowCopyTimer, AppFrame::ID_SHADOW_COPY_TIMER, 300000, "OnShadowCopyTimer"},
        {frame->m_requestTimer, AppFrame::ID_REQUEST_TIMER, 1000, "OnRequestTimer"},
    };
    for (const auto& each : timers) {
        SCOPED_TRACE(each.handler);
        EXPECT_EQ(each.timer.GetId(), each.id);
        EXPECT_EQ(each.timer.GetOwner(), frame);
        // The form starts both timers itself when it is built, whether or not the frame is shown.
        EXPECT_TRUE(each.timer.IsRunning()) << "started by the form, shown or not";
        EXPECT_FALSE(each.timer.IsOneShot());
        EXPECT_EQ(each.timer.GetInterval(), each.interval);
        // The event takes the timer's id. Sending it to the frame reaching only the named handler
        // shows that each timer is bound by its own id.
        wxTimerEvent tick(each.timer);
        EXPECT_EQ(frame->Send(frame, tick), std::vector<std::string>{each.handler});
    }
}

TEST_F(AppFrameFormTest, TreeListFocusAndToolBarEventsReachTheirHandlers)
{
    using Calls = std::vector<std::string>;
    // Focus events do not travel up to the frame, so sending to the tree itself checks that the
    // form connects the handler on the tree.
    wxFocusEvent treeFocus(wxEVT_SET_FOCUS, frame->m_navigationTree->GetId());
    EXPECT_EQ(frame->Send(frame->m_navigationTree, treeFocus), Calls{"OnNavigationSetFocus"});
    wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, frame->m_navigationTree);
    EXPECT_EQ(frame->Send(frame->m_navigationTree, activated), Calls{"OnNavigationItemActivated"});
    wxTreeEvent changed(wxEVT_TREE_SEL_CHANGED, frame->m_navigationTree);
    EXPECT_EQ(frame->Send(frame->m_navigationTree, changed), Calls{"OnNavigationSelChanged"});

    const struct {
        wxDataViewListCtrl* list;
        wxEventType type;
        const char* handler;
    } listEvents[] = {
        {frame->m_jobsList, wxEVT_DATAVIEW_COLUMN_HEADER_RIGHT_CLICK, "OnJobListColumnHeaderRightClick"},
        {frame->m_jobsList, wxEVT_DATAVIEW_COLUMN_SORTED, "OnJobListColumnSorted"},
        {frame->m_jobsList, wxEVT_DATAVIEW_ITEM_ACTIVATED, "OnJobListItemActivated"},
        {frame->m_jobsList, wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, "OnJobListContextMenu"},
        {frame->m_jobsList, wxEVT_DATAVIEW_SELECTION_CHANGED, "OnJobListSelectionChanged"},
        {frame->m_backupsList, wxEVT_DATAVIEW_ITEM_ACTIVATED, "OnBackupsListItemActivated"},
        {frame->m_backupsList, wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, "OnBackupsListContextMenu"},
        {frame->m_backupsList, wxEVT_DATAVIEW_SELECTION_CHANGED, "OnBackupsListSelectionChanged"},
        // Events the form does not connect get no handler.
        {frame->m_backupsList, wxEVT_DATAVIEW_COLUMN_SORTED, nullptr},
        {frame->m_backupsList, wxEVT_DATAVIEW_COLUMN_HEADER_RIGHT_CLICK, nullptr},
    };
    for (const auto& each : listEvents) {
        // An empty item is enough, because the recording handlers do not read it.
        wxDataViewEvent event(each.type, each.list, wxDataViewItem());
        // A null handler in a row means that no handler may run, so the result must be an empty
        // list.
        EXPECT_EQ(frame->Send(each.list, event), each.handler ? Calls{each.handler} : Calls{})
            << each.handler << " from list " << each.list->GetId();
    }

    wxFocusEvent jobsFocus(wxEVT_SET_FOCUS, frame->m_jobsList->GetId());
    EXPECT_EQ(frame->Send(frame->m_jobsList, jobsFocus), Calls{"OnJobListSetFocus"});
    wxFocusEvent backupsFocus(wxEVT_SET_FOCUS, frame->m_backupsList->GetId());
    EXPECT_EQ(frame->Send(frame->m_backupsList, backupsFocus), Calls{"OnBackupsListSetFocus"});

    wxUpdateUIEvent manageUpdate(frame->m_manageToolbar->GetId());
    EXPECT_EQ(frame->Send(frame->m_manageToolbar, manageUpdate), Calls{"OnManageToolbarUpdateUI"});
    wxUpdateUIEvent createUpdate(frame->m_createToolbar->GetId());
    // Only the manage tool bar has an update-UI handler. The create bar's event must reach none.
    EXPECT_EQ(frame->Send(frame->m_createToolbar, createUpdate), Calls{});
}

TEST_F(AppFrameFormTest, TheFormsOwnHandlersLetEveryEventGoOn)
{
    // A plain form: each handler skips, so the event counts as not handled.
    auto* plain = new AppFrame;
    // Each base handler skips, and ProcessWindowEvent returns false when every handler that ran
    // skipped, so false means the event went on unhandled.
    const auto handled = [plain](wxEvent& event) {
        event.SetEventObject(plain);
        return plain->ProcessWindowEvent(event);
    };
    wxCommandEvent menu(wxEVT_MENU, AppFrame::ID_REFRESH);
    EXPECT_FALSE(handled(menu));
    wxCommandEvent tool(wxEVT_TOOL, AppFrame::ID_TOOL_ADD_JOB);
    EXPECT_FALSE(handled(tool));
    // The timer is owned by the plain frame and given its request id, and it is only built, not
    // started. Its event must also go on unhandled.
    wxTimer timer(plain, AppFrame::ID_REQUEST_TIMER);
    wxTimerEvent tick(timer);
    EXPECT_FALSE(handled(tick));
    plain->Destroy();
    quorvel::test::DrainEventLoop();
}
