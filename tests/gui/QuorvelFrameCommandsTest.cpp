// The main window's job and backup commands and its job selection, driven
// on the real window by its menu items and tools, with the questions and
// messages answered through wx's testing hook.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/dataview.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>

#include "QuestionExpectations.h"
#include "FileChooser.h"
#include "FrameCommandsTest.h"
#include "JobEditorExpectations.h"
#include "WindowCommands.h"
#include "app/QuorvelFrame.h"
#include "core/ConfigManager.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/ui/BackupPicker.h"
#include "core/ui/RestorePrompts.h"
#include "engine/BackupEngine.h"
#include "gui/dialogs/LogListDialog.h"
#include "gui/dialogs/NotificationsDialog.h"
#include "gui/dialogs/SettingsDialog.h"
#include "gui/editors/JobDialog.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "core/SettingsFileParser.h"
#include "jobs/ScheduleTestSupport.h"
#include "platform/ExactFileNames.h"
#include "support/EventLoop.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingRestoreLauncher.h"
#include "support/RecordingSystemActions.h"
#include "support/WaitLimits.h"

using quorvel::test::ExpectMessage;
using quorvel::test::ExpectQuestion;
using quorvel::test::ExpectTextEntry;
using quorvel::test::DrainEventLoop;
using quorvel::test::RunEventLoopUntil;
using Texts = std::vector<wxString>;

namespace {

using quorvel::test::ExpectDialogOf;
using quorvel::test::ShownWindowsOf;
using quorvel::test::WindowsOf;

// The real main window, with the parts a user sees and uses in reach.
class CommandsFrame : public QuorvelFrame {
public:
    using AppFrame::m_backupsList;
    using AppFrame::m_createToolbar;
    using AppFrame::m_jobsList;
    using AppFrame::m_manageToolbar;
    using AppFrame::m_statusBar;

    // A menu item's or a tool's command, sent where the toolkit sends it.
    void Menu(wxMenuItem* item) { Send(this, item->GetId()); }
    // Sending to the toolbar rather than to the frame lets the command event start at the bar and
    // propagate up to the frame, the same route a real click on the tool takes.
    void Tool(wxAuiToolBar* bar, wxAuiToolBarItem* tool) { Send(bar, tool->GetId()); }

    // The menu item and the tool of each command.
    struct Command {
        // Used as the SCOPED_TRACE label, so a failed expectation inside a loop over commands
        // reports which command it was.
        const char* name;
        wxMenuItem* item;
        wxAuiToolBar* bar;
        wxAuiToolBarItem* tool;
    };
    // Each of these reads the form's members when it is called, so it returns live pointers only
    // once the frame has been built; every command pairs its menu item with the tool that should
    // behave the same.
    Command CreateFull() { return {"Create Full", m_menuItemCreateFullBackup, m_createToolbar, m_toolCreateFullBackup}; }
    Command CreateDifferential()
    {
        return {"Create Differential", m_menuItemCreateDifferentialBackup, m_createToolbar,
                m_toolCreateDifferentialBackup};
    }
    Command CreateIncremental()
    {
        return {"Create Incremental", m_menuItemCreateIncrementalBackup, m_createToolbar,
                m_toolCreateIncrementalBackup};
    }
    // Unlike the create commands, Rush sits on the manage toolbar, so its events start from that
    // bar.
    Command Rush() { return {"Rush", m_menuItemRushBackup, m_manageToolbar, m_toolRushBackup}; }
    Command RestoreFull()
    {
        return {"Restore Full", m_menuItemRestoreFullBackup, m_createToolbar, m_toolRestoreFullBackup};
    }
    Command RestoreDifferential()
    {
        return {"Restore Differential", m_menuItemRestoreDifferentialBackup, m_createToolbar,
                m_toolRestoreDifferentialBackup};
    }
    Command RestoreIncremental()
    {
        return {"Restore Incremental", m_menuItemRestoreIncrementalBackup, m_createToolbar,
                m_toolRestoreIncrementalBackup};
    }
    Command RestoreMostRecent()
    {
        return {"Restore Most Recent", m_menuItemRestoreMostRecentBackup, m_createToolbar,
                m_toolRestoreMostRecentBackup};
    }
    Command RestoreFile() { return {"Restore File", m_menuItemRestoreFile, m_createToolbar, m_toolRestoreFile}; }
    Command Edit() { return {"Edit", m_menuItemEditJob, m_manageToolbar, m_toolEditJob}; }
    Command Duplicate() { return {"Duplicate", m_menuItemDuplicateJob, m_manageToolbar, m_toolDuplicateJob}; }
    Command Rename() { return {"Rename", m_menuItemRenameJob, m_manageToolbar, m_toolRenameJob}; }
    Command Delete() { return {"Delete", m_menuItemDeleteJob, m_manageToolbar, m_toolDeleteJob}; }
    Command NewJob() { return {"New Job", m_menuItemNewJob, m_manageToolbar, m_toolAddJob}; }
    Command Refresh() { return {"Refresh", m_menuItemRefresh, m_manageToolbar, m_toolRefresh}; }
    // Open Destination and Open Source have no tool.
    wxMenuItem* OpenDestinationItem() { return m_menuItemOpenDestination; }
    // These two commands have only a menu item, so the tests drive them through Menu alone.
    wxMenuItem* OpenSourceItem() { return m_menuItemOpenSource; }
    // Show Log and Settings are tested as tools here; their menu counterparts are reached through
    // MenuId with the window's fixed ids.
    wxAuiToolBarItem* ShowLogTool() { return m_toolShowLog; }
    wxAuiToolBarItem* SettingsTool() { return m_toolSettings; }
    // Menu items the form keeps no member for, by their fixed ids.
    void MenuId(int id) { Send(this, id); }

    // Only the activation event is sent, with no selection change, so callers select the row first
    // when the window should see it as the current job.
    void Activate(int row)
    {
        wxDataViewEvent event(wxEVT_DATAVIEW_ITEM_ACTIVATED, m_jobsList, m_jobsList->RowToItem(row));
        m_jobsList->ProcessWindowEvent(event);
    }
    // Selects the row (-1: none) as a click would, telling the window.
    void SelectRow(int row)
    {
        // Changing the selection in code only moves the highlight; the selection-changed event is
        // then built and sent by hand so that the window reacts as it would to a click.
        if (row < 0)
            m_jobsList->UnselectAll();
        else
            m_jobsList->SelectRow(static_cast<unsigned>(row));
        // With no row the event carries an empty wxDataViewItem, which is how "nothing selected"
        // reaches the window's handler.
        wxDataViewEvent event(wxEVT_DATAVIEW_SELECTION_CHANGED, m_jobsList,
                              row < 0 ? wxDataViewItem() : m_jobsList->RowToItem(row));
        m_jobsList->ProcessWindowEvent(event);
    }

private:
    // Carried out inside a running event loop, as the program's events are
    // (the toolkit expects one, for instance when a window asks for the
    // user's attention).
    static void Send(wxWindow* to, int id)
    {
        // The flag lives on this stack frame and is set by the queued call, so the wait below ends
        // as soon as the command has been fully processed.
        bool done = false;
        // CallAfter queues the work, so it runs from inside the event loop that RunEventLoopUntil
        // spins rather than directly from the test's stack.
        to->CallAfter([to, id, &done] {
            wxCommandEvent command(wxEVT_MENU, id);
            command.SetEventObject(to);
            to->ProcessWindowEvent(command);
            done = true;
        });
        // EXPECT rather than ASSERT: a wait that times out is reported, and the calling test still
        // goes on to check its other results.
        EXPECT_TRUE(RunEventLoopUntil([&] { return done; }));
    }
};

// The file dialog of Restore File: its texts checked, `path` chosen (or
// cancelled when empty).
class ExpectRestoreFileDialog : public wxExpectModalBase<wxFileDialog, ExpectRestoreFileDialog> {
public:
    // Both strings are copied, so the expectation does not depend on the caller's temporaries that
    // wxTEST_DIALOG builds.
    ExpectRestoreFileDialog(const wxString& folder, const wxString& path) : folder(folder), path(path) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage(), "Select any file to restore...");
        EXPECT_EQ(dialog->GetWildcard(), "All files (*)|*") << "a file without an extension is offered too";
        // DirName followed by GetFullPath gives the dialog's folder with a trailing separator, so
        // it compares equal to a job source such as ".../source-Photos/", which also ends in one.
        EXPECT_EQ(wxFileName::DirName(dialog->GetDirectory()).GetFullPath(), folder);
        // Both flags are required: the dialog opens files and accepts only names that already
        // exist.
        EXPECT_TRUE(dialog->HasFlag(wxFD_OPEN) && dialog->HasFlag(wxFD_FILE_MUST_EXIST));
        // An empty path stands for the user pressing Cancel, which the window must treat as
        // "restore nothing".
        if (path.empty())
            return wxID_CANCEL;
        // Clicked in the chooser's list: a name that is no text cannot be
        // typed.
        quorvel::test::FileChooser chooser(*dialog);
        // The name is picked in the chooser's own list rather than typed, so even a name made of
        // raw bytes arrives unchanged; wxID_OK then tells the window that a file was chosen.
        EXPECT_TRUE(chooser.Select(path));
        return wxID_OK;
    }

private:
    wxString folder;
    wxString path;
};

// Picks the newest of the backups offered.
class NewestBackupPicker : public BackupPicker {
public:
    // The offer is counted before anything else, so a call with an empty catalogue is counted too;
    // that case yields a default PickedBackup.
    PickedBackup Pick(const BackupCatalogue& backups, bool /*snapshots*/) override
    {
        ++offered;
        if (backups.empty())
            return {};
        // The entry taken is the last one in the catalogue's iteration order, and both halves of
        // its value are copied into the result.
        return {backups.rbegin()->second.first, backups.rbegin()->second.second};
    }
    // Read after a restore to prove that the window consulted the picker exactly once.
    int offered = 0;
};

// Restores into one folder, answering Yes to writing into it.
class RestoreInto : public RestorePrompts {
public:
    explicit RestoreInto(const wxString& folder) : folder(folder) {}
    // The arguments are ignored, so every restore lands in the one folder given to the
    // constructor, whatever job or kind it is.
    wxString ChooseFolder(const wxString&, bool) override { return folder; }
    // Always Yes, so no prompt can block a restore that runs without a dialog expectation.
    Answer Ask(const wxString&, const wxString&) override { return Answer::Yes; }
    wxString folder;
};

JobManager& Jobs()
{
    // Dereferences the pointer the singleton hands back, so the fixture's Manager must exist
    // whenever this is called.
    return *Manager::Instance()->GetJobManager();
}

ConfigManager& Config()
{
    return *Manager::Instance()->GetConfigManager();
}

class QuorvelFrameCommandsTest : public quorvel::test::FrameCommandsTest<CommandsFrame> {
protected:
    // Four fields are read. With a job selected they hold status, source size, files in source and
    // backups available; with none selected they hold scheduled, running, failed and collection
    // size.
    Texts StatusFields() const
    {
        Texts fields;
        for (int field = 0; field < 4; ++field)
            fields.push_back(frame->m_statusBar->GetStatusText(field));
        return fields;
    }

    // Four columns per row: kind, creation time, archive path and note, as in {"Full", <time>,
    // "/b/Photos_1.zip", "before the move"}.
    std::vector<Texts> BackupRows() const
    {
        std::vector<Texts> rows;
        for (int row = 0; row < frame->m_backupsList->GetItemCount(); ++row) {
            Texts cells;
            for (unsigned column = 0; column < 4; ++column)
                cells.push_back(frame->m_backupsList->GetTextValue(row, column));
            rows.push_back(cells);
        }
        return rows;
    }

    // Writes the confirmation setting that the window reads before it asks its question.
    static void SetAsk(const char* key, bool ask) { Config().SetBool(key, ask); }
    static bool Ask(const char* key)
    {
        // Starts from false, so the result is false whenever GetBool leaves the value untouched.
        bool ask = false;
        Config().GetBool(key, ask);
        return ask;
    }

    // What the launchers were asked to start, as "<kind> <job title>".
    Texts Started() const
    {
        // Backups are listed before restores, so a command's entries compare in that order; a
        // restore of type BackupTypeNone shows as, for example, "Restore Most Recent Photos".
        Texts started;
        for (const auto& start : launcher.starts)
            started.push_back(BackupTypeShortName(start.type) + " " + start.job.GetTitle());
        for (const auto& restore : restores.restores)
            started.push_back("Restore " +
                              (restore.type == BackupTypeNone ? wxString("Most Recent") : BackupTypeShortName(restore.type)) +
                              " " + restore.job.GetTitle());
        return started;
    }
    // Backups and restores run for real, through the engine.
    void UseTheEngine()
    {
        // With both recorders removed, the commands reach the real engine; both questions are
        // turned off because RunToTheEnd sends the command without any dialog expectation.
        restoresInstalled.Uninstall();
        launcherInstalled.Uninstall();
        SetAsk("AskBackupCreate", false);
        SetAsk("AskBackupRestore", false);
    }

    // Runs the command as a user would and waits until its operation has
    // ended and its worker is gone (it writes the catalogue last).
    void RunToTheEnd(const CommandsFrame::Command& command)
    {
        // Labels any failure inside the wait with the command's name.
        SCOPED_TRACE(command.name);
        frame->Menu(command.item);
        WaitForTheEngine();
    }

    // Waits until no operation is listed and no worker is alive.
    static void WaitForTheEngine()
    {
        // Both conditions are needed: the operation count can reach zero while the worker is still
        // alive and writing the catalogue, and checks made at that point would see stale data.
        BackupEngine& engine = *Manager::Instance()->GetBackupEngine();
        EXPECT_TRUE(RunEventLoopUntil([&] { return engine.GetActiveOperationCount() == 0 && !engine.IsAnyWorkerAlive(); },
                                      quorvel::test::WorkWaitLimit(1 << 20)));
        // Draining afterwards lets the updates queued by the ended operation reach the window
        // before the caller inspects it.
        quorvel::test::DrainEventLoop();
    }

    // Clears every recorder, including restore snapshots, so each case compares only what it
    // started itself.
    void ForgetStarts()
    {
        launcher.starts.clear();
        restores.restores.clear();
        restores.snapshots.clear();
    }

};

}  // namespace

TEST_F(QuorvelFrameCommandsTest, WithoutASelectedJobTheJobCommandsSaySoAndDoNothing)
{
    List("Photos");
    // Starting with nothing selected is the precondition every command below is checked against.
    frame->SelectRow(-1);
    // The questions are turned on so that a command slipping past the selection check would show
    // an unexpected question, which the expectation of a single message would catch.
    SetAsk("AskBackupCreate", true);
    SetAsk("AskBackupRestore", true);
    SetAsk("AskJobDelete", true);
    using Command = CommandsFrame::Command;
    for (const Command& command :
         {frame->CreateFull(), frame->CreateDifferential(), frame->CreateIncremental(), frame->Rush(),
          frame->RestoreFull(), frame->RestoreDifferential(), frame->RestoreIncremental(),
          frame->RestoreMostRecent(), frame->RestoreFile(), frame->Edit(), frame->Duplicate(), frame->Rename(),
          frame->Delete()}) {
        SCOPED_TRACE(command.name);
        // Each command is tried by menu and by tool, and each way must show exactly this one
        // message.
        wxTEST_DIALOG(frame->Menu(command.item), ExpectMessage("Please select a backup job."));
        wxTEST_DIALOG(frame->Tool(command.bar, command.tool), ExpectMessage("Please select a backup job."));
    }
    // The two Open commands have no tool, so only their menu items are checked.
    wxTEST_DIALOG(frame->Menu(frame->OpenDestinationItem()), ExpectMessage("Please select a backup job."));
    wxTEST_DIALOG(frame->Menu(frame->OpenSourceItem()), ExpectMessage("Please select a backup job."));

    // Nothing started, no file restored, nothing opened on the system, and the list unchanged
    // together show that the commands did nothing beyond the message.
    EXPECT_TRUE(Started().empty());
    EXPECT_TRUE(restores.snapshots.empty());
    EXPECT_TRUE(system.Calls().empty());
    EXPECT_EQ(RowTitles(), Texts{"Photos"});

    // New Job needs no selection: the job editor opens all the same.
    for (const bool byTool : {false, true}) {
        // Both routes open the editor; cancelling it keeps the list as it was for the checks that
        // follow.
        wxTEST_DIALOG(byTool ? frame->Tool(frame->NewJob().bar, frame->NewJob().tool) : frame->Menu(frame->NewJob().item),
                      ExpectDialogOf<JobDialog>(wxID_CANCEL));
    }
    // View Logs without a row shows the notifications, with no message.
    const int before = ShownWindowsOf<NotificationsDialog>();
    frame->Tool(frame->m_manageToolbar, frame->ShowLogTool());
    frame->MenuId(AppFrame::ID_VIEW_LOGS);
    // One new window from the tool and one from the menu.
    EXPECT_EQ(ShownWindowsOf<NotificationsDialog>(), before + 2);
    // No job is selected, so no job's log list may appear.
    EXPECT_EQ(WindowsOf<LogListDialog>(), 0);
    // Settings needs no selection either.
    wxTEST_DIALOG(frame->MenuId(AppFrame::ID_SETTINGS), ExpectDialogOf<SettingsDialog>(wxID_CANCEL));
    wxTEST_DIALOG(frame->Tool(frame->m_manageToolbar, frame->SettingsTool()),
                  ExpectDialogOf<SettingsDialog>(wxID_CANCEL));
}

TEST_F(QuorvelFrameCommandsTest, ViewLogsWithoutASelectedJobShowsANewNotificationsWindowEachTime)
{
    List("Photos");
    frame->SelectRow(-1);
    Logger& logger = *Manager::Instance()->GetLogger();
    {
        // The notifications are shared behind the logger's mutex, so they are replaced only while
        // that lock is held.
        std::lock_guard<std::mutex> lock(logger.GetNotificationsMutex());
        logger.GetNotifications() = {"Job: \"Photos\" Completed Successfully"};
    }

    // View > View Logs (Ctrl+L is its accelerator) and the Show Log tool.
    frame->MenuId(AppFrame::ID_VIEW_LOGS);
    // Draining lets the window's creation and showing finish before counting.
    DrainEventLoop();
    ASSERT_EQ(ShownWindowsOf<NotificationsDialog>(), 1);
    NotificationsDialog* shown = nullptr;
    // Exactly one notifications window is shown at this point, so the last match found is that
    // window.
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* notifications = dynamic_cast<NotificationsDialog*>(window))
            shown = notifications;
    }
    ASSERT_NE(shown, nullptr);
    // Not modal, so the main window stays usable while the window is open.
    EXPECT_FALSE(shown->IsModal());
    auto* list = quorvel::test::FindChild<wxListCtrl>(shown);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0), "Job: \"Photos\" Completed Successfully");
    // Each button is found by its label and must be both visible and enabled.
    for (const char* label : {"Clear", "Export"}) {
        wxWindow* button = wxWindow::FindWindowByLabel(label, shown);
        ASSERT_NE(button, nullptr) << label;
        EXPECT_TRUE(button->IsShownOnScreen() && button->IsEnabled()) << label;
    }

    frame->Tool(frame->m_manageToolbar, frame->ShowLogTool());
    DrainEventLoop();
    // The second request opens another window instead of raising the first one.
    EXPECT_EQ(ShownWindowsOf<NotificationsDialog>(), 2) << "every call another window";
}

TEST_F(QuorvelFrameCommandsTest, ConfirmedCommandsAskUnderTheirOwnSettingAndStartWithTheSelectedJob)
{
    List("Music");
    List("Photos", true);
    // Row 1 is Photos, so the started entries prove that the selected job is used rather than the
    // first row.
    frame->SelectRow(1);
    using Command = CommandsFrame::Command;
    const struct {
        Command command;
        const char* question;
        const char* setting;
        const char* otherSetting;
        const char* started;
    } cases[] = {
        {frame->CreateFull(), "Create Full Backup?", "AskBackupCreate", "AskBackupRestore", "Full Photos"},
        {frame->CreateDifferential(), "Create Differential Backup?", "AskBackupCreate", "AskBackupRestore",
         "Differential Photos"},
        {frame->CreateIncremental(), "Create Incremental Backup?", "AskBackupCreate", "AskBackupRestore",
         "Incremental Photos"},
        // The rush starts the kind due next: the nightly full backup.
        {frame->Rush(), "Rush Backup Job?", "AskBackupCreate", "AskBackupRestore", "Full Photos"},
        {frame->RestoreFull(), "Restore Full Backup?", "AskBackupRestore", "AskBackupCreate", "Restore Full Photos"},
        {frame->RestoreDifferential(), "Restore Differential Backup?", "AskBackupRestore", "AskBackupCreate",
         "Restore Differential Photos"},
        {frame->RestoreIncremental(), "Restore Incremental Backup?", "AskBackupRestore", "AskBackupCreate",
         "Restore Incremental Photos"},
        {frame->RestoreMostRecent(), "Restore Most Recent Backup?", "AskBackupRestore", "AskBackupCreate",
         "Restore Most Recent Photos"},
    };
    // Each case names the setting that governs its command and the other setting, which must stay
    // untouched.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.command.name);
        // Both settings are reset at the top of every pass because the previous pass turned one of
        // them off.
        SetAsk(each.setting, true);
        SetAsk(each.otherSetting, true);
        ForgetStarts();

        // The menu item and the tool ask the same question.
        wxTEST_DIALOG(frame->Menu(each.command.item), ExpectQuestion(each.question, wxID_NO));
        wxTEST_DIALOG(frame->Tool(each.command.bar, each.command.tool), ExpectQuestion(each.question, wxID_YES));
        EXPECT_EQ(Started(), Texts{each.started}) << "only Yes goes on";
        // An answer given without the box ticked leaves the question on.
        EXPECT_TRUE(Ask(each.setting));

        // A ticked box turns the question off whatever the answer, for this
        // setting's commands only.
        wxTEST_DIALOG(frame->Tool(each.command.bar, each.command.tool), ExpectQuestion(each.question, wxID_NO, true));
        EXPECT_EQ(Started(), Texts{each.started});
        EXPECT_FALSE(Ask(each.setting));
        EXPECT_TRUE(Ask(each.otherSetting));

        // Sent without any dialog expectation: the command must now start straight away, adding a
        // second identical entry.
        frame->Menu(each.command.item);  // no question any more
        EXPECT_EQ(Started(), (Texts{each.started, each.started}));
    }
}

TEST_F(QuorvelFrameCommandsTest, RestoreFileOffersEveryFileOfTheSourceAndRestoresTheChosenOne)
{
    const Job job = List("Photos");
    // A file with no extension checks that the "*" wildcard offers every file of the source.
    WriteFile("source-Photos/README", "no extension");
    frame->SelectRow(0);
    // The question is turned on so that if Restore File asked one, it would be an unexpected
    // dialog beside the expected file dialog.
    SetAsk("AskBackupRestore", true);  // Restore File asks nothing

    // Cancelled, so no snapshot may be recorded.
    wxTEST_DIALOG(frame->Menu(frame->RestoreFile().item), ExpectRestoreFileDialog(job.GetSource(), wxString()));
    EXPECT_TRUE(restores.snapshots.empty()) << "cancelled";

    const wxString chosen = PathOf("source-Photos/README");
    // Chosen through the tool; the choice arrives as a snapshot restore and never as a regular
    // started restore.
    wxTEST_DIALOG(frame->Tool(frame->RestoreFile().bar, frame->RestoreFile().tool),
                  ExpectRestoreFileDialog(job.GetSource(), chosen));
    EXPECT_EQ(restores.snapshots, Texts{chosen});
    EXPECT_TRUE(Started().empty());

    // A name that is no text is handed on exactly.
    const wxString odd = WriteFile(platform::NameOfBytes("source-Photos/d\xE9j\xE0.jpg"), "photo");
    wxTEST_DIALOG(frame->Menu(frame->RestoreFile().item), ExpectRestoreFileDialog(job.GetSource(), odd));
    // Snapshots accumulate across calls, so the earlier choice stays first.
    EXPECT_EQ(restores.snapshots, (Texts{chosen, odd}));
}

// The file dialog lists the source itself, also one whose name is no text
// (it listed the folder above it), and the home folder where the source is
// gone.
TEST_F(QuorvelFrameCommandsTest, RestoreFileOpensInTheSourceWhateverItsName)
{
    // Mkdir with wxPATH_MKDIR_FULL creates the parent as well; the trailing "/" matches the form
    // that job sources take.
    const wxString odd = PathOf(platform::NameOfBytes("Fotos d\xE9t\xE9/sub\xE9")) + "/";
    ASSERT_TRUE(wxFileName::Mkdir(odd, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    // opensIn holds raw bytes: the first case drops the trailing "/" from its source, and the
    // second case's source is never created, so the dialog is expected to fall back to HOME.
    const struct {
        const char* title;
        wxString source;
        std::string opensIn;
    } cases[] = {
        {"Fotos", odd, platform::BytesOfName(odd.Left(odd.length() - 1))},
        {"Gone", PathOf("gone") + "/", platform::BytesOfName(wxString(wxGetenv("HOME")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Job job;
        job.SetTitle(c.title);
        job.SetSource(c.source);
        job.SetDestination(PathOf("backups"));
        ASSERT_TRUE(Jobs().AddJob(job, -1));
        // The case's index, 0 and then 1, is used as the row, which holds because each job added
        // here lands in the next row of the list.
        frame->SelectRow(static_cast<int>(&c - cases));
        std::string openedIn;
        // For each chooser that appears, the callback waits until its folder is known, records it,
        // and cancels the dialog so that the menu command returns.
        const quorvel::test::ChoosersShownForReal looking([&](quorvel::test::FileChooser& chooser) {
            RunEventLoopUntil([&] { return !chooser.Folder().empty(); });
            openedIn = chooser.Folder();
            chooser.Dialog().EndModal(wxID_CANCEL);
        });
        frame->Menu(frame->RestoreFile().item);
        // Exactly one chooser per command.
        EXPECT_EQ(looking.Shown(), 1);
        EXPECT_EQ(openedIn, c.opensIn);
    }
    // Both dialogs were cancelled, so nothing may have been restored.
    EXPECT_TRUE(restores.snapshots.empty());
}

TEST_F(QuorvelFrameCommandsTest, OpenSourceAndDestinationOpenTheJobsFoldersAndReportMissingOnes)
{
    const Job job = List("Photos");
    frame->SelectRow(0);

    // The source exists, so this opens it without any message, while the destination folder does
    // not exist yet.
    frame->Menu(frame->OpenSourceItem());
    wxTEST_DIALOG(frame->Menu(frame->OpenDestinationItem()),
                  ExpectMessage("Error: The backup destination is inaccessible."));
    // Reporting a missing destination must not create it.
    EXPECT_FALSE(wxDirExists(PathOf("backups"))) << "nothing is created on a destination that is not there";

    // A job with no backup yet: its backup folder is made and opened.
    ASSERT_TRUE(wxMkdir(PathOf("backups")));
    {
        // A strict hook with no expectations fails on any modal dialog, proving that opening an
        // existing destination is silent.
        StrictModalHook noMessage(__FILE__, __LINE__, __func__);
        frame->Menu(frame->OpenDestinationItem());
        noMessage.CheckUnmetExpectations();
    }
    // The job's backup folder is created inside the destination before it is opened.
    EXPECT_TRUE(wxDirExists(job.GetBackupFolder()));
    // Removing the source turns the same command into an error message.
    ASSERT_TRUE(wxFileName::Rmdir(job.GetSource()));
    wxTEST_DIALOG(frame->Menu(frame->OpenSourceItem()), ExpectMessage("Error: The job source is inaccessible."));

    // Only the two successful opens reach the system calls, in order, and the second one opens the
    // backup folder rather than the destination itself.
    Texts opened;
    for (const auto& call : system.Calls())
        opened.push_back(call.what + " " + call.arguments.at(0));
    EXPECT_EQ(opened, (Texts{"Open " + job.GetSource(), "Open " + job.GetBackupFolder()}));
}

TEST_F(QuorvelFrameCommandsTest, JobCommandsChangeTheListThroughTheWindow)
{
    List("Music");
    List("Photos", true);
    SetAsk("AskJobDelete", true);

    // Duplicating Photos appends the copy at the end with the suffix " - Copy".
    frame->SelectRow(1);
    frame->Tool(frame->Duplicate().bar, frame->Duplicate().tool);
    EXPECT_EQ(RowTitles(), (Texts{"Music", "Photos", "Photos - Copy"}));

    frame->SelectRow(2);
    wxTEST_DIALOG(frame->Menu(frame->Rename().item), ExpectTextEntry("Pictures"));
    EXPECT_EQ(RowTitles(), (Texts{"Music", "Photos", "Pictures"}));
    EXPECT_EQ(frame->m_jobsList->GetSelectedRow(), 2) << "the renamed job stays selected";
    // A title with a forbidden character is refused with a message, and the list keeps its titles.
    wxTEST_DIALOG(frame->Tool(frame->Rename().bar, frame->Rename().tool), ExpectTextEntry("Ph:otos"),
                  ExpectMessage("A job title can't contain these characters: /\\:?*\"<>| ."));
    EXPECT_EQ(RowTitles(), (Texts{"Music", "Photos", "Pictures"}));

    // Edit, and a double click on a row, open the editor on the job.
    wxTEST_DIALOG(frame->Menu(frame->Edit().item), ExpectDialogOf<JobDialog>(wxID_CANCEL));
    frame->SelectRow(0);
    // The row is selected first because Activate only sends the double-click.
    wxTEST_DIALOG(frame->Activate(0), ExpectDialogOf<JobDialog>(wxID_CANCEL));

    frame->SelectRow(2);
    // Answering No keeps every job.
    wxTEST_DIALOG(frame->Tool(frame->Delete().bar, frame->Delete().tool),
                  ExpectQuestion("Are you sure you want to delete the selected job?", wxID_NO));
    EXPECT_EQ(RowTitles(), (Texts{"Music", "Photos", "Pictures"}));
    frame->SelectRow(2);
    wxTEST_DIALOG(frame->Menu(frame->Delete().item),
                  ExpectQuestion("Are you sure you want to delete the selected job?", wxID_YES, true));
    EXPECT_EQ(RowTitles(), (Texts{"Music", "Photos"}));
    EXPECT_FALSE(Ask("AskJobDelete"));
    EXPECT_FALSE(wxFileExists(JobsFolder() + "Pictures.quorveljob"));

    // Refresh shows every job again, in list order.
    frame->m_jobsList->DeleteAllItems();
    frame->Menu(frame->Refresh().item);
    EXPECT_EQ(RowTitles(), (Texts{"Music", "Photos"}));

    // View Logs with a row opens that job's logs.
    frame->SelectRow(1);
    frame->Tool(frame->m_manageToolbar, frame->ShowLogTool());
    frame->MenuId(AppFrame::ID_VIEW_LOGS);
    // One log window from the tool and one from the menu, because a job is selected.
    EXPECT_EQ(WindowsOf<LogListDialog>(), 2);
}

TEST_F(QuorvelFrameCommandsTest, TheSelectedJobsDetailsOrTheSummaryFillTheStatusBarAndTheBackupsList)
{
    Job photos = List("Photos");
    List("Music");
    // A fixed time makes the expected date text reproducible through FormatDateTime.
    const wxDateTime created(1, wxDateTime::Mar, 2016, 9, 0, 0);
    Jobs().AddBackup(photos, created, "/b/Photos_1.zip", "Full");
    Jobs().SetBackupNote(photos, "/b/Photos_1.zip", "before the move");
    // Every listed job gets 2048 bytes and 3 files, so one job shows "2.00 KB" and the summary of
    // both shows 2 × 2048 = 4096 bytes, "4.00 KB".
    Jobs().ForEachListedJob([](Job& job) {
        job.SetSourceSize(2048);
        job.SetSourceFileCount(3);
    });

    frame->SelectRow(0);
    // The backups list fills after the selection, so the test waits for it before comparing.
    ASSERT_TRUE(RunEventLoopUntil([&] { return !BackupRows().empty(); }));
    EXPECT_EQ(StatusFields(), (Texts{"Status: Scheduled", "Source Size: 2.00 KB", "Files In Source: 3",
                                     "Backups Available: 1"}));
    EXPECT_EQ(BackupRows(),
              (std::vector<Texts>{{"Full", FormatDateTime(created), "/b/Photos_1.zip", "before the move"}}));

    frame->SelectRow(-1);
    EXPECT_EQ(StatusFields(),
              (Texts{"Scheduled: 2 ", "Running: None", "Failed: None", "Collection Size: 4.00 KB"}));
    EXPECT_TRUE(BackupRows().empty());

    // With the status bar hidden the backups list still follows the job.
    frame->m_statusBar->Hide();
    frame->SelectRow(0);
    EXPECT_TRUE(RunEventLoopUntil([&] { return BackupRows().size() == 1; }));

    // A job selected and left at once never shows its details over the
    // summary.
    frame->SelectRow(1);
    // Leaving the job at once means any late details for Music must not overwrite the summary or
    // refill the list.
    frame->SelectRow(-1);
    quorvel::test::DrainEventLoop();
    EXPECT_EQ(StatusFields()[0], "Scheduled: 2 ");
    EXPECT_TRUE(BackupRows().empty());
}

// A job backed up and restored as a user would: the commands of the window,
// the engine's real operations, the files compared byte for byte.
TEST_F(QuorvelFrameCommandsTest, AJobIsBackedUpAndRestoredThroughTheWindowsCommands)
{
    restoresInstalled.Uninstall();
    launcherInstalled.Uninstall();
    const Job job = List("Photos");
    ASSERT_TRUE(wxMkdir(job.GetDestination()));
    // The explicit length of 12 keeps the leading zero byte, which constructing from the character
    // pointer alone would stop at.
    const std::string binary("\x00\x01\xff\xfe zip me\n", 12);
    // Together the files cover a name without an extension, nested folders, a space in a name, an
    // empty file and a large binary one.
    const std::vector<std::pair<wxString, std::string>> files = {
        {"README", "a file without an extension\n"},
        {"album/one.jpg", binary + std::string(300000, 'x')},
        {"album/deeper/two words.txt", "second"},
        {"empty.dat", ""},
    };
    for (const auto& [name, bytes] : files)
        WriteFile("source-Photos/" + name, bytes);
    frame->SelectRow(0);
    // Only the create question is answered, so the restore below runs without any dialog.
    SetAsk("AskBackupCreate", true);
    SetAsk("AskBackupRestore", false);
    BackupEngine& engine = *Manager::Instance()->GetBackupEngine();
    // Idle means no listed operation and no live worker, the same test WaitForTheEngine uses.
    const auto idle = [&] { return engine.GetActiveOperationCount() == 0 && !engine.IsAnyWorkerAlive(); };

    wxTEST_DIALOG(frame->Menu(frame->CreateFull().item), ExpectQuestion("Create Full Backup?", wxID_YES));
    ASSERT_TRUE(RunEventLoopUntil(idle, quorvel::test::WorkWaitLimit(1 << 20)));
    quorvel::test::DrainEventLoop();
    // The catalogue is read after the drain, once the worker has written the new backup.
    ASSERT_EQ(Jobs().FindJobByTitle("Photos").GetBackups().size(), 1u);

    NewestBackupPicker picker;
    RestoreInto prompts(PathOf("restored"));
    Installed<BackupPicker> pickerInstalled(picker);
    Installed<RestorePrompts> promptsInstalled(prompts);
    // The restore picks the newest backup through the picker and writes into "restored", under a
    // folder named after the job.
    frame->Tool(frame->RestoreFull().bar, frame->RestoreFull().tool);
    ASSERT_TRUE(RunEventLoopUntil(idle, quorvel::test::WorkWaitLimit(1 << 20)));
    quorvel::test::DrainEventLoop();

    EXPECT_EQ(picker.offered, 1);
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const wxString restored = PathOf("restored/Photos/" + name);
        ASSERT_TRUE(wxFileExists(restored));
        // Compared byte for byte, including the zero byte and the empty file.
        EXPECT_TRUE(quorvel::test::ReadBytes(restored) == bytes);
    }
    const JobStatus status = Jobs().FindJobByTitle("Photos").GetStatus();
    EXPECT_NE(status, JobStatusFailed);
    // Neither Failed nor Running: both operations completed and were recorded.
    EXPECT_NE(status, JobStatusRunning) << "both operations have ended";
}

namespace {

// The kind words of the backups list, top to bottom.
Texts KindsOf(const std::vector<Texts>& rows)
{
    Texts kinds;
    for (const Texts& row : rows)
        kinds.push_back(row.at(0));
    return kinds;
}

// The archives of the job's catalogue, oldest first.
Texts ArchivesOf(const Job& job)
{
    Texts archives;
    for (const auto& [created, entry] : job.GetBackups())
        archives.push_back(entry.first);
    return archives;
}

}  // namespace

// Backups end on a worker thread while the job stays selected: each end
// shows in the backups list and the status bar without a Refresh.
TEST_F(QuorvelFrameCommandsTest, TheSelectedJobsBackupsListAndStatusBarFollowTheBackupsAsTheyEnd)
{
    UseTheEngine();
    ASSERT_TRUE(wxMkdir(List("Photos", true).GetDestination()));
    WriteFile("source-Photos/album/one.jpg", std::string(200000, 'x'));
    WriteFile("source-Photos/notes.txt", "first");
    frame->SelectRow(0);
    // The selected job starts with no backups, and this is the text shown for that case.
    ASSERT_TRUE(RunEventLoopUntil([&] { return StatusFields()[3] == "Backups Available: No Backups Available"; }));

    int made = 0;
    for (const CommandsFrame::Command& command :
         {frame->CreateFull(), frame->CreateDifferential(), frame->CreateIncremental()}) {
        SCOPED_TRACE(command.name);
        // The notes change before each backup, so the differential and incremental backups have
        // something new to include.
        WriteFile("source-Photos/notes.txt", "changed before the " + std::string(command.name));
        RunToTheEnd(command);
        ++made;
        const wxString available = wxString::Format("Backups Available: %d", made);
        // The count rises by one after each command, without any Refresh.
        EXPECT_TRUE(RunEventLoopUntil([&] { return StatusFields()[3] == available; })) << StatusFields()[3];
        EXPECT_EQ(StatusFields()[0], "Status: Scheduled");
        const std::vector<Texts> rows = BackupRows();
        ASSERT_EQ(rows.size(), static_cast<size_t>(made));
        // The archive paths shown must match the catalogue's own order.
        Texts shownArchives;
        for (const Texts& row : rows)
            shownArchives.push_back(row.at(2));
        EXPECT_EQ(shownArchives, ArchivesOf(Jobs().FindJobByTitle("Photos")));
    }
    EXPECT_EQ(KindsOf(BackupRows()), (Texts{"Full", "Differential", "Incremental"}));
}

// A restore's end shows too: a failed one leaves the job Failed, a good one
// gives it back its resting status.
TEST_F(QuorvelFrameCommandsTest, TheSelectedJobsStatusFollowsItsRestoresAsTheyEnd)
{
    UseTheEngine();
    ASSERT_TRUE(wxMkdir(List("Photos", true).GetDestination()));
    WriteFile("source-Photos/notes.txt", "to be restored");
    frame->SelectRow(0);
    RunToTheEnd(frame->CreateFull());
    ASSERT_TRUE(RunEventLoopUntil([&] { return StatusFields()[3] == "Backups Available: 1"; }));
    // The first and only archive, which is moved aside next.
    const wxString archive = ArchivesOf(Jobs().FindJobByTitle("Photos")).at(0);

    NewestBackupPicker picker;
    RestoreInto prompts(PathOf("restored"));
    Installed<BackupPicker> pickerInstalled(picker);
    Installed<RestorePrompts> promptsInstalled(prompts);
    const wxString aside = PathOf("aside.zip");
    // Without its archive, the full restore must fail.
    ASSERT_TRUE(wxRenameFile(archive, aside));
    RunToTheEnd(frame->RestoreFull());
    // The job's status is checked first, then the status bar is waited on, since the bar updates
    // only after the event reaches the window.
    ASSERT_EQ(Jobs().FindJobByTitle("Photos").GetStatus(), JobStatusFailed) << "the archive was missing";
    EXPECT_TRUE(RunEventLoopUntil([&] { return StatusFields()[0] == "Status: Failed"; })) << StatusFields()[0];

    // With the archive back in place, the most recent restore succeeds.
    ASSERT_TRUE(wxRenameFile(aside, archive));
    RunToTheEnd(frame->RestoreMostRecent());
    ASSERT_EQ(quorvel::test::ReadBytes(PathOf("restored/Photos/notes.txt")), "to be restored");
    EXPECT_TRUE(RunEventLoopUntil([&] { return StatusFields()[0] == "Status: Scheduled"; })) << StatusFields()[0];
    // A restore leaves the backup count and the list as they were.
    EXPECT_EQ(StatusFields()[3], "Backups Available: 1");
    EXPECT_EQ(BackupRows().size(), 1u);
}

// With no job selected the status bar sums all jobs up: an operation that
// ends meanwhile (started by a timer, or before the selection went) shows
// there too.
TEST_F(QuorvelFrameCommandsTest, WithNoJobSelectedTheSummaryFollowsTheOperationsAsTheyEnd)
{
    UseTheEngine();
    List("Photos", true);
    // The archive path is never written, so the restore below fails.
    Jobs().AddBackup(Jobs().FindJobByTitle("Photos"), wxDateTime::Now(), PathOf("backups/gone.zip"), "Full");
    frame->SelectRow(-1);
    // Checked before the restore as the baseline: one scheduled job and no collection size.
    ASSERT_EQ(StatusFields(), (Texts{"Scheduled: 1 ", "Running: None", "Failed: None", "Collection Size: 0.00 KB"}));

    NewestBackupPicker picker;
    RestoreInto prompts(PathOf("restored"));
    Installed<BackupPicker> pickerInstalled(picker);
    Installed<RestorePrompts> promptsInstalled(prompts);
    Job listed = Jobs().FindJobByTitle("Photos");
    // Started on the engine directly rather than through the window, so the summary must follow an
    // operation the window did not start.
    Manager::Instance()->GetBackupEngine()->RestoreFullBackup(listed);
    WaitForTheEngine();
    ASSERT_EQ(Jobs().FindJobByTitle("Photos").GetStatus(), JobStatusFailed) << "the archive is missing";
    EXPECT_TRUE(RunEventLoopUntil([&] { return StatusFields()[2] == "Failed: 1 "; })) << StatusFields()[2];
    // The only job is now Failed, so no job is counted as scheduled.
    EXPECT_EQ(StatusFields()[0], "Scheduled: None");
}

// A job selected while its source is still being counted shows the numbers
// once the count ends, without being selected again.
TEST_F(QuorvelFrameCommandsTest, TheSelectedJobsSourceNumbersShowWhenItsCountEnds)
{
    List("Photos", true);
    // Two files of 5 and 3 bytes: 2 files and 8 bytes in total.
    WriteFile("source-Photos/a.txt", "12345");
    WriteFile("source-Photos/sub/b.txt", "123");
    frame->SelectRow(0);
    // Selecting before any count shows the checking text.
    ASSERT_TRUE(RunEventLoopUntil([&] { return StatusFields()[1] == "Source Size: Checking...."; }));
    // The count is started only after the selection, so the numbers must appear without selecting
    // the job again.
    Jobs().UpdateJobStatisticsAsync(Jobs().FindJobByTitle("Photos"));
    EXPECT_TRUE(RunEventLoopUntil([&] { return StatusFields()[2] == "Files In Source: 2"; })) << StatusFields()[2];
    EXPECT_EQ(StatusFields()[1], "Source Size: " + FormatFileSize(8));
}

using quorvel::test::ExpectJobEditorSaved;
using quorvel::test::JobEditorControls;

TEST_F(QuorvelFrameCommandsTest, AJobIsCreatedEditedAndScheduledThroughTheEditor)
{
    const wxString source = PathOf("letters");
    const wxString destination = PathOf("backups");
    ASSERT_TRUE(wxFileName::Mkdir(source, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFileName::Mkdir(destination, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    // The editor is filled through its controls and saved; the source and destination folders must
    // exist beforehand.
    wxTEST_DIALOG(frame->Menu(frame->NewJob().item), ExpectJobEditorSaved([&](JobDialog& editor) {
                      (editor.*JobEditorControls::title)->SetValue("Letters");
                      (editor.*JobEditorControls::description)->SetValue("Letters and invoices");
                      (editor.*JobEditorControls::documents)->SetValue(true);
                      (editor.*JobEditorControls::source)->GetTextCtrl()->ChangeValue(source);
                      (editor.*JobEditorControls::destination)->GetTextCtrl()->ChangeValue(destination);
                      // Uses a daily full backup with the schedule enabled, so the job lists as
                      // Scheduled with an active schedule.
                      Schedule nightly;
                      nightly.SetTitle("Nightly");
                      nightly.SetDescription("Every night");
                      nightly.SetEnabled(true);
                      nightly.full = quorvel::test::Daily({2, 0, 0});
                      editor.AppendSchedule(nightly);
                  }));
    EXPECT_EQ(RowTitles(), Texts{"Letters"});
    const Job listed = Jobs().FindJobByTitle("Letters");
    EXPECT_EQ(listed.GetStatus(), JobStatusScheduled);
    ASSERT_NE(listed.GetActiveSchedule(), nullptr);
    // The saved source gains a trailing "/".
    EXPECT_EQ(listed.GetSource(), source + "/");
    // An enabled schedule gives a next-backup time instead of "Disabled".
    EXPECT_NE(frame->m_jobsList->GetTextValue(0, MainWindowView::NextBackupColumn), "Disabled");
    Job written;
    // The job file is read back, proving the editor's values were written to disk.
    ASSERT_TRUE(SettingsFileParser::ReadJobFile(SettingsFileParser::JobFilePath("Letters"), written));
    EXPECT_EQ(written.GetDescription(), "Letters and invoices");
    EXPECT_EQ(written.GetSchedules().size(), 1u);

    // Edited: the new description reaches the list and the job file.
    frame->SelectRow(0);
    wxTEST_DIALOG(frame->Menu(frame->Edit().item), ExpectJobEditorSaved([](JobDialog& editor) {
                      (editor.*JobEditorControls::description)->SetValue("Only letters");
                  }));
    // Both the listed job and its file carry the edited description.
    EXPECT_EQ(Jobs().FindJobByTitle("Letters").GetDescription(), "Only letters");
    ASSERT_TRUE(SettingsFileParser::ReadJobFile(SettingsFileParser::JobFilePath("Letters"), written));
    EXPECT_EQ(written.GetDescription(), "Only letters");
}
