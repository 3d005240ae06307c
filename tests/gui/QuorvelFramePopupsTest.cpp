// The main window's context menus, on the real window: what pops up for a
// right click on each kind of row, and what each chosen item does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/filedlg.h>
#include <wx/filename.h>

#include "DisplayKeyboard.h"
#include "PopupFrame.h"
#include "QuestionExpectations.h"
#include "FrameCommandsTest.h"
#include "RecordedMenus.h"
#include "WindowCommands.h"
#include "core/ConfigManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ui/RestoreLauncher.h"
#include "engine/BackupEngine.h"
#include "engine/BackupOperation.h"
#include "gui/dialogs/ColumnSettingsDialog.h"
#include "gui/dialogs/LogDialog.h"
#include "gui/dialogs/LogListDialog.h"
#include "gui/editors/JobDialog.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "jobs/ScheduleTestSupport.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingRestoreLauncher.h"
#include "support/RecordingSystemActions.h"

using quorvel::test::ExpectMessage;
using quorvel::test::ExpectQuestion;
using quorvel::test::ExpectTextEntry;
using quorvel::test::PopupFrame;
using quorvel::test::Rendered;
using Lines = std::vector<std::string>;
using Texts = std::vector<wxString>;

namespace {

using quorvel::test::ExpectDialogOf;
using quorvel::test::WindowsOf;

// Shorthand for the job manager that the Manager singleton holds. The tests read and change jobs
// through it directly, alongside the window.
JobManager& Jobs()
{
    return *Manager::Instance()->GetJobManager();
}

// Settings such as AskJobDelete are set through this before a command runs, so each test decides
// whether a confirmation question appears.
ConfigManager& Config()
{
    return *Manager::Instance()->GetConfigManager();
}

// The fixture's PopupFrame records each menu it pops up in popups, as rendered lines. Rendered
// turns an expected PopupMenus menu into the same form, so whole menus, pictures included, compare
// with one EXPECT_EQ.
class QuorvelFramePopupsTest : public quorvel::test::FrameCommandsTest<PopupFrame> {
protected:
    // Chooses the item of the menu of the job row.
    void OnJobRow(int row, int item)
    {
        // The row is selected before the right click, as a mouse click would leave it, so the
        // chosen item finds that job selected.
        frame->Select(frame->m_jobsList, row);
        // Given an item, the menu that pops up answers with it, as if the user had picked it.
        frame->RightClick(frame->m_jobsList, row, item);
    }

};

}  // namespace

TEST_F(QuorvelFramePopupsTest, ARightClickOnAJobRowOffersWhatAppliesToThatJob)
{
    // List's second argument gives the job an enabled schedule or not. Music has none, which is
    // the case the first menu's first flag covers.
    const Job unscheduled = List("Music", false);
    const Job scheduled = List("Photos", true);

    frame->Select(frame->m_jobsList, 0);
    frame->RightClick(frame->m_jobsList, 0);
    frame->Select(frame->m_jobsList, 1);
    frame->RightClick(frame->m_jobsList, 1);

    // While an operation works on the job's source, its progress is offered.
    BackupEngine& engine = *Manager::Instance()->GetBackupEngine();
    // While Photos has an operation, the third right click yields the menu with the progress flag
    // set. The operation is removed right after, so the engine holds none when the test ends.
    engine.AddOperation(BackupOperation("Full Backup", scheduled, true));
    frame->RightClick(frame->m_jobsList, 1);
    engine.RemoveJobOperation(scheduled);

    // Three right clicks give three menus, in click order: Music, Photos, then Photos while it
    // runs.
    ASSERT_EQ(frame->popups.size(), 3u);
    // Every item shows its picture: a picture missing from the resources
    // would show as a line without "+picture".
    EXPECT_EQ(frame->popups[0], Rendered(PopupMenus::JobActionsMenu(true, false))) << "no enabled schedule";
    EXPECT_EQ(frame->popups[1], Rendered(PopupMenus::JobActionsMenu(false, false)));
    EXPECT_EQ(frame->popups[2], Rendered(PopupMenus::JobActionsMenu(false, true)));
}

TEST_F(QuorvelFramePopupsTest, ViewProgressIsOfferedOnTheRunningJobOnlyAlsoWhileAnotherRuns)
{
    const Job music = List("Music", true);
    const Job photos = List("Photos", true);
    BackupEngine& engine = *Manager::Instance()->GetBackupEngine();
    // Each call clears the recorded menus, so popups.at(0) is the menu of this row alone. The
    // answer is whether any of its lines names View Progress.
    const auto offersProgress = [&](int row) {
        frame->popups.clear();
        frame->Select(frame->m_jobsList, row);
        frame->RightClick(frame->m_jobsList, row);
        EXPECT_EQ(frame->popups.size(), 1u);
        for (const std::string& line : frame->popups.at(0)) {
            if (line.find("View Progress") != std::string::npos)
                return true;
        }
        return false;
    };

    engine.AddOperation(BackupOperation("Full Backup", photos, true));
    EXPECT_FALSE(offersProgress(0)) << "only Photos runs";
    EXPECT_TRUE(offersProgress(1));
    // With both jobs running, each row offers progress. After Photos is removed, only Music's row
    // does. The check goes by the row's own job, not by whether any operation runs.
    engine.AddOperation(BackupOperation("Full Backup", music, true));
    EXPECT_TRUE(offersProgress(0));
    EXPECT_TRUE(offersProgress(1));
    engine.RemoveJobOperation(photos);
    EXPECT_TRUE(offersProgress(0));
    EXPECT_FALSE(offersProgress(1)) << "only Music runs";
    engine.RemoveJobOperation(music);
}

TEST_F(QuorvelFramePopupsTest, ARightClickBesideTheRowsOffersTheListsCommands)
{
    List("Music", false);
    List("Photos", true);
    // Row -1 is a point beside the rows, where no job is hit, so the list's own menu pops up.
    frame->RightClick(frame->m_jobsList, -1);
    ASSERT_EQ(frame->popups.size(), 1u);
    EXPECT_EQ(frame->popups[0], Rendered(PopupMenus::JobListMenu()));

    // Refresh shows every job again.
    frame->m_jobsList->DeleteAllItems();
    // The rows were emptied by hand just before, so Music and Photos reappearing shows that
    // Refresh rebuilt the list from the job manager.
    frame->RightClick(frame->m_jobsList, -1, PopupCommand::Refresh);
    EXPECT_EQ(RowTitles(), (Texts{"Music", "Photos"}));

    // Add Job opens the job editor. Cancelled, it adds nothing.
    wxTEST_DIALOG(frame->RightClick(frame->m_jobsList, -1, PopupCommand::AddJob),
                  ExpectDialogOf<JobDialog>(wxID_CANCEL));

    // With AskJobDelete on, Delete All Jobs asks first. No keeps both jobs; Yes empties the job
    // manager.
    Config().SetBool("AskJobDelete", true);
    wxTEST_DIALOG(frame->RightClick(frame->m_jobsList, -1, PopupCommand::DeleteAllJobs),
                  ExpectQuestion("Are you sure you want to permanently delete all the jobs?", wxID_NO));
    EXPECT_EQ(RowTitles(), (Texts{"Music", "Photos"}));
    wxTEST_DIALOG(frame->RightClick(frame->m_jobsList, -1, PopupCommand::DeleteAllJobs),
                  ExpectQuestion("Are you sure you want to permanently delete all the jobs?", wxID_YES));
    EXPECT_TRUE(Jobs().GetJobs().empty());
}

TEST_F(QuorvelFramePopupsTest, ABackupsListMenuPopsUpOnlyOnABackupRow)
{
    Job photos = List("Photos", true);
    // One archive entry for Photos, so that selecting Photos gives the backups list exactly one
    // row.
    Jobs().AddBackup(photos, wxDateTime(1, wxDateTime::Mar, 2016, 9, 0, 0), PathOf("backups/a.zip"), "Full");
    frame->Select(frame->m_jobsList, 0);
    // The backups list is filled through the event loop, so the test runs the loop until the row
    // shows.
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return frame->m_backupsList->GetItemCount() == 1; }));

    // Beside the backup rows nothing pops up, unlike the job list, which offers its list commands
    // there.
    frame->RightClick(frame->m_backupsList, -1);
    EXPECT_TRUE(frame->popups.empty()) << "a click beside the rows opens nothing";
    frame->RightClick(frame->m_backupsList, 0);
    ASSERT_EQ(frame->popups.size(), 1u);
    EXPECT_EQ(frame->popups[0], Rendered(PopupMenus::BackupsListMenu()));
}

// The job's commands of the menu do what the window's menu items and tools
// do, on the job of the row clicked.
TEST_F(QuorvelFramePopupsTest, TheJobRowsCommandsActOnThatJob)
{
    List("Music", false);
    const Job photos = List("Photos", true);
    // Creating asks a question, so each start is tried with No and then Yes. Restoring asks none,
    // so restore items go straight to the restore launcher.
    Config().SetBool("AskBackupCreate", true);
    Config().SetBool("AskBackupRestore", false);

    // Each item, its question and the short name of the backup type it starts. Rush Backup starts
    // a Full backup.
    const struct {
        int item;
        const char* question;
        const char* started;
    } starts[] = {
        {PopupCommand::CreateFull, "Create Full Backup?", "Full"},
        {PopupCommand::CreateDifferential, "Create Differential Backup?", "Differential"},
        {PopupCommand::CreateIncremental, "Create Incremental Backup?", "Incremental"},
        {PopupCommand::RushBackup, "Rush Backup Job?", "Full"},
    };
    for (const auto& each : starts) {
        SCOPED_TRACE(each.question);
        launcher.starts.clear();
        // No leaves the launcher without a start; Yes records exactly one, for Photos on row 1.
        wxTEST_DIALOG(OnJobRow(1, each.item), ExpectQuestion(each.question, wxID_NO));
        EXPECT_TRUE(launcher.starts.empty());
        wxTEST_DIALOG(OnJobRow(1, each.item), ExpectQuestion(each.question, wxID_YES));
        ASSERT_EQ(launcher.starts.size(), 1u);
        EXPECT_EQ(BackupTypeShortName(launcher.starts[0].type), each.started);
        EXPECT_EQ(launcher.starts[0].job.GetTitle(), "Photos");
    }

    // Restore Most Recent asks the launcher for BackupTypeNone rather than a named type.
    const struct {
        int item;
        BackupType type;
    } restoreItems[] = {
        {PopupCommand::RestoreFull, BackupTypeFull},
        {PopupCommand::RestoreDifferential, BackupTypeDifferential},
        {PopupCommand::RestoreIncremental, BackupTypeIncremental},
        {PopupCommand::RestoreMostRecent, BackupTypeNone},
    };
    // The four items on Music's row record four restores, in the table's order, which the loop
    // below checks index by index.
    for (const auto& each : restoreItems)
        OnJobRow(0, each.item);
    ASSERT_EQ(restores.restores.size(), 4u);
    for (size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(restores.restores[index].type, restoreItems[index].type);
        EXPECT_EQ(restores.restores[index].job.GetTitle(), "Music");
    }
    // Restore File first asks for a file. Cancelled, it goes no further.
    wxTEST_DIALOG(OnJobRow(0, PopupCommand::RestoreFile), ExpectDialogOf<wxFileDialog>(wxID_CANCEL));

    // Locations: a missing source or destination is reported, nothing is
    // made on a destination that is not there; below one that is, the
    // backup folder of a job with no backup yet is made and opened.
    wxTEST_DIALOG(OnJobRow(1, PopupCommand::OpenDestination),
                  ExpectMessage("Error: The backup destination is inaccessible."));
    // The destination is missing: the message appears and the backups folder is not made.
    EXPECT_FALSE(wxDirExists(PathOf("backups")));
    OnJobRow(1, PopupCommand::OpenSource);
    // OpenSource has just opened the existing folder without a message. Removed, the same item
    // reports the source inaccessible.
    ASSERT_TRUE(wxFileName::Rmdir(photos.GetSource()));
    wxTEST_DIALOG(OnJobRow(1, PopupCommand::OpenSource), ExpectMessage("Error: The job source is inaccessible."));
    ASSERT_TRUE(wxMkdir(PathOf("backups")));
    {
        // A strict hook with no expectations fails on any dialog, so the destination opens with no
        // message at all.
        StrictModalHook noMessage(__FILE__, __LINE__, __func__);
        OnJobRow(1, PopupCommand::OpenDestination);
        noMessage.CheckUnmetExpectations();
    }
    // Photos has no backup yet, so its backup folder below backups is made before it is opened.
    EXPECT_TRUE(wxDirExists(photos.GetBackupFolder()));
    Texts opened;
    for (const auto& call : system.Calls())
        opened.push_back(call.what + " " + call.arguments.at(0));
    // Exactly two opens are recorded, source first. The failed attempts above opened nothing.
    EXPECT_EQ(opened, (Texts{"Open " + photos.GetSource(), "Open " + photos.GetBackupFolder()}));
}

TEST_F(QuorvelFramePopupsTest, TheJobRowsManagingCommandsChangeThatJob)
{
    List("Music", false);
    List("Photos", true);
    Config().SetBool("AskJobDelete", true);

    // Disable acts at once, with no question.
    OnJobRow(1, PopupCommand::DisableJob);
    EXPECT_TRUE(Jobs().FindJobByTitle("Photos").IsDisabled());
    // Enable opens the editor on the job's schedules; cancelled, nothing
    // changes.
    wxTEST_DIALOG(OnJobRow(1, PopupCommand::EnableJob), ExpectDialogOf<JobDialog>(wxID_CANCEL));
    // The cancelled editor leaves the job disabled.
    EXPECT_TRUE(Jobs().FindJobByTitle("Photos").IsDisabled());
    wxTEST_DIALOG(OnJobRow(0, PopupCommand::EditJob), ExpectDialogOf<JobDialog>(wxID_CANCEL));

    // The copy is appended as row 2 under the original title plus " - Copy".
    OnJobRow(1, PopupCommand::DuplicateJob);
    EXPECT_EQ(RowTitles(), (Texts{"Music", "Photos", "Photos - Copy"}));
    wxTEST_DIALOG(OnJobRow(2, PopupCommand::RenameJob), ExpectTextEntry("Pictures"));
    EXPECT_EQ(RowTitles(), (Texts{"Music", "Photos", "Pictures"}));
    // OnJobRow selected row 2, so the question about the selected job deletes Pictures.
    wxTEST_DIALOG(OnJobRow(2, PopupCommand::DeleteJob),
                  ExpectQuestion("Are you sure you want to delete the selected job?", wxID_YES));
    EXPECT_EQ(RowTitles(), (Texts{"Music", "Photos"}));

    // Counting windows before and after makes a Log List window left open elsewhere irrelevant.
    const int logLists = WindowsOf<LogListDialog>();
    OnJobRow(0, PopupCommand::Logs);
    EXPECT_EQ(WindowsOf<LogListDialog>(), logLists + 1);
}

TEST_F(QuorvelFramePopupsTest, ViewProgressShowsTheLogWindowOfTheJobsOperation)
{
    const Job photos = List("Photos", true);
    // The false argument leaves the log dialog hidden, as the next assertion requires. No
    // operation is added, yet View Progress finds and shows this dialog for Photos.
    LogWindow* window = Manager::Instance()->GetLogger()->OpenLogDialog(&photos, "Photos: Full Backup Creation", false);
    auto* dialog = dynamic_cast<LogDialog*>(window);
    ASSERT_NE(dialog, nullptr);
    ASSERT_FALSE(dialog->IsShown());
    OnJobRow(0, PopupCommand::ViewProgress);
    EXPECT_TRUE(dialog->IsShown());
}

// Whatever the column settings answer, the job list then shows the
// columns the settings name.
TEST_F(QuorvelFramePopupsTest, AColumnHeadersRightClickOpensTheColumnSettingsAndAppliesThem)
{
    List("Photos", true);
    Config().SetBool("DescriptionColumnVisible", false);
    // Cancelled, the list still applies the stored settings: column 1, which
    // DescriptionColumnVisible governs, is hidden and column 0 is shown.
    wxTEST_DIALOG(frame->RightClickColumnHeader(), ExpectDialogOf<ColumnSettingsDialog>(wxID_CANCEL));
    EXPECT_TRUE(frame->m_jobsList->GetColumn(1)->IsHidden());
    EXPECT_FALSE(frame->m_jobsList->GetColumn(0)->IsHidden());

    Config().SetBool("DescriptionColumnVisible", true);
    Config().SetBool("TitleColumnVisible", false);
    // With the settings flipped and OK, both columns follow them the other way round.
    wxTEST_DIALOG(frame->RightClickColumnHeader(), ExpectDialogOf<ColumnSettingsDialog>(wxID_OK));
    EXPECT_FALSE(frame->m_jobsList->GetColumn(1)->IsHidden());
    EXPECT_TRUE(frame->m_jobsList->GetColumn(0)->IsHidden());
}

namespace {

// Keys typed on the display's keyboard in the shown window.
class QuorvelFramePopupsKeyboard : public QuorvelFramePopupsTest {
protected:
    // The window is shown and the display keyboard activated, so typed keys reach the focused list
    // as real key presses would.
    void SetUp() override
    {
        QuorvelFramePopupsTest::SetUp();
        frame->Show();
        quorvel::test::DisplayKeyboard::Activate(frame);
    }

    // The last menu popped up at the row of the list.
    void ExpectLastMenuAt(wxDataViewListCtrl* list, int row)
    {
        ASSERT_FALSE(frame->popupPlaces.empty());
        const wxPoint at = frame->popupPlaces.back();
        const wxRect place = quorvel::test::RowIn(*frame, *list, row);
        EXPECT_TRUE(place.Contains(at)) << "at " << at.x << "," << at.y << ", the row at " << place.x << ","
                                        << place.y << " " << place.width << "x" << place.height;
    }

    quorvel::test::DisplayKeyboard keyboard;
};

}  // namespace

// The Menu key and Shift+F10 open the menu that a right click on the
// selected row opens, at that row: Enable is in reach of the keyboard on a
// job without an enabled schedule; without a selected job, the list's own
// commands, Delete All Jobs among them; a backup's commands on a backup.
TEST_F(QuorvelFramePopupsKeyboard, TheMenuKeysOpenTheMenuOfTheSelectedRowAtThatRow)
{
    List("Music", false);
    const Job photos = List("Photos", true);
    Jobs().AddBackup(photos, wxDateTime(1, wxDateTime::Mar, 2016, 9, 0, 0), PathOf("backups/a.zip"), "Full");
    quorvel::test::Focus(frame->m_jobsList);

    keyboard.Type(WXK_HOME);
    ASSERT_EQ(frame->m_jobsList->GetSelectedRow(), 0);
    // The next menu answers with Enable, which opens the editor on Music, a job with no enabled
    // schedule.
    frame->ChooseInMenus(PopupCommand::EnableJob);
    wxTEST_DIALOG(keyboard.Type(WXK_MENU), ExpectDialogOf<JobDialog>(wxID_CANCEL));
    // Zero resets the choice, so later menus pop up without choosing anything.
    frame->ChooseInMenus(0);
    ASSERT_EQ(frame->popups.size(), 1u);
    EXPECT_EQ(frame->popups[0], Rendered(PopupMenus::JobActionsMenu(true, false)));
    ExpectLastMenuAt(frame->m_jobsList, 0);

    keyboard.Type(WXK_DOWN);
    // Down moves the selection to Photos, and Shift+F10 opens its menu at row 1.
    keyboard.Type(WXK_F10, wxMOD_SHIFT);
    ASSERT_EQ(frame->popups.size(), 2u);
    EXPECT_EQ(frame->popups[1], Rendered(PopupMenus::JobActionsMenu(false, false)));
    ExpectLastMenuAt(frame->m_jobsList, 1);

    // Photos's backup.
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return frame->m_backupsList->GetItemCount() == 1; }));
    quorvel::test::Focus(frame->m_backupsList);
    keyboard.Type(WXK_HOME);
    // Home leaves the first backup current. Ctrl+Space toggles its selection, here to none, so the
    // Menu key then opens nothing.
    keyboard.Type(WXK_SPACE, wxMOD_CONTROL);
    ASSERT_EQ(frame->m_backupsList->GetSelectedRow(), wxNOT_FOUND);
    keyboard.Type(WXK_MENU);
    EXPECT_EQ(frame->popups.size(), 2u) << "no backup selected: no menu, as beside the rows";
    // A second Ctrl+Space selects backup row 0, and the Menu key opens the backup's menu there.
    keyboard.Type(WXK_SPACE, wxMOD_CONTROL);
    ASSERT_EQ(frame->m_backupsList->GetSelectedRow(), 0);
    keyboard.Type(WXK_MENU);
    ASSERT_EQ(frame->popups.size(), 3u);
    EXPECT_EQ(frame->popups[2], Rendered(PopupMenus::BackupsListMenu()));
    ExpectLastMenuAt(frame->m_backupsList, 0);

    // Ctrl+Space selects the row with the keyboard, or unselects it.
    quorvel::test::Focus(frame->m_jobsList);
    // Ctrl+Space unselects Photos, so the Menu key opens the list's menu. It answers Delete All
    // Jobs, and the question is declined.
    keyboard.Type(WXK_SPACE, wxMOD_CONTROL);
    ASSERT_EQ(frame->m_jobsList->GetSelectedRow(), wxNOT_FOUND);
    Config().SetBool("AskJobDelete", true);
    frame->ChooseInMenus(PopupCommand::DeleteAllJobs);
    wxTEST_DIALOG(keyboard.Type(WXK_MENU),
                  ExpectQuestion("Are you sure you want to permanently delete all the jobs?", wxID_NO));
    frame->ChooseInMenus(0);
    ASSERT_EQ(frame->popups.size(), 4u);
    EXPECT_EQ(frame->popups[3], Rendered(PopupMenus::JobListMenu()));
}
